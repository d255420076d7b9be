// The fixed-pipeline painter on Mesa: availability on its three flags, its
// limits and grade, the reflection threshold and the combiner flag, the
// coverage of a quality-0 frame against the numpy ray cast, the software
// level and its linear fade with one need-compose event per EndScene, and a
// quality-0 frame ending a fade.

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "KX3DGeometry.h"
#include "KX3DGeometryModel.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KX3DPainterOGL_NS.h"
#include "KX3DReference.h"
#include "KX3DScene.h"
#include "KXFactories.h"
#include "KXOGLProcs.h"
#include "KXPlatGL.h"
#include "KXPythonOracle.h"
#include "KXTestErrors.h"
#include "KXTestRayCast.h"
#include "KXUIImageData.h"
#include "KXXmlDom.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Triangles under one group with one material.
struct NSScene {
  KX3DScene scene;
  KX3DGroup root;
  KX3DMaterial material;
  std::vector<std::unique_ptr<KX3DGeometry>> geometries;

  NSScene() {
    material.diffusion = 0;
    scene.SetObject(R<KX3DObject>(&root));
  }
  ~NSScene() { scene.SetObject(R<KX3DObject>()); }
  void Add(std::vector<KXPoint3> const& points) {
    KX3DGeometryModel model;
    for (KXPoint3 const& q : points) model.AddVertex(q.x, q.y, q.z);
    for (KXInteger i = 0; i < KXInteger(points.size()); ++i) {
      model.vertices[i].normal = KXDVector3(0, 0, 1);
      model.indices.Add(i);
    }
    model.triangleCount = KXInteger(points.size() / 3);
    geometries.push_back(std::make_unique<KX3DGeometry>());
    KX3DGeometry& g = *geometries.back();
    EXPECT_EQ(g.Set(model), 0);
    g.material = &material;
    g.flags &= ~KXUInteger(KX3DObject::Solid);
    root.children.Add(KX3DReference(R<KX3DObject>(&g)));
    root.sphere = KXSphere(2000, KXPoint3(0, 0, 0));
  }
  void Look(KXPoint3 const& eye, KXPoint3 const& target) {
    scene.viewpoint.Set(eye, target);
    scene.viewpoint.up = KXVector3(0, 0, 1);
  }
};

struct NSPainter {
  KXUIImageData image;
  KX3DPainterOGL_NS painter;
  NSPainter(int w, int h) {
    EXPECT_EQ(image.Create(w, h), 0);
    EXPECT_EQ(painter.Init(R<KXUIImageData>(&image)), 0) << KXTest::ErrorKeys();
    (void)painter.SetViewport(KX3DViewport::Whole(KXFloat(w), KXFloat(h)));
    painter.SetBackground(KXUIColor(kWhite));
    painter.SetSunLight(KXVector3(0.3f, 0.2f, -1));
  }
  ~NSPainter() { KXEventSource::SendEvents(); }
  int Begin() { return painter.BeginScene(); }
  int Draw(NSScene& s, int quality) {
    return painter.Draw3D(quality, R<KX3DScene>(&s.scene), KXTList<R<KX3DObject>>(), 0, R<KXObject>());
  }
  int End(NSScene& s) { return painter.EndScene(KX3DPainter::EffectNone, KXTList<KX3DPainter::Widget>(), s.scene.viewpoint); }
  uint32_t At(int x, int y) const { return image.At(x, y).value; }
};

KXInteger gFakeNow = 0;
KXInteger FakeClock() { return gFakeNow; }

// Counts the need-compose events delivered.
struct ComposeCounter : KXObject {
  int count = 0;
  void On(R<KXObject> const&, KXEvent const&, R<KXObject> const&) { ++count; }
};

}  // namespace

