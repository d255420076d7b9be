// The scene objects' class types and defaults, and self-painting objects
// drawing through a recording painter.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KX3DGeometry.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KX3DMaterialShader.h"
#include "KX3DObjectPainted.h"
#include "KX3DOccurenceBox.h"
#include "KX3DPainter.h"
#include "KX3DTestKit.h"
#include "KX3DTexture.h"

namespace {

TEST(KX3DObjectTest, ClassTypesAreNamedAndDerivedAsTheSceneNeeds) {
  struct Case {
    KXType const& type;
    char16_t const* name;
    KXType const& parent;
  } const cases[] = {
      {KX3DObject::GetClassType(), u"KX3DObject", KXObject::GetClassType()},
      {KX3DObjectPainted::GetClassType(), u"KX3DObjectPainted", KX3DObject::GetClassType()},
      {KX3DGeometry::GetClassType(), u"KX3DGeometry", KX3DObject::GetClassType()},
      {KX3DGroup::GetClassType(), u"KX3DGroup", KX3DObject::GetClassType()},
      {KX3DGeometryModel::GetClassType(), u"KX3DGeometryModel", KXObject::GetClassType()},
      {KX3DGeometryVisu::GetClassType(), u"KX3DGeometryVisu", KXObject::GetClassType()},
      {KX3DMaterial::GetClassType(), u"KX3DMaterial", KXObject::GetClassType()},
      {KX3DMaterialShader::GetClassType(), u"KX3DMaterialShader", KXObject::GetClassType()},
      {KX3DTexture::GetClassType(), u"KX3DTexture", KXObject::GetClassType()},
      {KX3DOccurenceBox::GetClassType(), u"KX3DOccurenceBox", KXObject::GetClassType()},
      {KX3DPainter::GetClassType(), u"KX3DPainter", KXEventSource::GetClassType()},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(c.type.GetName(), c.name);
    EXPECT_EQ(&c.type.GetParent(), &c.parent) << KXString(c.name).Length();
    EXPECT_EQ(&KXType::Get(KXString(c.name)), &c.type);
  }
}

TEST(KX3DObjectTest, ANewObjectIsVisiblePickableSolidWithoutSphere) {
  KX3DGroup group;
  EXPECT_EQ(group.flags, 7u);
  EXPECT_EQ(group.sphere.radius, -1);
  EXPECT_EQ(group.sphere.centre, KXPoint3(0, 0, 0));
  EXPECT_EQ(group.material.Get(), nullptr);
  KXBox box(KXPoint3(1, 2, 3), KXPoint3(4, 5, 6));
  EXPECT_EQ(group.GetBox(box), 2);
  EXPECT_EQ(box.min, KXPoint3(1, 2, 3));
  EXPECT_TRUE(group.IsKindOf(u"KX3DGroup"));
  EXPECT_TRUE(group.IsKindOf(u"KX3DObject"));
  EXPECT_FALSE(group.IsKindOf(u"KX3DGeometry"));
  EXPECT_FALSE(group.IsKindOf(u""));
  EXPECT_EQ(group.Fill(), 0);
  EXPECT_EQ(group.FillSynchro(), 0);
  EXPECT_EQ(group.XMLStreaming(), 0);

  // Destroying an object releases its material, which lives on.
  auto* material = new KX3DMaterial;
  {
    KX3DGeometry geometry;
    geometry.material = material;
  }
  R<KX3DMaterial> const watch(material);
  EXPECT_NE(watch.Get(), nullptr);
  delete material;
}

/// A marker drawn as a cross and a square, on top of everything and unlit,
/// that leaves the painter's modes as it found them; hit from any ray that
/// starts above the plane z = 0.
class KXTestMarker : public KX3DObjectPainted {
 public:
  int Paint(KX3DPainter& painter) override {
    KX3DPainter::ZMode const z = painter.SetZMode(KX3DPainter::ZNone);
    KX3DPainter::LightningMode const light = painter.GetLightningMode();
    painter.SetLightningMode(KX3DPainter::Unlit);
    KXPoint3 const cross[] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
    KXTransform3 lift;
    KXTransform3::GetTranslation(KXVector3(10, 20, 0), lift);
    int failed = painter.Draw3DPolyline(cross, 4, &lift);
    KX3DPainter::TexturedVertex square[4];
    for (int i = 0; i < 4; ++i) square[i].u = static_cast<KXFloat>(i);
    failed |= painter.Draw3DFan(square, 2, nullptr);
    painter.SetLightningMode(light);
    painter.SetZMode(z);
    return failed;
  }
  int Intersect(KXPoint3 const& origin, KXVector3 const& direction, KXFloat& distance, KXVector3& normal) override {
    if (origin.z <= 0 || direction.z >= 0) return 1;
    KXFloat const t = -origin.z / direction.z;
    if (distance >= 0 && t >= distance) return 1;
    distance = t;
    normal = KXVector3(0, 0, 1);
    return 0;
  }
};

TEST(KX3DObjectTest, PaintedObjectsDrawThroughThePainter) {
  KXTestRecordingPainter painter;
  EXPECT_EQ(painter.GetLightningMode(), KX3DPainter::Lit);
  EXPECT_EQ(painter.GetPerformanceFilter(), 0);
  EXPECT_EQ(painter.GetSunLight(), KXVector3(0, 0, 0));
  KX3DMaterial material;
  ASSERT_EQ(painter.SetMaterial(R<KX3DMaterial>(&material)), 0);
  KXTestMarker marker;
  EXPECT_EQ(marker.Paint(painter), 0);
  EXPECT_EQ(painter.calls, (std::vector<std::string>{"polyline 9,20 11,20 10,19 10,21 z2 light0", "fan 2 0 1 2 3 z2 light0"}));
  EXPECT_EQ(painter.zMode, KX3DPainter::ZTestWrite);
  EXPECT_EQ(painter.GetLightningMode(), KX3DPainter::Lit);
  EXPECT_EQ(painter.GetMaterial().Get(), &material);

  KXFloat distance = 5;
  KXVector3 normal;
  EXPECT_EQ(marker.Intersect(KXPoint3(0, 0, 2), KXVector3(0, 0, -1), distance, normal), 0);
  EXPECT_EQ(distance, 2);
  EXPECT_EQ(marker.Intersect(KXPoint3(0, 0, 3), KXVector3(0, 0, -1), distance, normal), 1);  // not nearer
  EXPECT_EQ(distance, 2);

  // A painted object that does not say otherwise is never hit.
  struct Plain : KX3DObjectPainted {
    int Paint(KX3DPainter&) override { return 0; }
  } plain;
  distance = -1;
  EXPECT_EQ(plain.Intersect(KXPoint3(0, 0, 2), KXVector3(0, 0, -1), distance, normal), 1);
  EXPECT_EQ(distance, -1);
}

}  // namespace
