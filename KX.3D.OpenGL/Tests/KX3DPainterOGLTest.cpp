// The OpenGL painter on Mesa: shading classes and their defines, near and
// far, Project, availability in flag order, the frame target following the
// viewport, Init on an in-memory view, the coverage of a fast frame against
// a numpy ray cast, the sun's shadows (depth map and high-definition mask,
// their tile counts, a sun at the zenith or below the horizon), the mirror
// image of a small scene, the overlay glow, the selection outline, the
// overlay widgets composed over the frame, and textured and light-mapped
// surfaces.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "KX3DGeometry.h"
#include "KX3DGeometryModel.h"
#include "KX3DGeometryVisu.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KX3DOverlayBase.h"
#include "KX3DPainterOGL.h"
#include "KX3DReference.h"
#include "KX3DScene.h"
#include "KX3DTexture.h"
#include "KXFactories.h"
#include "KXPlatBitmap.h"
#include "KXPlatGL.h"
#include "KXPlatView.h"
#include "KXPythonOracle.h"
#include "KXSelectionSet.h"
#include "KXShaderOGL.h"
#include "KXTestErrors.h"
#include "KXTestPrinters.h"
#include "KXTestRayCast.h"
#include "KXTestScenes.h"
#include "KXUIImage.h"
#include "KXUIPainter.h"
#include "KXXmlDom.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;

// A scene of triangle geometries under one group, one grey material.
struct TestScene {
  KX3DScene scene;
  KX3DGroup root;
  KX3DMaterial material;
  std::vector<std::unique_ptr<KX3DGeometry>> geometries;
  std::vector<KXPoint3> all;

  TestScene() {
    material.diffusion = 0.5f;
    scene.SetObject(R<KX3DObject>(&root));
  }
  ~TestScene() { scene.SetObject(R<KX3DObject>()); }
  KX3DGeometry& Add(std::vector<KXPoint3> const& points, KX3DMaterial* m = nullptr) {
    KX3DGeometryModel model;
    KXTest::FlatTrianglesModel(model, points);
    geometries.push_back(std::make_unique<KX3DGeometry>());
    KX3DGeometry& g = *geometries.back();
    EXPECT_EQ(g.Set(model), 0);
    g.material = m ? m : &material;
    g.flags &= ~KXUInteger(KX3DObject::Solid);
    root.children.Add(KX3DReference(R<KX3DObject>(&g)));
    for (KXPoint3 const& q : points) all.push_back(q);
    root.sphere = KXTest::BoundingSphere(all);
    return g;
  }
  // A square floor of half side s at height z, as two triangles.
  KX3DGeometry& Floor(KXFloat s, KXFloat z = 0, KX3DMaterial* m = nullptr) {
    return Add({{-s, -s, z}, {s, -s, z}, {s, s, z}, {-s, -s, z}, {s, s, z}, {-s, s, z}}, m);
  }
  // A horizontal square of half side s centred at (x, y) at height z.
  KX3DGeometry& Plate(KXFloat x, KXFloat y, KXFloat s, KXFloat z) {
    return Add({{x - s, y - s, z}, {x + s, y - s, z}, {x + s, y + s, z}, {x - s, y - s, z}, {x + s, y + s, z},
                {x - s, y + s, z}});
  }
  void Look(KXPoint3 const& eye, KXPoint3 const& target) {
    scene.viewpoint.Set(eye, target);
    scene.viewpoint.up = KXVector3(0, 0, 1);
  }
};

// A painter on a w x h image.
struct Painter {
  KXUIImageData image;
  KX3DPainterOGL painter;
  explicit Painter(int w, int h) {
    EXPECT_EQ(image.Create(w, h), 0);
    EXPECT_EQ(painter.Init(R<KXUIImageData>(&image)), 0) << KXTest::ErrorKeys();
    (void)painter.SetViewport(KX3DViewport::Whole(KXFloat(w), KXFloat(h)));
    painter.SetBackground(KXUIColor(kWhite));
  }
  // One frame: 0 or 1.
  int Frame(TestScene& s, int quality, KXTList<R<KX3DObject>> const& overlays = {},
            KXTList<KX3DPainter::Widget> const& widgets = {}) {
    if (painter.BeginScene()) return 1;
    int const drawn = painter.Draw3D(quality, R<KX3DScene>(&s.scene), overlays, 0, R<KXObject>());
    if (painter.EndScene(KX3DPainter::EffectNone, widgets, s.scene.viewpoint)) return 1;
    return drawn;
  }
  uint32_t At(int x, int y) const { return image.At(x, y).value; }
  int Grey(int x, int y) const { return int((At(x, y) >> 8) & 0xFF); }
};

}  // namespace

