// Materials: their defaults, the "Material" undo record through the change
// log, the texture operators' placements and projections, and the material
// shader's base slots and result codes.

#include <gtest/gtest.h>

#include <cmath>

#include "KX3DEvents.h"
#include "KX3DGeometryVisu.h"
#include "KX3DMaterial.h"
#include "KX3DMaterialShader.h"
#include "KX3DPainter.h"
#include "KX3DTestKit.h"
#include "KXChangeLog.h"
#include "KXFactories.h"
#include "KXMainThreadSection.h"
#include "KXTestErrors.h"
#include "KXXmlDom.h"

namespace {

TEST(KX3DMaterialTest, ANewMaterialIsOpaqueBlackWithoutTextures) {
  KX3DMaterial m;
  EXPECT_EQ(m.hue + m.saturation + m.diffusion + m.emissive + m.reflection + m.roughness, 0);
  EXPECT_EQ(m.opacity, 1);
  EXPECT_EQ(m.bumpIntensity, 1);
  EXPECT_EQ(m.flags, 0u);
  EXPECT_EQ(m.texture.Get(), nullptr);
  EXPECT_EQ(m.normalMap.Get(), nullptr);
  EXPECT_EQ(m.reflectionMap.Get(), nullptr);
  EXPECT_EQ(m.lightMap.Get(), nullptr);
  EXPECT_EQ(m.textureOperator, KX3DTextureOperator());
  EXPECT_EQ(m.lightMapOperator, KX3DTextureOperator());
}

TEST(KX3DMaterialTest, TheMaterialRecordRestoresTheEightValues) {
  KXMainThreadUnsafeScope section;
  KXObjectDeleteHandler<KXChangeLogItem> item(
      KXChangeLogItemFactory(KXString(u"KX3DMaterial_CL"), KXString(u"KX3DMaterial")));
  ASSERT_NE(item.Get(), nullptr);
  KX3DMaterial m;
  m.hue = 210.5f;
  m.saturation = 0.25f;
  m.diffusion = 0.1f;
  m.reflection = 0.3f;
  m.opacity = 0.75f;
  m.roughness = 0.125f;
  m.emissive = 2;
  m.bumpIntensity = 0.5f;
  KXXmlDom record;
  ASSERT_EQ(item->SaveXML(R<KXObject>(&m), record), 0);
  EXPECT_EQ(record.name, KXString(u"Material"));
  char16_t const* const order[] = {u"_hue",      u"_saturation", u"_diffusion", u"_reflection",
                                   u"_opacity",  u"_roughness",  u"_emissive",  u"_bumpIntensity"};
  ASSERT_EQ(record.attributes.GetCount(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(record.attributes.KeyAt(i), order[i]) << i;
  EXPECT_EQ(record.GetAttribute(KXString(u"_diffusion")), KXString::FormatExact(0.1f));

  // Through the change log; textures, operators and flags are not part of it.
  KXChangeLog log;
  KXChangeLog::SetCurrentLog(R<KXChangeLog>(&log));
  KXTestListener listener;
  KXPointer const kind = KX3DEvents::Kind(&KX3DEvents::ModifiedMaterial);
  KXEventSource::CallbackID const id =
      KX3DEvents::AddCallback(R<KXObject>(&listener), kind, KXEventSource::Fn(&KXTestListener::OnModified));
  KXFloat KX3DMaterial::*const fields[] = {&KX3DMaterial::hue,       &KX3DMaterial::saturation,
                                           &KX3DMaterial::diffusion, &KX3DMaterial::reflection,
                                           &KX3DMaterial::opacity,   &KX3DMaterial::roughness,
                                           &KX3DMaterial::emissive,  &KX3DMaterial::bumpIntensity};
  ASSERT_EQ(KXChangeLog::Save(&m), 0);
  KXFloat before[8];
  for (int i = 0; i < 8; ++i) {
    before[i] = m.*fields[i];
    m.*fields[i] = 9;
  }
  m.flags = 1;
  m.textureOperator.angle = 1;
  ASSERT_EQ(log.Rollback(), 0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(m.*fields[i], before[i]) << i;
  EXPECT_EQ(m.flags, 1u);
  EXPECT_EQ(m.textureOperator.angle, 1);
  EXPECT_EQ(listener.seen, std::vector<KXObject*>{&m});
  KXChangeLog::SetCurrentLog(R<KXChangeLog>());

  // A record without "_roughness" sets it to 0.
  record.attributes.Remove(KXString(u"_roughness"));
  ASSERT_EQ(item->RollbackXML(record, R<KXObject>(&m)), 0);
  EXPECT_EQ(m.roughness, 0);
  EXPECT_EQ(m.hue, 210.5f);
  KX3DEvents::_GetEventSources().Get(kind)->RemoveCallback(id);

  KXObject* made = nullptr;
  ASSERT_EQ(item->Instanciate(made), 0);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetType().GetName(), KXString(u"KX3DMaterial"));
  EXPECT_EQ(static_cast<KX3DMaterial*>(made)->opacity, 1);
  delete made;
  KXChangeLog::Reset();
}

KX3DGeometryVisu OneVertex(KXPoint3 const& p, KXVector3 const& n) {
  KX3DGeometryVisu mesh;
  KX3DGeometryVisu::Vertex* v = mesh.vertices.Add();
  v->position = p;
  v->normal = n;
  return mesh;
}

TEST(KX3DMaterialTest, OperatorsProjectMeshesWithoutStoredCoordinates) {
  // Default operator: scale 1000, no offset, no angle, Cube projection.
  struct Case {
    char const* what;
    KXVector3 normal;
    KXVector2 uv;
  } const cube[] = {
      {"up", {0, 0, 1}, {0.5f, 0.25f}},
      {"along x", {1, 0, 0}, {0.25f, 0}},
      {"along -y", {0, -1, 0}, {0.5f, 0}},
      {"x and y tie", {0.6f, 0.6f, 0.1f}, {0.5f, 0}},
      {"all equal", {1, 1, 1}, {0.5f, 0.25f}},
  };
  KX3DTextureOperator const op;
  EXPECT_EQ(op.scaleX, 1000);
  EXPECT_EQ(op.mode, KX3DTextureOperator::Cube);
  for (Case const& c : cube) {
    SCOPED_TRACE(c.what);
    KXVector2 uv;
    ASSERT_EQ(op.GetTextureCoord(OneVertex(KXPoint3(500, 250, 0), c.normal), 0, &uv), 0);
    EXPECT_FLOAT_EQ(uv.x, c.uv.x);
    EXPECT_FLOAT_EQ(uv.y, c.uv.y);
  }

  KX3DTextureOperator plane;
  plane.mode = KX3DTextureOperator::Plane;
  plane.scaleX = 2;
  plane.scaleY = 4;
  plane.offsetX = 0.5f;
  KX3DGeometryVisu mesh = OneVertex(KXPoint3(3, 8, 1), KXVector3(1, 0, 0));
  mesh.uv1.Add(KXPoint2(9, 9));
  mesh.vertices.Add(mesh.vertices[0]);  // uv1 now shorter than the vertices: projected anyway
  KXVector2 uv[2];
  ASSERT_EQ(plane.GetTextureCoord(mesh, 0, uv), 0);
  EXPECT_FLOAT_EQ(uv[1].x, 1);
  EXPECT_FLOAT_EQ(uv[1].y, 2);
}

TEST(KX3DMaterialTest, OperatorsTransformStoredCoordinatesOfTheChosenSet) {
  KX3DTextureOperator op;
  op.scaleX = op.scaleY = 1;
  op.angle = static_cast<KXFloat>(M_PI / 2);
  KX3DGeometryVisu mesh = OneVertex(KXPoint3(5, 5, 5), KXVector3(0, 0, 1));
  mesh.uv1.Add(KXPoint2(7, 7));
  mesh.uv2.Add(KXPoint2(1, 0));
  KXVector2 uv;
  ASSERT_EQ(op.GetTextureCoord(mesh, 1, &uv), 0);  // (1, 0) turned a quarter to (0, 1)
  EXPECT_NEAR(uv.x, 0, 1e-6);
  EXPECT_NEAR(uv.y, 1, 1e-6);
  op.angle = 0;
  op.offsetY = 2;
  ASSERT_EQ(op.GetTextureCoord(mesh, 0, &uv), 0);
  EXPECT_EQ(uv.x, 7);
  EXPECT_EQ(uv.y, 5);

  op.mode = 5;
  mesh.uv1.RemoveAll();
  uv = KXVector2(-3, -3);
  EXPECT_FAILS_WITH(op.GetTextureCoord(mesh, 0, &uv), "GetTextureCoord.UnknownOperator");
  EXPECT_EQ(uv.x, -3);
  KX3DTextureOperator copy = op;
  EXPECT_EQ(copy, op);
  copy.offsetX = 1e-7f;
  EXPECT_NE(copy, op);
}

/// A shader that leaves out objects without material and paints the others
/// grey below them, as a picking or wizard filter would.
class KXTestGreyShader : public KX3DMaterialShader {
 public:
  int _Transform(KX3DMaterial const& material, unsigned int flags, R<KX3DObject> const&, KXTransform3 const&,
                 KX3DOccurence const&, R<KX3DMaterial>& out, unsigned int& outFlags) override {
    if (material.opacity <= 0) return Skip;
    out = &grey;
    outFlags = flags & ~static_cast<unsigned>(KX3DObject::Pick);
    return pass == DrawPassSunCasters ? Use : UseAndInherit;
  }
  KX3DMaterial grey;
};

TEST(KX3DMaterialTest, ShadersAnswerPerObjectAndDefaultTheirOtherSlots) {
  KXTestGreyShader shader;
  EXPECT_EQ(shader.pass, 0);
  KXTList<KXPlane> planes;
  EXPECT_EQ(shader.GetCuttingPlanes(planes), 0);
  EXPECT_EQ(planes.count, 0);
  KXObject room;
  R<KXObject> lightRoom(&room);
  alignas(16) unsigned char storage[64] = {};  // the base slots do not read the viewpoint
  KX3DViewpoint const& viewpoint = *reinterpret_cast<KX3DViewpoint const*>(storage);
  EXPECT_EQ(shader.GetLightRoom(viewpoint, lightRoom), 0);
  EXPECT_EQ(lightRoom.Get(), &room);
  EXPECT_EQ(shader.IsCellActive(R<KX3DGeometryVisu>()), 1);
  EXPECT_EQ(shader._StartPass(viewpoint), 0);
  EXPECT_EQ(shader._EndPass(), 0);

  KX3DMaterial seen, invisible;
  invisible.opacity = 0;
  R<KX3DMaterial> out;
  unsigned flags = 0;
  shader.pass = DrawPassCamera;
  EXPECT_EQ(shader._Transform(seen, 7, R<KX3DObject>(), KXTransform3(), KX3DOccurence(), out, flags),
            KX3DMaterialShader::UseAndInherit);
  EXPECT_EQ(out.Get(), &shader.grey);
  EXPECT_EQ(flags, 5u);
  shader.pass = DrawPassSunCasters;
  EXPECT_EQ(shader._Transform(seen, 7, R<KX3DObject>(), KXTransform3(), KX3DOccurence(), out, flags),
            KX3DMaterialShader::Use);
  EXPECT_EQ(shader._Transform(invisible, 7, R<KX3DObject>(), KXTransform3(), KX3DOccurence(), out, flags),
            KX3DMaterialShader::Skip);
  EXPECT_EQ(KX3DMaterialShader::UseAndForce, 2);
  EXPECT_EQ(KX3DMaterialShader::UseAndGoOn, 3);
}

}  // namespace
