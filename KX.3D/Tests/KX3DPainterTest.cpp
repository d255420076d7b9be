// The 3D painter's shared part: the painter factory and the choice of the
// default class, the base behaviour, the light-settings files and the
// built-in presets, the sun and ambient colours, the recoloured radiosity
// cache, offscreen images drawn through a recording painter, and the image
// comparison against numpy.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "KX3DEvents.h"
#include "KX3DGeometryModel.h"
#include "KX3DGeometryVisu.h"
#include "KX3DGroup.h"
#include "KX3DPainter.h"
#include "KX3DScene.h"
#include "KX3DSceneLocation.h"
#include "KX3DSceneTestKit.h"
#include "KX3DTexture.h"
#include "KXEvent.h"
#include "KXFactories.h"
#include "KXMainThreadSection.h"
#include "KXSelectionSet.h"
#include "KXSettings.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamBufferRsc.h"
#include "KXStreamHttp.h"
#include "KXSystemReport.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXTestText.h"
#include "KXTestPainter.h"
#include "KXUIImageData.h"
#include "KXXmlDom.h"

namespace {

std::string const kData = KX_TEST_DATA;

// ---- A painter that records the calls of an offscreen image.

struct Recording {
  std::vector<std::string> calls;
  std::string failAt;  // the call that fails, if any
  KX3DPainter::RenderingParameters parameters;
  KXVector3 sun;
  KXUIColor background;
  KX3DViewport viewport;
  int interruptible = -1;
  bool selectionDuringDraw = false;
  KXPlane mirror;
  KXInteger clippingCount = -1;
  KXObject* cell = nullptr;
  KXUIImageData* image = nullptr;
  R<KX3DMaterialShader> shader;
};
Recording gRecording;

class KXTestOffscreenPainter : public KXTestNullPainter {
 public:
  int GetQualityLevels() override { return 2; }
  int Init(R<KXUIImageData> const& image) override {
    gRecording.image = image.Get();
    gRecording.parameters = GetRenderingParameters();
    return Log("Init");
  }
  void SetAntiAliasing(AntiAliasing mode) override { (void)Log("SetAntiAliasing " + std::to_string(mode)); }
  RenderMode SetRenderMode(RenderMode mode) override {
    (void)Log("SetRenderMode " + std::to_string(mode));
    return KXTestNullPainter::SetRenderMode(mode);
  }
  void SetShadow(Shadow shadow) override { (void)Log("SetShadow " + std::to_string(shadow)); }
  void SetMirror(KXPlane const& plane) override {
    gRecording.mirror = plane;
    (void)Log("SetMirror");
  }
  void SetClipping(KXTList<KXPlane> const& planes, KXFloat value) override {
    gRecording.clippingCount = planes.count;
    (void)Log("SetClipping " + std::to_string(static_cast<int>(value)));
  }
  int BeginScene() override {
    gRecording.sun = GetSunLight();
    gRecording.background = GetBackground();
    gRecording.viewport = GetViewport();
    gRecording.interruptible = GetInterruptible();
    gRecording.shader = GetMaterialShader();
    return Log("BeginScene");
  }
  int Draw3D(int quality, R<KX3DScene> const&, KXTList<R<KX3DObject>> const& objects, KXFloat,
             R<KXObject> const& cell) override {
    gRecording.cell = cell.Get();
    gRecording.selectionDuringDraw = GetSelectionSet().Get() != nullptr;
    return Log("Draw3D " + std::to_string(quality) + " " + std::to_string(objects.count));
  }
  int EndScene(Effect effect, KXTList<Widget> const& widgets, KX3DViewpoint const&) override {
    return Log("EndScene " + std::to_string(effect) + " " + std::to_string(widgets.count));
  }