TEST(KX3DPainterOGLTest, ShadingClassesAndTheirDefines) {
  KX3DPainterOGL painter;
  // Without a shadow texture no class has a shadow part.
  EXPECT_EQ(painter._GetShaderClass(17), 1);
  EXPECT_EQ(painter._GetShaderClass(8), 2);
  EXPECT_EQ(painter._GetShaderClass(6), 48);

  TestScene s;
  s.Floor(500);
  s.Plate(0, 0, 100, 200);
  s.Look(KXPoint3(0, -1500, 1200), KXPoint3(0, 0, 0));
  Painter p(32, 24);
  p.painter.SetShadow(KX3DPainter::ShadowOn);
  p.painter.SetSunLight(KXVector3(0.2f, 0.1f, -1));
  ASSERT_EQ(p.Frame(s, 0), 0) << KXTest::ErrorKeys();
  ASSERT_TRUE(p.painter.GetShadowTexture().IsCreated());
  struct Case {
    int flags, gates, shadingClass;
  } const quality0[] = {
      {17, 0, 1},   // textured and transparent: no shadow, no radiosity
      {8, 0, 10},   // radiosity map with the depth map
      {2, 3, 62},   // light map, three gates: L, R = 3, S = 1
      {4, 3, 54},   // shadowed light map: no shadow part
      {0, 1, 12},   // one gate: R = 2
  };
  for (Case const& c : quality0) {
    KXTList<KX3DCellManager::GateSource> gates;
    for (int i = 0; i < c.gates; ++i) gates.Add(KX3DCellManager::GateSource());
    p.painter._SetGateSources(gates);
    EXPECT_EQ(p.painter._GetShaderClass(c.flags), c.shadingClass) << "flags " << c.flags << " gates " << c.gates;
  }
  p.painter._SetGateSources({});
  ASSERT_EQ(p.Frame(s, 2), 0) << KXTest::ErrorKeys();
  EXPECT_EQ(p.painter.GetShadowQuality(), 2);
  EXPECT_EQ(p.painter._GetShaderClass(8), 18) << "the high-definition mask";

  KXTDictionary<KXString, KXString> defines;
  KX3DPainterOGL::_GetShadingDefines(95, defines);
  ASSERT_EQ(defines.GetCount(), 5);
  char16_t const* const expected[5][2] = {{u"_Texture", u"true"},
                                          {u"_LightMap", u"true"},
                                          {u"_Radiosity", u"3"},
                                          {u"_InvertNormal", u"true"},
                                          {u"_Shadow", u"2"}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(defines.KeyAt(i), KXString(expected[i][0]));
    EXPECT_EQ(defines.ValueAt(i), KXString(expected[i][1]));
  }
  // Every class names a variant that the driver takes.
  for (int shadingClass : {0, 1, 10, 18, 24, 54, 62, 95}) {
    EXPECT_NE(p.painter._GetShadingShader(shadingClass), nullptr) << "class " << shadingClass;
  }
}