TEST(KX3DPainterOGL_NSTest, AvailabilityLimitsGradeAndLevels) {
  NSPainter p(8, 8);
  EXPECT_EQ(p.painter.GetAvailability(), 0) << KXTest::ErrorKeys();
  struct Case {
    char const* list;
    char const* key;
  } const cases[] = {
      {"GL_ARB_texture_cube_map GL_ARB_transpose_matrix", "GetAvailability.ARB_multitexture.NotSupported"},
      {"GL_ARB_multitexture GL_ARB_transpose_matrix", "GetAvailability.ARB_texture_cube_map.NotSupported"},
      {"GL_ARB_multitexture GL_ARB_texture_cube_map", "GetAvailability.ARB_transpose_matrix.NotSupported"},
      // No programs, buffer objects or framebuffer objects needed.
      {"GL_ARB_multitexture GL_ARB_texture_cube_map GL_ARB_transpose_matrix", nullptr},
  };
  for (Case const& c : cases) {
    KX3DPainterOGL_NS::_fakeExtensions = c.list;
    KXError::GetLastError().Clear();
    EXPECT_EQ(p.painter.GetAvailability(), c.key ? 1 : 0) << c.list;
    if (c.key) {
      EXPECT_TRUE(KXTest::HasErrorKey(c.key)) << KXTest::ErrorKeys();
      EXPECT_EQ(KXError::GetLastError().GetCount(), 1);
    }
  }
  KX3DPainterOGL_NS::_fakeExtensions = nullptr;
  EXPECT_TRUE(KXPlatGL::HasCurrent()) << "the painter's context is current again";

  KXXmlDom report;
  EXPECT_EQ(p.painter.GetBenchDescription(report), 0);
  ASSERT_EQ(report.children.GetCount(), 6);
  EXPECT_EQ(report.children[0].name, KXString(u"GL_MAX_ATTRIB_STACK_DEPTH"));
  EXPECT_EQ(report.children[5].name, KXString(u"GL_MAX_TEXTURE_UNITS_ARB"));
  int grade = 0;
  EXPECT_EQ(p.painter.GetBenchQuality(grade, report), 0);
  EXPECT_EQ(grade, 5);
  EXPECT_EQ(p.painter.GetQualityLevels(), 1);
  KX3DPainter::QualityLevel level;
  EXPECT_EQ(p.painter.GetQualityLevel(1, level), 0);
  EXPECT_FLOAT_EQ(level.delay, 0.2f);
  EXPECT_EQ(level.background, 1);

  std::unique_ptr<KX3DPainter> made(KX3DPainterFactory(KXString(u"KX3DPainterOGL_NS")));
  ASSERT_TRUE(made);
  EXPECT_TRUE(made->GetType().Is(KX3DPainterOGL_NS::GetClassType()));
}

TEST(KX3DPainterOGL_NSTest, ReflectionFollowsTheThresholdAndTheCombinerFlag) {
  NSPainter p(8, 8);
  struct Case {
    KXFloat reflection;
    int combine3;
    bool reflects;
  } const cases[] = {{0.003f, 1, false}, {0.004f, 1, true}, {0.5f, 1, true}, {0.5f, 0, false}, {0, 1, false}};
  for (Case const& c : cases) {
    KX3DPainterOGL_NS::_fakeCombine3 = c.combine3;
    KX3DMaterial material;
    material.reflection = c.reflection;
    ASSERT_EQ(p.painter._StartMaterial(0), 0);
    ASSERT_EQ(p.painter._SetMaterial(0, R<KX3DMaterial>(&material)), 0) << KXTest::ErrorKeys();
    EXPECT_EQ(p.painter.IsReflecting(), c.reflects) << c.reflection << " " << c.combine3;
    KXOGL().glActiveTextureARB(GL_TEXTURE2_ARB);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_CUBE_MAP_ARB) != 0, c.reflects);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_GEN_S) != 0, c.reflects);
    KXOGL().glActiveTextureARB(GL_TEXTURE0_ARB);
    ASSERT_EQ(p.painter.SetMaterial(R<KX3DMaterial>()), 0);
  }
  KX3DPainterOGL_NS::_fakeCombine3 = -1;
}

TEST(KX3DPainterOGL_NSTest, QualityZeroCoverageMatchesARayCast) {
  int const w = 48, h = 36;
  NSScene s;
  std::vector<KXPoint3> const triangles = {
      {-600, -400, 0}, {500, -300, 0}, {-100, 600, 0},
      {200, 200, 400}, {800, 300, 300}, {400, 800, 200},
      {-800, 400, -100}, {-500, 760, -100}, {-760, 700, 600},
  };
  s.Add(triangles);
  s.Look(KXPoint3(-900, -1300, 1100), KXPoint3(0, 0, 50));
  NSPainter p(w, h);
  ASSERT_EQ(p.Begin(), 0) << KXTest::ErrorKeys();
  ASSERT_EQ(p.Draw(s, 0), 0) << KXTest::ErrorKeys();
  ASSERT_EQ(p.End(s), 0) << KXTest::ErrorKeys();

  std::vector<KXTest::OracleRow> const answers = KXTest::RayCastCoverage(
      std::string(KX_SOURCE_DIR) + "/KX.3D.UI/Tests/Data/raycast_coverage.py", w, h, s.scene.viewpoint, triangles);
  ASSERT_EQ(answers.size(), 1u);
  int covered = 0, differ = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bool const rayHit = answers[0][size_t(y * w + x)] != 0;
      bool const drawn = (p.At(x, y) & 0xFFFFFF) != 0xFFFFFF;
      covered += rayHit;
      if (rayHit == drawn) continue;
      ++differ;
      // Pixel centres may differ by half a pixel on edges only; a sliver
      // seen edge-on is an edge of the frame where the rays miss it.
      bool edge = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          int const xx = x + dx, yy = y + dy;
          if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
          if ((answers[0][size_t(yy * w + xx)] != 0) != rayHit) edge = true;
          if (((p.At(xx, yy) & 0xFFFFFF) != 0xFFFFFF) != drawn) edge = true;
        }
      EXPECT_TRUE(edge) << "pixel " << x << "," << y << " differs away from an edge";
    }
  EXPECT_GT(covered, 150);
  EXPECT_LT(differ, covered / 4);
}