 private:
  int Log(std::string const& call) {
    gRecording.calls.push_back(call);
    if (gRecording.failAt.empty() || call.rfind(gRecording.failAt, 0) != 0) return 0;
    KXError::SetNonSystemError("test", __LINE__, "Test.Refused");
    return 1;
  }
};

// Registered under a test name (the factory is how offscreen images get
// their painter), and under two of the known names in the reverse of their
// fixed order.
int const kRegistered[] = {
    KXRegister3DPainter(KXString(u"KX3DPainterTestOffscreen"), []() -> KX3DPainter* { return new KXTestOffscreenPainter; }),
    KXRegister3DPainter(KXString(u"KX3DPainterSoft"), []() -> KX3DPainter* { return new KXTestNullPainter; }),
    KXRegister3DPainter(KXString(u"KX3DPainterOGL"), []() -> KX3DPainter* { return new KXTestNullPainter; }),
};

TEST(KX3DPainterTest, FactoryListsKnownNamesInTheirOrderAndMakesPainters) {
  (void)kRegistered;
  KXTList<KXString> names;
  ASSERT_EQ(KX3DPainterFactoryEnum(names), 0);
  ASSERT_EQ(names.count, 3);
  // The fixed order whatever the registration order; KX3DPainterOGL_NS is
  // not built here and is absent.
  EXPECT_EQ(names[0], KXString(u"KX3DPainterOGL"));
  EXPECT_EQ(names[1], KXString(u"KX3DPainterSoft"));
  EXPECT_EQ(names[2], KXString(u"KX3DPainterTestOffscreen"));
  std::unique_ptr<KX3DPainter> made(KX3DPainterFactory(KXString(u"KX3DPainterSoft")));
  EXPECT_NE(made, nullptr);
  EXPECT_EQ(KX3DPainterFactory(KXString(u"KX3DPainterOGL_NS")), nullptr);
}

// ---- The default painter class.

TEST(KX3DPainterTest, DefaultClassFromTheBenchmarkReport) {
  struct Bench {
    char const* driver;
    char const* available;
    char const* certified;
    char const* quality;  // null: attribute missing
    char const* fps;
  };
  struct Case {
    char const* name;
    std::vector<Bench> benches;
    char16_t const* expected;
  } const cases[] = {
      {"no bench", {}, u"KX3DPainterSoft"},
      {"none certified",
       {{"A", "true", "false", "10", "60"}, {"B", "false", "true", "10", "60"}, {"C", "True", "true", "10", "60"}},
       u"KX3DPainterSoft"},
      {"both fast: quality decides", {{"A", "true", "true", "5", "40"}, {"B", "true", "true", "10", "20"}}, u"B"},
      {"one slow: speed decides", {{"A", "true", "true", "5", "40"}, {"B", "true", "true", "10", "12"}}, u"A"},
      {"15.0 exactly compares by speed", {{"A", "true", "true", "5", "15.0"}, {"B", "true", "true", "10", "14"}},
       u"A"},
      {"15.0 exactly, then faster", {{"A", "true", "true", "10", "15.0"}, {"B", "true", "true", "5", "16"}}, u"B"},
      {"equal values keep the first", {{"A", "true", "true", "5", "30"}, {"B", "true", "true", "5", "30"}}, u"A"},
      {"missing quality reads 0", {{"A", "true", "true", nullptr, "30"}, {"B", "true", "true", "0", "40"}}, u"A"},
      {"missing speed reads 0", {{"A", "true", "true", "5", nullptr}}, u"A"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    KXXmlDom report;
    report.name = KXString(u"HardwareInfo");
    KXXmlDom other;
    other.name = KXString(u"CPU");
    other.attributes.Set(KXString(u"Driver"), KXString(u"X"));
    report.children.Add(other);
    for (Bench const& b : c.benches) {
      KXXmlDom bench;
      bench.name = KXString(u"GPUBench");
      bench.attributes.Set(KXString(u"Driver"), KXTest::FromUtf8(b.driver));
      bench.attributes.Set(KXString(u"Available"), KXTest::FromUtf8(b.available));
      bench.attributes.Set(KXString(u"Certified"), KXTest::FromUtf8(b.certified));
      if (b.quality) bench.attributes.Set(KXString(u"Quality"), KXTest::FromUtf8(b.quality));
      if (b.fps) bench.attributes.Set(KXString(u"DrawFPS"), KXTest::FromUtf8(b.fps));
      report.children.Add(bench);
    }
    EXPECT_EQ(KX3DPainter::GetDefaultClass(report), c.expected);
  }
}

// A hardware report provider whose benchmark lists two certified painters.
class KXTestBenchReport : public KXSystemReport {
 public:
  int GetReport(KXXmlDom&) override { return 0; }
  int GetBenchmark(KXXmlDom& node) override {
    for (auto [driver, quality] : {std::pair{u"KX3DPainterOGL_NS", u"5"}, std::pair{u"KX3DPainterOGL", u"10"}}) {
      KXXmlDom* bench = node.children.Add();
      bench->name = KXString(u"GPUBench");
      bench->attributes.Set(KXString(u"Driver"), KXString(driver));
      bench->attributes.Set(KXString(u"Available"), KXString(u"true"));
      bench->attributes.Set(KXString(u"Certified"), KXString(u"true"));
      bench->attributes.Set(KXString(u"Quality"), KXString(quality));
      bench->attributes.Set(KXString(u"DrawFPS"), KXString(u"40"));
    }
    return 0;
  }
};

TEST(KX3DPainterTest, DefaultClassAsksTheReportingService) {
  // No stored settings and no service to send the report to: the fresh
  // report is used as it is. Only the test's provider reports.
  KXMainThreadUnsafeScope section;
  KXSettingsReadEnable = KXSettingsWriteEnable = 0;
  KXStreamHttp::Mode const mode = KXStreamHttp::GetMode();
  KXStreamHttp::SetMode(KXStreamHttp::Offline);
  KXTDictionary<KXString, KXSystemReportCreate>& providers = GetFactoriesKXSystemReport();
  KXTDictionary<KXString, KXSystemReportCreate> const kept = providers;
  for (KXInteger i = 0; i < providers.GetCount(); ++i) providers.ValueAt(i) = []() -> KXSystemReport* { return nullptr; };
  (void)KXRegisterSystemReport(KXString(u"KXTestBenchReport"), []() -> KXSystemReport* { return new KXTestBenchReport; });
  KXSystemReporting::Get()._ForgetConfiguration();
  EXPECT_EQ(KX3DPainter::GetDefaultClass(), KXString(u"KX3DPainterOGL"));
  providers = kept;
  KXSystemReporting::Get()._ForgetConfiguration();
  KXStreamHttp::SetMode(mode);
  KXSettingsReadEnable = KXSettingsWriteEnable = 1;
}

// ---- The base class.

TEST(KX3DPainterTest, BaseStateDefaultsEventsAndWidgetOrder) {
  KXTestNullPainter painter;
  KX3DPainter::RenderingParameters const defaults;
  EXPECT_EQ(painter.GetRenderingParameters(), defaults);
  EXPECT_FLOAT_EQ(defaults.contrast, 1.2f);
  EXPECT_EQ(painter.GetInterruptible(), 1);
  KX3DViewport const v = painter.GetViewport();
  EXPECT_EQ(std::vector<KXFloat>({v.width, v.height, v.left, v.top, v.right, v.bottom}),
            std::vector<KXFloat>({0, 0, 1, 1, -1, -1}));
  EXPECT_EQ(painter.GetLightningMode(), KX3DPainter::Lit);
  EXPECT_EQ(painter.GetBackground().value, 0u);

  KX3DPainter::QualityLevel level{9, 1};
  EXPECT_EQ(painter.GetQualityLevel(3, level), 0);
  EXPECT_FLOAT_EQ(level.delay, 1.5f);
  EXPECT_EQ(level.background, 0);
  EXPECT_EQ(painter.GetQualityLevels(), 0);
  EXPECT_EQ(painter.Cache3DToRenderTarget(), 1);
  EXPECT_FAILS_WITH(painter.GetAvailability(), "KX3DPainter.NotAvailable");
  int grade = 7;
  KXXmlDom report;
  EXPECT_EQ(painter.GetBenchQuality(grade, report), 0);
  EXPECT_EQ(grade, 0);

  // SetZMode hands back the mode it replaces, so callers can restore it.
  EXPECT_EQ(painter.SetZMode(KX3DPainter::ZNone), KX3DPainter::ZTestWrite);
  EXPECT_EQ(painter.SetZMode(KX3DPainter::ZTest), KX3DPainter::ZNone);

  for (char16_t const* name : {u"TextureLoaded", u"NeedFullDraw", u"NeedCompose"}) {
    KXEvent const event = KXEvent::GetEventByName(KX3DPainter::GetClassType(), KXString(name));
    ASSERT_TRUE(!!event) << KXTest::Utf8(KXString(name));
    EXPECT_EQ(KXString(event.GetName()), KXString(u"KX3DPainter::") + name);
  }
  EXPECT_EQ(painter.GetNeedComposeEvent(), KX3DPainter::NeedCompose);

  struct Order {
    int a, b, expected;
  } const orders[] = {{1, 2, -1}, {2, 1, 1}, {5, 5, 0}, {-3, 0, -1}, {0, -3, 1}, {-2147483647 - 1, 2147483647, -1}};
  for (Order const& o : orders) {
    KX3DPainter::Widget a, b;
    a.order = o.a;
    b.order = o.b;
    EXPECT_EQ(KX3DPainter::Widget::SortCompare(a, b, R<KXObject>()), o.expected) << o.a << " " << o.b;
  }
}

// Draws the model through the drawable form: records what it receives.
class KXTestOnceDrawer : public KXTestNullPainter {
 public:
  using KXTestNullPainter::Draw3DGeometryOnce;
  int Draw3DGeometryOnce(KX3DGeometryVisu const& g, KXTransform3 const* t) override {
    vertices = g.vertices.count;
    if (g.vertices.count) first = g.vertices[0];
    indices.assign(g.indices.begin(), g.indices.end());
    triangles = g.triangleCount;
    fans = g.fanLengths.count;
    uv = g.uv1.count ? g.uv1[0] : KXPoint2(-9, -9);
    transform = t;
    return 7;
  }
  KXInteger vertices = 0, triangles = 0, fans = 0;
  KX3DGeometryVisu::Vertex first;
  std::vector<int> indices;
  KXPoint2 uv;
  KXTransform3 const* transform = nullptr;
};

TEST(KX3DPainterTest, ModelsAreDrawnAsSinglePrecisionMeshes) {
  KX3DGeometryModel model;
  KX3DGeometryModel::Vertex v;
  v.position = KXDPoint3(0.1, 2.5, -3);
  v.normal = KXDVector3(0, 0, 1);
  model.vertices.Add(v);
  model.vertices.Add(v);
  model.vertices.Add(v);
  model.uv1.Add(KXDPoint2(0.25, 0.75));
  for (KXInteger i : {0, 1, 2}) model.indices.Add(i);
  model.triangleCount = 1;
  KXTestOnceDrawer painter;
  KXTransform3 transform;
  EXPECT_EQ(painter.Draw3DGeometryOnce(model, &transform), 7);  // the drawable form's result
  EXPECT_EQ(painter.vertices, 3);
  EXPECT_EQ(painter.first.position.x, 0.1f);
  EXPECT_EQ(painter.first.normal.z, 1.0f);
  EXPECT_EQ(painter.indices, std::vector<int>({0, 1, 2}));
  EXPECT_EQ(painter.triangles, 1);
  EXPECT_EQ(painter.uv.y, 0.75f);
  EXPECT_EQ(painter.transform, &transform);
}

// ---- Light-settings files.

std::string StreamText(KX3DPainter::RenderingParameters const& p) {
  KXStreamBufferMemory out;
  EXPECT_EQ(p.Stream(out), 0);
  return std::string(reinterpret_cast<char const*>(out.GetBuffer()), out.GetSize64());
}

KX3DPainter::RenderingParameters Read(std::string const& text, int* result = nullptr) {
  KX3DPainter::RenderingParameters p;
  KXStreamBufferConst in(reinterpret_cast<unsigned char const*>(text.data()), static_cast<unsigned>(text.size()));
  int const r = p.Unstream(in);
  if (result) *result = r;
  return p;
}

std::vector<KXFloat> Values(KX3DPainter::RenderingParameters const& p) {
  return {p.contrast, p.ambiantH, p.ambiantS, p.ambiantL, p.sunH, p.sunS, p.sunL, p.radiosityI, p.radiosityD,
          p.radiosityA};
}

TEST(KX3DPainterTest, LightFilesAreByteIdenticalUnderAnyLocale) {
  KX3DPainter::RenderingParameters p;
  p.contrast = 1.25f;
  p.ambiantH = 90.5f;
  p.ambiantS = 0.125f;
  p.ambiantL = 1.57778f;
  p.sunH = 116.188f;
  p.sunS = 0;
  p.sunL = 1.33333f;
  p.radiosityI = 2.28261f;
  p.radiosityD = 0.434783f;
  p.radiosityA = -0.811594f;
  std::string const golden = KXTest::ReadFile(kData + "/Golden.KXLights");
  for (char const* locale : {"C", "fr_FR.UTF-8"}) {
    KXTest::ScopedLocale scoped(locale);
    KX_REQUIRE_LOCALE(scoped);
    EXPECT_EQ(StreamText(p), golden) << locale;
    EXPECT_EQ(Values(Read(golden)), Values(p)) << locale;
  }
  // The defaults read back as the defaults.
  KX3DPainter::RenderingParameters const defaults;
  EXPECT_EQ(Values(Read(StreamText(defaults))), Values(defaults));
  KXTest::RunResult probe = KXTest::Probe({"lights-write"});
  ASSERT_EQ(probe.status, 0) << probe.err;
  EXPECT_EQ(probe.out, StreamText(defaults));
}

TEST(KX3DPainterTest, LightFilesReadMissingValuesAsZeroAndRefuseBadXml) {
  // Only "Contrast", under another root name: the rest reads 0.
  EXPECT_EQ(Values(Read("<Other Contrast='2.5'/>")), std::vector<KXFloat>({2.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  int result = 0;
  KX3DPainter::RenderingParameters const kept = Read("<RenderingParameters Contrast='2.5'", &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Values(kept), Values(KX3DPainter::RenderingParameters()));

  // The presets, with RadiosityA absent from the outside one.
  struct Preset {
    char16_t const* name;
    std::vector<KXFloat> values;
  } const presets[] = {
      {u"Lights/Inside.KXLights",
       {1.2f, 90, 0, 1.57778f, 116.188f, 0, 1.33333f, 2.28261f, 0.434783f, 0.811594f}},
      {u"Lights/Outside.KXLights", {1.2f, 90, 0, 1.26667f, 116.188f, 0, 1.42222f, 0.6f, 0.533333f, 0}},
  };
  for (Preset const& preset : presets) {
    KXStreamBufferRsc rsc;
    ASSERT_EQ(rsc.Open(KXString(preset.name)), 0);
    KX3DPainter::RenderingParameters p;
    ASSERT_EQ(p.Unstream(rsc), 0);
    EXPECT_EQ(Values(p), preset.values) << KXTest::Utf8(KXString(preset.name));
  }
}

// ---- Sun and ambient colours.

TEST(KX3DPainterTest, SunLightFollowsTheHeightOfTheSun) {
  KXFloat const grey = 127 / 255.0f;
  // The height at which t = (h + 0.1) * 6 is exactly 1 in single precision.
  KXFloat edge = 1 / 15.0f;
  for (KXFloat h = std::nextafter(edge, 0.0f), i = 0; i < 64; ++i, h = std::nextafter(h, 1.0f))
    if ((h + 0.1f) * 6 == 1.0f) {
      edge = h;
      break;
    }
  ASSERT_EQ((edge + 0.1f) * 6, 1.0f);
  KXFloat const above = std::nextafter(std::nextafter(edge, 1.0f), 1.0f);
  struct Case {
    char const* name;
    KXVector3 direction;
    KXVector3 sun, ambient;
  } const cases[] = {
      {"zenith", {0, 0, -1}, {grey, grey, grey}, {grey, grey, grey}},
      {"horizon", {1, 0, 0}, {0, 0, 0}, {0.3386667f, 0.2777067f, 0.2167467f}},
      // Below the horizon: h = 0, as on it.
      {"below", {0, 0.6f, 0.8f}, {0, 0, 0}, {0.3386667f, 0.2777067f, 0.2167467f}},
      // t = 1 still reddens (weights 0.4 and 0.7); just above it does not.
      {"t = 1", {0, 0, -edge}, {grey * edge, grey * edge * 0.7f, grey * edge * 0.4f}, {grey, grey * 0.7f, grey * 0.4f}},
      {"t > 1", {0, 0, -above}, {grey * above, grey * above, grey * above}, {grey, grey, grey}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    KXTestNullPainter painter;
    painter.SetSunLight(c.direction);
    EXPECT_EQ(painter.GetSunLight().z, c.direction.z);
    KXVector3 const sun = painter.GetSunColor(), ambient = painter.GetAmbientColor();
    EXPECT_NEAR(sun.x, c.sun.x, 2e-6);
    EXPECT_NEAR(sun.y, c.sun.y, 2e-6);
    EXPECT_NEAR(sun.z, c.sun.z, 2e-6);
    EXPECT_NEAR(ambient.x, c.ambient.x, 2e-6);
    EXPECT_NEAR(ambient.y, c.ambient.y, 2e-6);
    EXPECT_NEAR(ambient.z, c.ambient.z, 2e-6);
  }
  // The probe prints the same numbers for outside checks.
  KXTest::RunResult probe = KXTest::Probe({"sun-light", "1", "0", "0"});
  ASSERT_EQ(probe.status, 0) << probe.err;
  EXPECT_EQ(probe.out, "sun 0 0 0\nambient 0.338666677 0.277706683 0.216746673\n");
}

// ---- Recoloured radiosity textures.

// A texture over a PNG of one colour.
R<KX3DTexture> NewTexture(KXUIColor colour) {
  KXUIImageData image;
  EXPECT_EQ(image.Create(8, 8), 0);
  (void)image.Fill(colour);
  auto* bytes = new KXStreamBufferMemory;
  EXPECT_EQ(image.SavePNG(*bytes), 0);
  return R<KX3DTexture>(new KX3DTexture(R<KXStreamCursor>(bytes)));
}

KXUIColor Centre(R<KX3DTexture> const& texture) {
  KXUIImageData image;
  EXPECT_EQ(texture->GetImageData(image), 0);
  return image.GetWidth() ? image.At(4, 4) : KXUIColor(0);
}

TEST(KX3DPainterTest, RadiosityTexturesAreRecolouredOnceUntilTheLightingChanges) {
  KXTestNullPainter painter;
  painter.SetSunLight(KXVector3(0, 0, -1));
  R<KX3DTexture> source = NewTexture(KXUIColor::FromARGB(255, 128, 64, 32));
  R<KX3DTexture> first, second;
  ASSERT_EQ(painter.GetTransformedRadiosity(source, 1, first), 0);
  ASSERT_TRUE(first);
  // Defaults, zenith: sun = ambient = 127/255, A = 1, k = 1.8: each channel
  // is s * 1.8 * c + 0.7 * a - 0.2 * s.
  KXFloat const g = 127 / 255.0f;
  KXUIColor const made = Centre(first);
  EXPECT_NEAR(made.GetRed(), static_cast<int>((g * 1.8f * 128 / 255 + 0.5f * g) * 255), 2);
  EXPECT_NEAR(made.GetGreen(), static_cast<int>((g * 1.8f * 64 / 255 + 0.5f * g) * 255), 2);
  EXPECT_EQ(made.GetAlpha(), 255u);

  // Another intensity, the same source: the cached texture.
  ASSERT_EQ(painter.GetTransformedRadiosity(source, 5, second), 0);
  EXPECT_EQ(second.Get(), first.Get());
  // The same parameters again keep it; the sun alone keeps it too.
  painter.SetRenderingParameters(KX3DPainter::RenderingParameters());
  painter.SetSunLight(KXVector3(0, 0, -0.5f));
  EXPECT_EQ(painter.GetTransformedRadiosityCount(), 1);
  // Changed parameters empty it (the cached texture is gone with it).
  KX3DPainter::RenderingParameters changed;
  changed.radiosityA = 0.5f;
  painter.SetRenderingParameters(changed);
  EXPECT_EQ(painter.GetTransformedRadiosityCount(), 0);
  EXPECT_FALSE(first);
  // A scene change empties it too.
  ASSERT_EQ(painter.GetTransformedRadiosity(source, 1, first), 0);
  EXPECT_EQ(painter.GetTransformedRadiosityCount(), 1);
  KX3DScene scene;
  KX3DEvents::ModifiedScene(R<KX3DScene>(&scene));
  EXPECT_EQ(painter.GetTransformedRadiosityCount(), 0);

  // An empty source gives an empty result; an undecodable one fails and
  // leaves nothing cached.
  EXPECT_EQ(painter.GetTransformedRadiosity(R<KX3DTexture>(), 1, first), 0);
  EXPECT_FALSE(first);
  auto* junk = new KXStreamBufferMemory;
  ASSERT_EQ(junk->WriteUInt(0x12345678), 0);
  R<KX3DTexture> broken(new KX3DTexture(R<KXStreamCursor>(junk)));
  EXPECT_EQ(painter.GetTransformedRadiosity(broken, 1, first), 1);
  EXPECT_FALSE(first);
  EXPECT_EQ(painter.GetTransformedRadiosityCount(), 0);
  delete broken.Get();
  delete source.Get();
}

TEST(KX3DPainterTest, NegativeOffsetsClampEachChannelToZero) {
  // AmbiantL 0: the offsets are -0.2 x the sun colour. A dark pixel and the
  // dark channels of a red one become 0, never wrapping into a neighbour.
  KX3DPainter::RenderingParameters dark;
  dark.ambiantL = 0;
  for (KXFloat a : {1.0f, 0.0f}) {
    SCOPED_TRACE(a);
    dark.radiosityA = a;
    KXTestNullPainter painter;
    painter.SetRenderingParameters(dark);
    painter.SetSunLight(KXVector3(0, 0, -1));
    R<KX3DTexture> black = NewTexture(KXUIColor::FromARGB(255, 0, 0, 0));
    R<KX3DTexture> red = NewTexture(KXUIColor::FromARGB(255, 255, 2, 0));
    R<KX3DTexture> out;
    ASSERT_EQ(painter.GetTransformedRadiosity(black, 1, out), 0);
    KXUIColor const c = Centre(out);
    EXPECT_LE(c.GetRed() + c.GetGreen() + c.GetBlue(), 3u);  // JPEG may stray by one
    ASSERT_EQ(painter.GetTransformedRadiosity(red, 1, out), 0);
    KXUIColor const r = Centre(out);
    KXFloat const s = 127 / 255.0f, k = a > 0 ? 1.8f : 0.6f;
    EXPECT_NEAR(r.GetRed(), static_cast<int>((s * k - 0.2f * s) * 255), 3);
    EXPECT_LE(r.GetGreen(), 3u);
    EXPECT_LE(r.GetBlue(), 3u);
    delete black.Get();
    delete red.Get();
  }
}

// ---- Offscreen images.

struct OffscreenScene {
  OffscreenScene() {
    box.reset(new KX3DGeometry);
    SetBox(*box, KXPoint3(-1, -2, -3), KXPoint3(4, 5, 6));
    root.children.Add(KX3DReference(R<KX3DObject>(box.get())));
    root.ComputeBS();
    scene.SetObject(R<KX3DObject>(&root));
  }
  std::unique_ptr<KX3DGeometry> box;
  KX3DGroup root;
  KX3DScene scene;
};

TEST(KX3DPainterTest, OffscreenImagesCallThePainterInOrder) {
  OffscreenScene s;
  KXUIImageData image;
  ASSERT_EQ(image.Create(40, 30), 0);
  KXTList<KXPlane> planes;
  planes.Add(KXPlane::Create(KXPoint3(0, 0, 0), KXVector3(1, 0, 0)));
  KX3DGroup cell;
  gRecording = Recording();
  ASSERT_EQ(KX3DPainter::CreateImage(R<KX3DScene>(&s.scene), planes, image, KXString(u"KX3DPainterTestOffscreen"), -1,
                                     R<KX3DMaterialShader>(), R<KXObject>(&cell)),
            0);
  EXPECT_EQ(gRecording.calls,
            std::vector<std::string>({"SetAntiAliasing 1", "Init", "SetRenderMode 0", "SetShadow 0", "SetMirror",
                                      "SetClipping 0", "BeginScene", "Draw3D 2 0", "EndScene 0 0"}));
  EXPECT_EQ(gRecording.image, &image);
  // A cell selects the inside preset; it is the cell drawn from.
  EXPECT_FLOAT_EQ(gRecording.parameters.ambiantL, 1.57778f);
  EXPECT_EQ(gRecording.cell, &cell);
  EXPECT_EQ(gRecording.clippingCount, 1);
  EXPECT_EQ(gRecording.background.value, 0xFFFFFFFFu);
  EXPECT_EQ(gRecording.interruptible, 0);
  EXPECT_TRUE(gRecording.selectionDuringDraw);
  KX3DViewport const& v = gRecording.viewport;
  EXPECT_EQ(std::vector<KXFloat>({v.width, v.height, v.left, v.top, v.right, v.bottom}),
            std::vector<KXFloat>({40, 30, 0, 0, 40, 30}));
  // The mirror lies through the scene's lowest corner, facing up.
  EXPECT_FLOAT_EQ(gRecording.mirror.c, 1);
  EXPECT_NEAR(gRecording.mirror.d, 3, 1e-3);
  KXVector3 const sun = KX3DSceneLocation().GetSunLightDirection();
  EXPECT_EQ(gRecording.sun.z, sun.z);

  // Without a cell: the outside preset; a given quality is kept.
  gRecording = Recording();
  ASSERT_EQ(KX3DPainter::CreateImage(R<KX3DScene>(&s.scene), image, KXString(u"KX3DPainterTestOffscreen"), 1,
                                     R<KX3DMaterialShader>(), R<KXObject>()),
            0);
  EXPECT_FLOAT_EQ(gRecording.parameters.ambiantL, 1.26667f);
  EXPECT_EQ(gRecording.parameters.radiosityA, 0);
  EXPECT_EQ(gRecording.calls[7], "Draw3D 1 0");
  EXPECT_EQ(gRecording.cell, nullptr);
}

TEST(KX3DPainterTest, OffscreenImagesStopAtTheFirstFailure) {
  OffscreenScene s;
  KXUIImageData image;
  ASSERT_EQ(image.Create(4, 4), 0);
  (void)image.Fill(KXUIColor(0x12345678u));

  // An empty scene: 0, nothing drawn, the image untouched.
  gRecording = Recording();
  EXPECT_EQ(KX3DPainter::CreateImage(R<KX3DScene>(), image, KXString(u"KX3DPainterTestOffscreen"), -1,
                                     R<KX3DMaterialShader>(), R<KXObject>()),
            0);
  EXPECT_TRUE(gRecording.calls.empty());
  EXPECT_EQ(image.At(3, 3).value, 0x12345678u);

  EXPECT_FAILS_WITH(KX3DPainter::CreateImage(R<KX3DScene>(&s.scene), image, KXString(u"KX3DPainterNone"), -1,
                                             R<KX3DMaterialShader>(), R<KXObject>()),
                    "CreateImage.UnknownPainter");

  struct Case {
    char const* failAt;
    size_t calls;
  } const cases[] = {{"Init", 2}, {"BeginScene", 7}, {"Draw3D", 8}, {"EndScene", 9}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.failAt);
    gRecording = Recording();
    gRecording.failAt = c.failAt;
    EXPECT_FAILS_WITH(KX3DPainter::CreateImage(R<KX3DScene>(&s.scene), image, KXString(u"KX3DPainterTestOffscreen"),
                                               -1, R<KX3DMaterialShader>(), R<KXObject>()),
                      "Test.Refused");
    EXPECT_EQ(gRecording.calls.size(), c.calls);
  }
}

TEST(KX3DPainterTest, TheSelectionOfAnOffscreenImageEndsWithIt) {
  OffscreenScene s;
  KXUIImageData image;
  ASSERT_EQ(image.Create(4, 4), 0);
  KXTestOffscreenPainter painter;
  gRecording = Recording();
  KXTList<KXPlane> none;
  ASSERT_EQ(painter._CreateImage(R<KX3DScene>(&s.scene), none, image, -1, R<KX3DMaterialShader>(), R<KXObject>()), 0);
  EXPECT_TRUE(gRecording.selectionDuringDraw);
  EXPECT_EQ(painter.GetSelectionSet().Get(), nullptr);
}

// ---- Image comparison.

TEST(KX3DPainterTest, ImageComparisonAgreesWithNumpy) {
  KXTest::TempDir dir;
  struct Size {
    int w, h, seed;
  } const sizes[] = {{40, 25, 1}, {50, 20, 2}, {10, 10, 3}, {1, 1, 4}};
  for (Size const& size : sizes) {
    SCOPED_TRACE(size.seed);
    std::string const a = dir.File("a.png"), b = dir.File("b.png");
    KXTest::RunResult theirs = KXTest::Run({"/usr/bin/python3", kData + "/cube_oracle.py", "pair",
                                            std::to_string(size.w), std::to_string(size.h),
                                            std::to_string(size.seed), a, b});
    ASSERT_EQ(theirs.status, 0) << "python3 with numpy and PIL (python3-numpy, python3-pil) is needed: "
                                << theirs.err;
    KXTest::RunResult ours = KXTest::Probe({"image-compare", a, b});
    ASSERT_EQ(ours.status, 0) << ours.err;
    EXPECT_EQ(ours.out, theirs.out);
  }
  KXTest::RunResult made = KXTest::Run({"/usr/bin/python3", kData + "/cube_oracle.py", "make", "100", "50", "5",
                                        dir.File("wide.png")});
  ASSERT_EQ(made.status, 0) << made.err;
  made = KXTest::Run({"/usr/bin/python3", kData + "/cube_oracle.py", "make", "50", "100", "5", dir.File("tall.png")});
  ASSERT_EQ(made.status, 0) << made.err;
  KXTest::RunResult refused = KXTest::Probe({"image-compare", dir.File("wide.png"), dir.File("tall.png")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "ImageCompare.NotSameSize\n");
}

TEST(KX3DPainterTest, ImageComparisonEdgeCases) {
  KXUIImageData a, b;
  KXFloat similarity = -1;
  // Two empty images are alike.
  EXPECT_EQ(KX3DPainterImageCompare(a, b, similarity), 0);
  EXPECT_EQ(similarity, 1);
  ASSERT_EQ(a.Create(2, 1), 0);
  ASSERT_EQ(b.Create(2, 1), 0);
  a.At(0, 0) = KXUIColor(0xFF102030u);
  b.At(0, 0) = KXUIColor(0x00102030u);  // opacity only
  a.At(1, 0) = KXUIColor(0xFF000000u);
  b.At(1, 0) = KXUIColor(0xFF090808u);  // sum 25
  EXPECT_EQ(KX3DPainterImageCompare(a, b, similarity), 0);
  EXPECT_EQ(similarity, 0.5f);
  KXUIImageData c;
  ASSERT_EQ(c.Create(1, 2), 0);
  EXPECT_FAILS_WITH(KX3DPainterImageCompare(a, c, similarity), "ImageCompare.NotSameSize");
  EXPECT_EQ(similarity, 0);
}

}  // namespace