TEST(KX3DPainterOGLTest, NearAndFarAndProject) {
  struct Case {
    KXFloat radius, distance, nearWanted;
    int result;
  } const cases[] = {
      {2000, 2030, 100, 0},   // near 30 becomes 100
      {10, 50, 1, 0},         // 40 < 10 x r: 0.1 x r
      {10, 500, 490, 0},      // far enough: kept
      {10, -50, 0, 1},        // the sphere behind the viewer
  };
  for (Case const& c : cases) {
    KX3DViewpoint v;
    v.eye = KXPoint3(0, 0, 0);
    v.SetSight(KXVector3(1, 0, 0));
    KXFloat zNear = 0, zFar = 0;
    EXPECT_EQ(KX3DPainterOGL::_NearFar(v, KXSphere(c.radius, KXPoint3(c.distance, 0, 0)), zNear, zFar), c.result);
    if (!c.result) {
      EXPECT_NEAR(zNear, c.nearWanted, 1e-3) << "radius " << c.radius;
    }
  }

  Painter p(40, 30);
  KX3DViewpoint v;
  v.Set(KXPoint3(100, 200, 300), KXPoint3(0, 0, 0));
  v.up = KXVector3(0, 0, 1);
  ASSERT_EQ(p.painter._SetViewpoint(v, KXSphere(50, KXPoint3(0, 0, 0))), 0) << KXTest::ErrorKeys();
  KXFloat depth = -5;
  KXPoint2 const centre = p.painter.Project(KXPoint3(50, 100, 150), &depth);
  EXPECT_NEAR(centre.x, 20, 1e-3);
  EXPECT_NEAR(centre.y, 15, 1e-3);
  EXPECT_GT(depth, 0) << "the near distance has depth 0";
  EXPECT_LT(depth, 1) << "the far distance has depth 1";
  // The sphere behind the viewer: nothing changes.
  KXTransform3 const view = p.painter.GetViewMatrix();
  v.SetSight(KXVector3(1, 1, 1));
  EXPECT_EQ(p.painter._SetViewpoint(v, KXSphere(10, KXPoint3(-500, -500, -500))), 1);
  EXPECT_EQ(p.painter.GetViewMatrix(), view);
}

TEST(KX3DPainterOGLTest, AvailabilityFollowsTheFlagsInOrder) {
  Painter p(8, 8);
  EXPECT_EQ(p.painter.GetAvailability(), 0) << KXTest::ErrorKeys();
  struct Case {
    char const* list;
    char const* key;
  } const cases[] = {
      {"GL_ARB_multitexture GL_ARB_texture_cube_map GL_ARB_transpose_matrix GL_ARB_vertex_buffer_object "
       "GL_ARB_shader_objects",
       "GetAvailability.ARB_framebuffer_object.NotSupported"},
      {"GL_ARB_texture_cube_map_array", "GetAvailability.ARB_multitexture.NotSupported"},
      {"GL_ARB_multitexture GL_ARB_texture_cube_map_array", "GetAvailability.ARB_texture_cube_map.NotSupported"},
  };
  for (Case const& c : cases) {
    KX3DPainterOGL::_fakeExtensions = c.list;
    KXError::GetLastError().Clear();
    EXPECT_EQ(p.painter.GetAvailability(), 1);
    EXPECT_TRUE(KXTest::HasErrorKey(c.key)) << KXTest::ErrorKeys();
    EXPECT_EQ(KXError::GetLastError().GetCount(), 1) << "only the first missing flag";
  }
  KX3DPainterOGL::_fakeExtensions = nullptr;
  // The painter's own context is current again after the temporary one.
  EXPECT_TRUE(KXPlatGL::HasCurrent());
  TestScene s;
  s.Floor(100);
  s.Look(KXPoint3(0, -300, 300), KXPoint3(0, 0, 0));
  EXPECT_EQ(p.Frame(s, 0), 0) << KXTest::ErrorKeys();
  EXPECT_NE(p.At(4, 4), kWhite) << "the frame is drawn";

  KXXmlDom report;
  EXPECT_EQ(p.painter.GetBenchDescription(report), 0);
  EXPECT_TRUE(KXPlatGL::HasCurrent());
  ASSERT_EQ(report.children.GetCount(), 8) << "the eight limits";
  EXPECT_EQ(report.children[0].name, KXString(u"GL_MAX_ATTRIB_STACK_DEPTH"));
  EXPECT_EQ(report.children[7].name, KXString(u"GL_MAX_COLOR_ATTACHMENTS"));
  ASSERT_NE(report.GetChild(KXString(u"GL_MAX_TEXTURE_SIZE")), nullptr);
}