TEST(KX3DPainterOGL_NSTest, TheSoftwareImageFadesInLinearly) {
  int const w = 32, h = 24;
  NSScene s;
  // A black floor filling the frame.
  s.Add({{-5000, -5000, 0}, {5000, -5000, 0}, {5000, 5000, 0}, {-5000, -5000, 0}, {5000, 5000, 0}, {-5000, 5000, 0}});
  s.Look(KXPoint3(0, -10, 1000), KXPoint3(0, 0, 0));
  NSPainter p(w, h);
  KXInteger (*const clock)() = KX3DPainterOGL_NS::_fadeClock;
  KX3DPainterOGL_NS::_fadeClock = &FakeClock;
  gFakeNow = 1000;
  ComposeCounter counter;
  KXEventSource::CallbackID const id =
      p.painter.AddCallback(R<KXObject>(&counter), p.painter.GetNeedComposeEvent(), KXEventSource::Fn(&ComposeCounter::On));

  // A scene without a root object draws nothing at level 1.
  NSScene empty;
  empty.scene.SetObject(R<KX3DObject>());
  EXPECT_EQ(p.Draw(empty, 1), 0);
  EXPECT_FALSE(p.painter.IsSoftImageReady());

  ASSERT_EQ(p.Begin(), 0);
  ASSERT_EQ(p.Draw(s, 0), 0) << KXTest::ErrorKeys();
  ASSERT_EQ(p.End(s), 0);
  KXEventSource::SendEvents();
  EXPECT_EQ(counter.count, 0) << "no fade, no event";
  int const glDark = int(p.At(w / 2, h / 2) & 0xFF);

  // The software level: the painter's state reaches it; no GL call.
  s.material.diffusion = 1;  // the software picture is white, the frame copy dark
  ASSERT_EQ(p.Draw(s, 1), 0) << KXTest::ErrorKeys();
  EXPECT_TRUE(p.painter.IsSoftImageReady());
  int const softWhite = int(p.painter.GetSoftPainter()->GetFrameBufferIFN()->At(w / 2, h / 2).value & 0xFF);
  ASSERT_GT(softWhite, glDark + 100) << "a picture to fade to";

  int previous = -1;
  for (KXInteger t : {0, 125, 250, 375, 500}) {
    gFakeNow = 1000 + t;
    ASSERT_EQ(p.End(s), 0) << KXTest::ErrorKeys();
    KXEventSource::SendEvents();
    int const shown = int(p.At(w / 2, h / 2) & 0xFF);
    double const expected = glDark + (softWhite - glDark) * double(t) / 500;
    EXPECT_NEAR(shown, expected, 3) << "at " << t << " ms";
    EXPECT_GT(shown, previous);
    previous = shown;
    EXPECT_TRUE(p.painter.IsSoftImageReady()) << "the fade lasts until past 500 ms";
  }
  EXPECT_EQ(counter.count, 5) << "one need-compose per EndScene";
  gFakeNow = 1501;
  ASSERT_EQ(p.End(s), 0);
  KXEventSource::SendEvents();
  EXPECT_EQ(counter.count, 6) << "the EndScene that ends the fade posts one more";
  EXPECT_FALSE(p.painter.IsSoftImageReady());
  EXPECT_EQ(p.painter.GetSoftTexture(), KX3DPainterOGL_NS::kNoTexture);
  // The composed frame is the new frame copy: without the fade it stays.
  ASSERT_EQ(p.End(s), 0);
  KXEventSource::SendEvents();
  EXPECT_EQ(counter.count, 6);
  EXPECT_NEAR(int(p.At(w / 2, h / 2) & 0xFF), softWhite, 3);

  // A quality-0 frame during a fade ends it.
  ASSERT_EQ(p.Draw(s, 1), 0);
  ASSERT_TRUE(p.painter.IsSoftImageReady());
  s.material.diffusion = 0;
  ASSERT_EQ(p.Begin(), 0);
  ASSERT_EQ(p.Draw(s, 0), 0);
  EXPECT_FALSE(p.painter.IsSoftImageReady());
  gFakeNow += 250;
  ASSERT_EQ(p.End(s), 0);
  EXPECT_NEAR(int(p.At(w / 2, h / 2) & 0xFF), glDark, 3) << "the new frame copy without the software image";

  p.painter.RemoveCallback(id);
  KX3DPainterOGL_NS::_fadeClock = clock;
}

TEST(KX3DPainterOGL_NSTest, BothOpenGLPaintersCertifyOnMesa) {
  for (char16_t const* name : {u"KX3DPainterOGL", u"KX3DPainterOGL_NS"}) {
    std::unique_ptr<KX3DPainter> painter(KX3DPainterFactory(KXString(name)));
    ASSERT_TRUE(painter);
    KXTDictionary<KXString, R<KXUIImageData>> differences;
    EXPECT_EQ(painter->GetBenchCertification(differences), 0) << KXTest::ErrorKeys();
    EXPECT_EQ(differences.GetCount(), 0);
  }
}
