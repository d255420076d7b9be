// Lights and light sources: directional and ambient records, the emitting
// samples of point and rectangle sources, their XML form, their markers and
// the listing of the sources of a graph.

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "KX3DGeometry.h"
#include "KX3DLight.h"
#include "KX3DLightSource.h"
#include "KX3DMaterial.h"
#include "KX3Format.h"
#include "KXFactories.h"
#include "KXMath.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXXmlDom.h"

namespace {

typedef KXTList<KX3DLightSource::EmmitingPoint> Points;

Points Samples(KX3DLightSource& source, KXFloat spacing) {
  KXTList<KX3DLightSource::EmmitingSurface> surfaces;
  Points points;
  EXPECT_EQ(source.BuildRayTrace(surfaces, points, spacing), 0);
  EXPECT_EQ(surfaces.count, 0);
  return points;
}

KX3DLightSourceRectangle Rectangle(KXVector3 u, KXVector3 v, KXPoint3 origin, KXUIFColor colour) {
  KX3DLightSourceRectangle light;
  KXTransform3 t;
  KXFloat const rows[4][3] = {{u.x, u.y, u.z}, {v.x, v.y, v.z}, {0, 0, 1}, {origin.x, origin.y, origin.z}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) t.m[r * 4 + c] = rows[r][c];
  (void)light.Set(t);
  light.SetLight(colour);
  return light;
}

TEST(KX3DLightTest, RecordsNormaliseDirectionsAndKeepZero) {
  KX3DLight const d = KX3DLight::CreateDirectional(KXUIColor(0x00808080), KXVector3(0, 0, 2));
  EXPECT_EQ(d.kind, KX3DLight::Directional);
  EXPECT_EQ(d.direction, KXVector3(0, 0, 1));
  EXPECT_EQ(d.colour, KXUIColor(0x00808080));
  // A zero vector keeps a zero direction instead of NaN.
  EXPECT_EQ(KX3DLight::CreateDirectional(KXUIColor(), KXVector3()).direction, KXVector3());
  KX3DLight const a = KX3DLight::CreateAmbient(KXUIColor(0x00101010));
  EXPECT_EQ(a.kind, KX3DLight::Ambient);
  EXPECT_EQ(a.direction, KXVector3());
}

TEST(KX3DLightTest, PointEmitsOneSampleOfItsColourTimesAMillion) {
  KX3DLightSourcePoint light;
  light.SetLight(KXUIFColor(0.5f, 0.25f, 1));
  (void)light.Set(KXPoint3(1, 2, 3));
  Points const p = Samples(light, 100);
  ASSERT_EQ(p.count, 1);
  EXPECT_EQ(p[0].x, 1);
  EXPECT_EQ(p[0].z, 3);
  EXPECT_EQ(p[0].r, 500000);
  EXPECT_EQ(p[0].g, 250000);
  EXPECT_EQ(p[0].b, 1000000);
}

TEST(KX3DLightTest, RectangleSharesItsPowerOverAreaOverSpacingSquaredSamples) {
  struct Case {
    KXVector3 u, v;
    int count;
    KXFloat powerRed;  // per sample
  } const cases[] = {
      {{0, 0, 0}, {0, 100, 0}, 1, 0},            // zero area: one sample of zero power
      {{100, 0, 0}, {0, 50, 0}, 1, 5000},        // area 5,000: one sample with all of it
      {{250, 0, 0}, {0, 100, 0}, 2, 12500},      // area 25,000: two halves
      {{0, 300, 0}, {0, 0, 300}, 9, 10000},
  };
  for (Case const& c : cases) {
    KX3DLightSourceRectangle light = Rectangle(c.u, c.v, KXPoint3(), KXUIFColor(1, 2, 0));
    Points const p = Samples(light, 100);
    ASSERT_EQ(p.count, c.count);
    for (auto const& s : p) {
      EXPECT_FLOAT_EQ(s.r, c.powerRed);
      EXPECT_FLOAT_EQ(s.g, 2 * c.powerRed);
      EXPECT_EQ(s.b, 0);
    }
  }
}

TEST(KX3DLightTest, RectangleSamplesFollowMT19937SeededWith271173) {
  KX3DLightSourceRectangle light =
      Rectangle(KXVector3(300, 0, 0), KXVector3(0, 0, 200), KXPoint3(10, 20, 30), KXUIFColor(1, 1, 1));
  Points const first = Samples(light, 100);
  ASSERT_EQ(first.count, 6);
  // An independent generator: 24 high bits of each 32-bit output over 2^24.
  std::mt19937 oracle(271173);
  auto draw = [&] { return static_cast<float>(oracle() >> 8) * 0x1p-24f; };
  for (auto const& s : first) {
    float const a = draw(), b = draw();
    EXPECT_FLOAT_EQ(s.x, 10 + 300 * a);
    EXPECT_FLOAT_EQ(s.y, 20);
    EXPECT_FLOAT_EQ(s.z, 30 + 200 * b);
  }
  // The same positions at every call, whatever was drawn in between.
  (void)KXMath::Random();
  Points const second = Samples(light, 100);
  ASSERT_EQ(second.count, first.count);
  for (KXInteger i = 0; i < first.count; ++i) EXPECT_EQ(second[i].x, first[i].x);
}

TEST(KX3DLightTest, ProbePrintsTheRectanglesSamples) {
  // U = (300, 0, 0), V = (0, 0, 200), corner (10, 20, 30), colour (1, 0.5, 2).
  KXTest::RunResult const run =
      KXTest::Probe({"light-samples", "100", "1", "0.5", "2", "300", "0", "0", "0", "0", "200", "0", "-1", "0", "10",
                     "20", "30"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  std::mt19937 oracle(271173);
  auto draw = [&] { return static_cast<float>(oracle() >> 8) * 0x1p-24f; };
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    std::istringstream fields(line);
    double x, y, z, r, g, b;
    ASSERT_TRUE(fields >> x >> y >> z >> r >> g >> b) << line;
    float const a = draw(), c = draw();
    EXPECT_FLOAT_EQ(static_cast<float>(x), 10 + 300 * a);
    EXPECT_EQ(y, 20);
    EXPECT_FLOAT_EQ(static_cast<float>(z), 30 + 200 * c);
    EXPECT_EQ(r, 10000);
    EXPECT_EQ(g, 5000);
    EXPECT_EQ(b, 20000);
  }
  EXPECT_EQ(count, 6);
  EXPECT_NE(KXTest::Probe({"light-samples", "x"}).status, 0);
}

TEST(KX3DLightTest, XmlRoundTripsAndReadsPartialElements) {
  KX3Format format;
  KX3DLightSourcePoint point;
  point.SetLight(KXUIFColor(0.1f, 1234567, 3));
  (void)point.Set(KXPoint3(1234567, -2.5f, 0.3f));
  KXXmlDom element;
  ASSERT_EQ(point.Stream(element), 0);
  EXPECT_EQ(element.name, KXString(u"Light"));
  // Site coordinates keep every digit (no "1.23457e+06").
  EXPECT_EQ(element.GetAttribute(KXString(u"G")), KXString(u"1234567"));
  EXPECT_EQ(element.GetChildAttr(KXString(u"x")), KXString(u"1234567"));
  KX3DLightSourcePoint back;
  ASSERT_EQ(back.Unstream(format, element), 0);
  EXPECT_EQ(back.position, point.position);
  EXPECT_EQ(back.GetLight().g, 1234567);

  // No "G": green 0. Only "x" and "z": y keeps its value.
  KXXmlDom partial;
  partial.name = u"Light";
  partial.attributes.Set(KXString(u"R"), KXString(u"2"));
  partial.SetChildAttr(KXString(u"x"), KXString(u"5"));
  partial.SetChildAttr(KXString(u"z"), KXString(u"7"));
  ASSERT_EQ(back.Unstream(format, partial), 0);
  EXPECT_EQ(back.GetLight().r, 2);
  EXPECT_EQ(back.GetLight().g, 0);
  EXPECT_EQ(back.position, KXPoint3(5, -2.5f, 7));

  KX3DLightSourceRectangle rectangle = Rectangle(KXVector3(1, 2, 3), KXVector3(4, 5, 6), KXPoint3(7, 8, 9), {});
  KXXmlDom r;
  ASSERT_EQ(rectangle.Stream(r), 0);
  ASSERT_EQ(r.children.count, 16);
  KX3DLightSourceRectangle rBack;
  ASSERT_EQ(rBack.Unstream(format, r), 0);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(rBack.transform.m[k], rectangle.transform.m[k]);

  // Fewer than sixteen: the rest stays identity; more: the extra are ignored.
  KXXmlDom few;
  few.name = u"Light";
  for (int k = 0; k < 3; ++k) {
    KXXmlDom* m = few.children.Add();
    m->name = u"m";
    m->text = KXString(u"9");
  }
  KX3DLightSourceRectangle fresh;
  ASSERT_EQ(fresh.Unstream(format, few), 0);
  EXPECT_EQ(fresh.transform.m[2], 9);
  EXPECT_EQ(fresh.transform.m[3], 0);
  EXPECT_EQ(fresh.transform.m[5], 1);
  for (int k = 0; k < 20; ++k) r.children.Add()->name = u"m";
  EXPECT_EQ(rBack.Unstream(format, r), 0);
}

TEST(KX3DLightTest, RectangleRefusesAChildNotNamedM) {
  KX3Format format;
  KXXmlDom element;
  element.name = u"Light";
  element.children.Add()->name = u"m";
  element.children[0].text = KXString(u"4");
  element.children.Add()->name = u"x";
  KX3DLightSourceRectangle light;
  EXPECT_FAILS_WITH(light.Unstream(format, element), "Unstream.Malformed");
  EXPECT_EQ(light.transform.m[0], 4);  // read before the bad child
}

TEST(KX3DLightTest, MarkersAndFactory) {
  KX3DLightSourceRectangle rectangle =
      Rectangle(KXVector3(2, 0, 0), KXVector3(0, 3, 0), KXPoint3(1, 1, 1), KXUIFColor(1, 1, 1));
  R<KX3DObject> rep;
  ASSERT_EQ(rectangle.BuildRep(rep), 0);
  R<KX3DGeometry> geometry;
  geometry.SafeSet(rep);
  ASSERT_NE(geometry, nullptr);
  EXPECT_EQ(geometry->flags & KX3DObject::Solid, 0u);
  KX3DGeometryVisu mesh;
  ASSERT_EQ(geometry->Get(mesh, KX3DGeometry::All), 0);
  EXPECT_EQ(mesh.vertices.count, 4);
  EXPECT_EQ(mesh.stripLengths.count, 1);
  EXPECT_EQ(geometry->material->hue, 180);
  EXPECT_EQ(geometry->material->diffusion, 0.5f);
  R<KX3DObject> second;
  ASSERT_EQ(rectangle.BuildRep(second), 0);
  KX3DMaterial* const rectangleMarker = geometry->material.Get();
  EXPECT_EQ(second->material.Get(), rectangleMarker);  // one marker per kind
  delete second.Get();
  delete geometry.Get();

  KX3DLightSourcePoint point;
  ASSERT_EQ(point.BuildRep(rep), 0);
  ASSERT_EQ(R<KX3DGeometry>(rep)->IsEmpty(), 1);
  EXPECT_NE(rep->material.Get(), rectangleMarker);
  delete rep.Get();

  for (char16_t const* name : {u"KX3DLightSourcePoint", u"KX3DLightSourceRectangle"}) {
    KX3DGroup* made = KX3DGroupFactory(KXString(name));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetType().GetName(), name);
    EXPECT_EQ(made->XMLStreaming(), 1);
    delete made;
  }
}

TEST(KX3DLightTest, EnumListsNestedSourcesInnerFirst) {
  KX3DGroup root, plain;
  KX3DLightSourcePoint outer, inner, other;
  root.children.Add(KX3DReference(R<KX3DObject>(&plain)));
  root.children.Add(KX3DReference(R<KX3DObject>(&outer)));
  outer.children.Add(KX3DReference(R<KX3DObject>(&inner)));
  plain.children.Add(KX3DReference(R<KX3DObject>(&other)));
  KXTList<KX3DOccurence> list;
  EXPECT_EQ(KX3DLightSource::EnumLightSources(R<KX3DObject>(&root), list), 0);
  ASSERT_EQ(list.count, 3);
  EXPECT_EQ(list[0].GetLeaf().Get(), &other);
  EXPECT_EQ(list[1].GetLeaf().Get(), &inner);
  EXPECT_EQ(list[2].GetLeaf().Get(), &outer);
  // The root itself counts.
  KXTList<KX3DOccurence> alone;
  (void)KX3DLightSource::EnumLightSources(R<KX3DObject>(&inner), alone);
  ASSERT_EQ(alone.count, 1);
}

}  // namespace