TEST(KX3DPainterOGLTest, TheFrameFollowsTheViewport) {
  Painter p(16, 12);
  (void)p.painter.SetViewport(KX3DViewport::Whole(0, 12));
  unsigned const frame = p.painter.GetResources()._frame;
  ASSERT_EQ(p.painter.BeginScene(), 0);
  EXPECT_FALSE(p.painter.GetFrameTarget().IsCreated());
  EXPECT_EQ(p.painter.GetResources()._frame, frame + 1);

  (void)p.painter.SetViewport(KX3DViewport::Whole(16, 12));
  ASSERT_EQ(p.painter.BeginScene(), 0) << KXTest::ErrorKeys();
  unsigned const name = p.painter.GetFrameTarget().GetFramebuffer();
  ASSERT_EQ(p.painter.BeginScene(), 0);
  EXPECT_EQ(p.painter.GetFrameTarget().GetFramebuffer(), name) << "same size: kept";

  (void)p.painter.SetViewport(KX3DViewport::Whole(100000, 12));
  EXPECT_FAILS_WITH(p.painter.BeginScene(), "KX3DPainterOGL.BeginScene.TooLarge");
  (void)p.painter.SetViewport(KX3DViewport::Whole(4000, 4000));
  EXPECT_FAILS_WITH(p.painter.BeginScene(), "KX3DPainterOGL.BeginScene.TooLarge");

  KX3DPainterOGL unbound;
  EXPECT_FAILS_WITH(unbound.BeginScene(), "KX3DPainterOGL.BeginScene.NotInitialised");
}

TEST(KX3DPainterOGLTest, InitOnAnInMemoryView) {
  KXPlatView* view = nullptr;
  ASSERT_EQ(KXPlatView::Create(nullptr, KXPlatView::Kind::Native3D, nullptr, view), 0);
  std::unique_ptr<KXPlatView> owned(view);
  view->SetFrame(0, 0, 24, 16);
  KX3DPainterOGL painter;
  ASSERT_EQ(painter.Init(view), 0) << KXTest::ErrorKeys();
  (void)painter.SetViewport(KX3DViewport::Whole(24, 16));
  painter.SetBackground(KXUIColor(0xFF0000FFu));
  TestScene s;
  s.Floor(100);
  s.Look(KXPoint3(0, -300, 300), KXPoint3(0, 0, 0));
  ASSERT_EQ(painter.BeginScene(), 0);
  ASSERT_EQ(painter.Draw3D(0, R<KX3DScene>(&s.scene), {}, 0, R<KXObject>()), 0) << KXTest::ErrorKeys();
  ASSERT_EQ(painter.EndScene(KX3DPainter::EffectNone, {}, s.scene.viewpoint), 0);
  KXPlatBitmap* picture = view->GetLastBitmap();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Width(), 24);
  EXPECT_EQ(picture->Data()[0], 0xFF0000FFu) << "the background in the top-left corner";
  EXPECT_NE(picture->Data()[size_t(8 * picture->Stride() / 4 + 12)], 0xFF0000FFu) << "the floor in the middle";
}

TEST(KX3DPainterOGLTest, FastFrameCoverageMatchesARayCast) {
  int const w = 48, h = 36;
  TestScene s;
  std::vector<KXPoint3> const triangles = {
      {-600, -400, 0}, {500, -300, 0}, {-100, 600, 0},
      {200, 200, 400}, {800, 300, 300}, {400, 800, 200},
      {-800, 400, -100}, {-500, 760, -100}, {-760, 700, 600},
  };
  s.material.diffusion = 0;  // black on white
  s.Add(triangles);
  s.Look(KXPoint3(-900, -1300, 1100), KXPoint3(0, 0, 50));
  Painter p(w, h);
  p.painter.SetShadow(KX3DPainter::ShadowOff);
  p.painter.SetSunLight(KXVector3(0.3f, 0.2f, -1));
  ASSERT_EQ(p.Frame(s, 0), 0) << KXTest::ErrorKeys();

  std::vector<KXTest::OracleRow> const answers = KXTest::RayCastCoverage(
      std::string(KX_SOURCE_DIR) + "/KX.3D.UI/Tests/Data/raycast_coverage.py", w, h, s.scene.viewpoint, triangles);
  ASSERT_EQ(answers.size(), 1u);
  int covered = 0, differ = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bool const rayHit = answers[0][size_t(y * w + x)] != 0;
      uint32_t const colour = p.At(x, y) & 0xFFFFFF;
      bool const drawn = colour != 0xFFFFFF;
      covered += rayHit;
      // Multisampled edges blend black and white: only whole pixels count.
      if (rayHit == drawn || (colour != 0 && drawn)) continue;
      ++differ;
      // Pixel centres differ by half a pixel between the two conventions,
      // and multisampled edges blend: only edge pixels may differ.
      bool edge = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          int const xx = x + dx, yy = y + dy;
          if (xx >= 0 && yy >= 0 && xx < w && yy < h && (answers[0][size_t(yy * w + xx)] != 0) != rayHit) edge = true;
        }
      EXPECT_TRUE(edge) << "pixel " << x << "," << y << " differs away from an edge";
    }
  EXPECT_GT(covered, 150);
  EXPECT_LT(differ, covered / 4);
}

TEST(KX3DPainterOGLTest, TheGroundUnderAnOccluderIsDarkerWithBothShadowKinds) {
  TestScene s;
  s.Floor(800);
  s.Plate(0, 0, 150, 300);  // a plate hovering over the centre
  s.Look(KXPoint3(0, -900, 3000), KXPoint3(0, 0, 0));
  for (int quality : {0, 1}) {
    Painter p(64, 48);
    p.painter.SetShadow(KX3DPainter::ShadowOn);
    // The plate's shadow falls on (30..330) x (-60..240) of the floor;
    // (250, -30) lies in it and in view beside the plate, (-600, -600)
    // stays lit.
    p.painter.SetSunLight(KXVector3(0.6f, 0.3f, -1));
    ASSERT_EQ(p.Frame(s, quality), 0) << "quality " << quality << " " << KXTest::ErrorKeys();
    KXPoint2 const under = p.painter.Project(KXPoint3(250, -30, 0), nullptr);
    KXPoint2 const lit = p.painter.Project(KXPoint3(-600, -600, 0), nullptr);
    int const dark = p.Grey(int(under.x), int(under.y)), light = p.Grey(int(lit.x), int(lit.y));
    EXPECT_LT(dark + 20, light) << "quality " << quality << ": shadowed " << dark << ", lit " << light;
    if (quality == 1) {
      EXPECT_EQ(p.painter.GetLastShadowTiles(), 4) << "extent below 1,000: 2 x 2 tiles";
    }
  }
}

TEST(KX3DPainterOGLTest, HighDefinitionTilesFollowTheExtent) {
  EXPECT_EQ(KX3DPainterOGL::_ShadowTilesASide(800), 2);
  EXPECT_EQ(KX3DPainterOGL::_ShadowTilesASide(1499), 2);
  EXPECT_EQ(KX3DPainterOGL::_ShadowTilesASide(1500), 3);
  EXPECT_EQ(KX3DPainterOGL::_ShadowTilesASide(7000), 10);
  TestScene s;
  s.Floor(4900);  // a bounding radius of about 7,000
  s.Look(KXPoint3(0, -9000, 9000), KXPoint3(0, 0, 0));
  Painter p(32, 24);
  p.painter.SetShadow(KX3DPainter::ShadowOn);
  p.painter.SetSunLight(KXVector3(0.2f, 0.1f, -1));
  ASSERT_EQ(p.Frame(s, 1), 0) << KXTest::ErrorKeys();
  EXPECT_EQ(p.painter.GetLastShadowTiles(), 100);
  // Drawn again at the same quality: computed once.
  ASSERT_EQ(p.Frame(s, 1), 0);
  EXPECT_EQ(p.painter.GetShadowQuality(), 1);
}

TEST(KX3DPainterOGLTest, ASunAtTheZenithCastsItsShadowToo) {
  TestScene s;
  s.Floor(800);
  s.Plate(0, 0, 200, 300);
  s.Look(KXPoint3(0, -900, 3000), KXPoint3(0, 0, 0));
  for (int quality : {0, 1}) {
    Painter p(64, 48);
    p.painter.SetShadow(KX3DPainter::ShadowOn);
    p.painter.SetSunLight(KXVector3(0, 0, -1));
    ASSERT_EQ(p.Frame(s, quality), 0) << "quality " << quality << " " << KXTest::ErrorKeys();
    KXPoint2 const under = p.painter.Project(KXPoint3(0, -150, 0), nullptr);
    KXPoint2 const lit = p.painter.Project(KXPoint3(600, -600, 0), nullptr);
    EXPECT_LT(p.Grey(int(under.x), int(under.y)) + 20, p.Grey(int(lit.x), int(lit.y))) << "quality " << quality;
  }
}

TEST(KX3DPainterOGLTest, ASunBelowTheHorizonFailsHighDefinitionOnly) {
  TestScene s;
  s.Floor(500);
  s.Look(KXPoint3(0, -1500, 1200), KXPoint3(0, 0, 0));
  Painter p(16, 12);
  p.painter.SetShadow(KX3DPainter::ShadowOn);
  p.painter.SetSunLight(KXVector3(0.2f, 0.1f, 1));
  EXPECT_EQ(p.Frame(s, 0), 0) << "the depth map keeps what it had";
  int events = 0;
  struct Counter : KXObject {
    int* count = nullptr;
    KXType const& GetType() const override { return KXObject::GetClassType(); }
    void On(R<KXObject> const&, KXEvent const&, R<KXObject> const&) { ++*count; }
  } counter;
  counter.count = &events;
  p.painter.AddCallback(R<KXObject>(&counter), KX3DPainter::NeedFullDraw, KXEventSource::Fn(&Counter::On));
  ASSERT_EQ(p.painter.BeginScene(), 0);
  EXPECT_FAILS_WITH(p.painter.Draw3D(1, R<KX3DScene>(&s.scene), {}, 0, R<KXObject>()),
                    "KX3DPainterOGL._ComputeShadowHD.NoSun");
  EXPECT_EQ(events, 1) << "need-full-draw sent once";
}

TEST(KX3DPainterOGLTest, RegisteredFirstInThePainterFactory) {
  KXTList<KXString> names;
  ASSERT_EQ(KX3DPainterFactoryEnum(names), 0);
  ASSERT_GE(names.GetCount(), 1);
  EXPECT_EQ(names[0], KXString(u"KX3DPainterOGL"));
  std::unique_ptr<KX3DPainter> made(KX3DPainterFactory(KXString(u"KX3DPainterOGL")));
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->GetType().Is(KX3DPainterOGL::GetClassType()));
}

TEST(KX3DPainterOGLTest, OverlayGlowAndSelectionOutline) {
  TestScene s;
  s.material.diffusion = 0.2f;
  KX3DGeometry& plate = s.Plate(-300, 0, 150, 0);
  s.Look(KXPoint3(0, -1, 3000), KXPoint3(0, 0, 0));
  TestScene extra;  // its geometry is drawn only as an overlay object
  extra.material.diffusion = 0.2f;
  KX3DGeometry& overlay = extra.Plate(300, 0, 150, 0);
  int const w = 64, h = 48;

  auto frame = [&](KXTList<R<KX3DObject>> const& overlays, KXSelectionSet* selection) {
    auto p = std::make_unique<Painter>(w, h);
    p->painter.SetShadow(KX3DPainter::ShadowOff);
    p->painter.SetSunLight(KXVector3(0, 0, -1));
    if (selection) p->painter.SetSelectionSet(R<KXSelectionSet>(selection));
    EXPECT_EQ(p->Frame(s, 0, overlays), 0) << KXTest::ErrorKeys();
    return p;
  };
  auto plain = frame({}, nullptr);
  KXPoint2 const centre = plain->painter.Project(KXPoint3(300, 0, 0), nullptr);
  KXPoint2 const edge = plain->painter.Project(KXPoint3(300, 205, 0), nullptr);  // a pixel outside
  KXPoint2 const far = plain->painter.Project(KXPoint3(300, 400, 0), nullptr);
  KXPoint2 const selectedEdge = plain->painter.Project(KXPoint3(-300, 205, 0), nullptr);
  auto at = [](Painter& p, KXPoint2 const& q) { return p.At(int(q.x), int(q.y)); };
  EXPECT_EQ(at(*plain, centre), kWhite);

  KXTList<R<KX3DObject>> overlays;
  overlays.Add(R<KX3DObject>(&overlay));
  auto glowing = frame(overlays, nullptr);
  EXPECT_NE(at(*glowing, centre), kWhite) << "the overlay object is drawn";
  EXPECT_NE(at(*glowing, edge), kWhite) << "the glow reaches past its edge";
  EXPECT_EQ(at(*glowing, far), kWhite) << "and no further";

  KXSelectionSet selection;
  selection.SetSelectionMode(KXSelectionSet::SM_Object, R<KXSelectionFilter>());
  selection.Add(R<KXObject>(&plate), KXPoint3(), KXVector3(0, 0, 1), KXSelectionSet::AM_Replace);
  auto selected = frame({}, &selection);
  uint32_t const outline = at(*selected, selectedEdge);
  int const r = int((outline >> 16) & 0xFF), g = int((outline >> 8) & 0xFF), b = int(outline & 0xFF);
  EXPECT_GT(r, g) << std::hex << outline << ": the orange outline just outside the selection";
  EXPECT_GT(g, b) << std::hex << outline << ": the orange outline just outside the selection";
  EXPECT_EQ(at(*selected, centre), kWhite);
  selection.SetVisibility(0);
  auto hidden = frame({}, &selection);
  EXPECT_EQ(at(*hidden, selectedEdge), at(*plain, selectedEdge)) << "no outline while the set is hidden";
}

TEST(KX3DPainterOGLTest, ASmallSceneSeenFromBelowItsMirrorDrawsNoMirrorImage) {
  TestScene s;
  s.Floor(500);
  s.Plate(0, 0, 100, 200);
  s.scene.sceneKind = 2;
  Painter p(32, 24);
  p.painter.SetShadow(KX3DPainter::ShadowOff);
  p.painter.SetSunLight(KXVector3(0.2f, 0.1f, -1));
  p.painter.SetMirror(KXPlane(0, 0, 1, 0));
  s.Look(KXPoint3(0, -1500, 1200), KXPoint3(0, 0, 0));
  ASSERT_EQ(p.Frame(s, 0), 0) << KXTest::ErrorKeys();
  EXPECT_TRUE(p.painter.GetLayerTexture().IsCreated()) << "above the plane: a mirror image";
  s.Look(KXPoint3(0, -1500, -1200), KXPoint3(0, 0, 0));
  ASSERT_EQ(p.Frame(s, 0), 0) << KXTest::ErrorKeys();
  EXPECT_FALSE(p.painter.GetLayerTexture().IsCreated()) << "below it: none";
}

TEST(KX3DPainterOGLTest, ImmediateDrawingKeepsFaceCullingAsItWas) {
  Painter p(8, 8);
  KX3DGeometryVisu empty;
  for (bool culled : {false, true}) {
    if (culled) {
      glEnable(GL_CULL_FACE);
    } else {
      glDisable(GL_CULL_FACE);
    }
    EXPECT_EQ(p.painter.Draw3DGeometryOnce(empty, nullptr), 0);
    EXPECT_EQ(glIsEnabled(GL_CULL_FACE) == GL_TRUE, culled) << "an empty geometry";
    KX3DGeometryVisu quad;
    for (int i = 0; i < 4; ++i) {
      KX3DGeometryVisu::Vertex v;
      v.position = KXPoint3(KXFloat(i & 1), KXFloat(i >> 1), 0);
      v.normal.z = 1;
      quad.vertices.Add(v);
    }
    for (int i : {0, 1, 3, 2}) quad.indices.Add(i);
    quad.fanLengths.Add(4);
    KXTransform3 moved;
    moved.m[12] = 5;
    EXPECT_EQ(p.painter.Draw3DGeometryOnce(quad, &moved), 0);
    EXPECT_EQ(glIsEnabled(GL_CULL_FACE) == GL_TRUE, culled) << "a quad";
    EXPECT_EQ(p.painter.GetLocalMatrix(), KXTransform3()) << "the local matrix is put back";
  }
}

namespace {

// An overlay of one colour over a rectangle of the view.
class FlatOverlay : public KX3DOverlayBase {
 public:
  KXType const& GetType() const override { return KX3DOverlayBase::GetClassType(); }
  KXRect rect{0, 0, 8, 6};
  uint32_t colour = 0x80FFFFFFu;
  KXRect GetPos() const override { return rect; }
  void Paint(KXUIPainter& painter) override { painter.Clear(KXUIColor(colour)); }
};

}  // namespace

TEST(KX3DPainterOGLTest, WidgetsAreComposedUprightWithoutDarkFringes) {
  TestScene s;
  s.material.diffusion = 0;  // a black floor filling the view
  s.Floor(5000);
  s.Look(KXPoint3(0, -1, 3000), KXPoint3(0, 0, 0));
  Painter p(32, 24);
  p.painter.SetShadow(KX3DPainter::ShadowOff);
  p.painter.SetSunLight(KXVector3(0, 0, -1));
  FlatOverlay overlay;  // half-transparent white over the top-left 8 x 6 pixels
  KXTList<KX3DPainter::Widget> widgets;
  KX3DPainter::Widget* widget = widgets.Add();
  widget->overlay = R<KXObject>(&overlay);
  widget->opacity = 1;
  ASSERT_EQ(p.Frame(s, 0, {}, widgets), 0) << KXTest::ErrorKeys();
  uint32_t const under = p.At(31, 23);
  EXPECT_EQ(under & 0xFFFFFF, 0u) << std::hex << under << ": the floor outside the widget";
  for (auto [x, y] : {std::pair{0, 0}, std::pair{7, 5}, std::pair{3, 2}}) {
    // Half of white over black: 0x80 in every channel, the top-left corner
    // of the picture (the frame read back upright), no darker edge.
    uint32_t const c = p.At(x, y);
    for (int shift : {0, 8, 16}) EXPECT_NEAR(int((c >> shift) & 0xFF), 0x80, 2) << x << "," << y << std::hex << " " << c;
  }
  EXPECT_EQ(p.At(8, 6) & 0xFFFFFF, 0u) << "just outside the widget";
  EXPECT_EQ(p.At(3, 20) & 0xFFFFFF, 0u) << "not at the bottom";
}

TEST(KX3DPainterOGLTest, TexturedAndLightMappedSurfaces) {
  auto image = [](uint32_t colour) {
    KXUIImageData pixels;
    EXPECT_EQ(pixels.Create(4, 4), 0);
    pixels.Fill(KXUIColor(colour));
    auto* made = new KXUIImage;
    EXPECT_EQ(made->SetImageData(pixels), 0);
    return made;
  };
  std::unique_ptr<KXUIImage> red(image(0xFFFF0000u)), dark(image(0xFF404040u)), bright(image(0xFFFFFFFFu));
  struct Case {
    KXUIImage* texture;
    KXUIImage* lightMap;
  } const cases[] = {{nullptr, nullptr}, {red.get(), nullptr}, {nullptr, bright.get()}, {nullptr, dark.get()}};
  int grey[4] = {};
  uint32_t colour[4] = {};
  for (int i = 0; i < 4; ++i) {
    TestScene s;
    s.material.diffusion = 0.5f;
    if (cases[i].texture) s.material.texture = new KX3DTexture(*cases[i].texture);
    if (cases[i].lightMap) s.material.lightMap = new KX3DTexture(*cases[i].lightMap);
    s.Floor(5000);
    s.Look(KXPoint3(0, -1, 3000), KXPoint3(0, 0, 0));
    Painter p(16, 12);
    p.painter.SetShadow(KX3DPainter::ShadowOff);
    p.painter.SetSunLight(KXVector3(0.3f, 0.2f, -1));
    ASSERT_EQ(p.Frame(s, 0), 0) << "case " << i << " " << KXTest::ErrorKeys();
    colour[i] = p.At(8, 6);
    grey[i] = p.Grey(8, 6);
    p.painter.FlushCache();
    delete s.material.texture.Get();
    delete s.material.lightMap.Get();
  }
  int const r = int((colour[1] >> 16) & 0xFF), g = int((colour[1] >> 8) & 0xFF), b = int(colour[1] & 0xFF);
  EXPECT_GT(r, g + 40) << std::hex << colour[1] << ": the red texture shows";
  EXPECT_EQ(g, b);
  EXPECT_GT(grey[2], grey[3] + 20) << "a brighter light map lights more";
}
