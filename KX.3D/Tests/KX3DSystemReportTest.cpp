// The graphics section of the system report with painters that stand for
// the real ones: the order of a "GPUBench" element's attributes, a registry
// with the software painter alone, an unavailable painter, a failed
// certification with and without pictures (kept locally, sent only when
// allowed), the description of each painter and the rendering engine.

#include <gtest/gtest.h>

#include <string>

#include "KX3DPainter.h"
#include "KX3DSystemReport.h"
#include "KXError.h"
#include "KXFactories.h"
#include "KXFilePath.h"
#include "KXSettings.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXTestPainter.h"
#include "KXUIImageData.h"
#include "KXXmlDom.h"

namespace {

// What the stand-in painters answer.
struct Script {
  int available = 1;
  int certified = 1;
  int pictures = 0;  // pictures of a failed certification
  int describe = 1;
  float fps = 20;
};
Script gScript;

struct StandIn : KXTestNullPainter {
  int GetAvailability() override {
    if (gScript.available) return 0;
    KXError::SetNonSystemError("test", 0, "StandIn.NotAvailable");
    return 1;
  }
  int GetBenchCertification(KXTDictionary<KXString, R<KXUIImageData>>& differences) override {
    if (gScript.certified) return 0;
    for (int i = 0; i < gScript.pictures; ++i) {
      auto* picture = new KXUIImageData;
      (void)picture->Create(4, 4);
      differences.Set(KXString(i == 0 ? u"Shading" : u"Specular"), R<KXUIImageData>(picture));
    }
    KXError::SetNonSystemError("test", 0, "KX3DPainterEvaluateStatus.ImageDifference");
    return 1;
  }
  int GetBenchFPS(float& fps, KXXmlDom& element) override {
    element.attributes.Set(KXString(u"FirstDrawFPS"), KXString(u"3"));
    fps = gScript.fps;
    return 0;
  }
  int GetBenchQuality(int& grade, KXXmlDom const&) override {
    grade = 5;
    return 0;
  }
  int GetBenchDescription(KXXmlDom& element) override {
    if (!gScript.describe) return 1;
    AddXmlDomChild<int>(element, KXString(u"GL_MAX_LIGHTS"), 8);
    return 0;
  }
};

// The painter registry for one test, restored afterwards.
struct Registry {
  KXTDictionary<KXString, KX3DPainterCreate> saved;
  explicit Registry(std::initializer_list<char16_t const*> names) : saved(GetFactoriesKX3DPainter()) {
    KXTDictionary<KXString, KX3DPainterCreate> now;
    for (char16_t const* name : names) now.Set(KXString(name), []() -> KX3DPainter* { return new StandIn; });
    GetFactoriesKX3DPainter() = now;
    gScript = Script();
  }
  ~Registry() { GetFactoriesKX3DPainter() = saved; }
};

KXXmlDom const* Bench(KXXmlDom const& root, char16_t const* driver) {
  for (KXXmlDom const& child : root.children)
    if (child.name == u"GPUBench" && child.GetAttribute(KXString(u"Driver")) == driver) return &child;
  return nullptr;
}

std::string Keys(KXXmlDom const& element) {
  std::string out;
  for (KXInteger i = 0; i < element.attributes.GetCount(); ++i) out += std::string(KXString::UTF8(element.attributes.KeyAt(i)).Get()) + " ";
  return out;
}

}  // namespace

TEST(KX3DSystemReportTest, BenchElementsInOrderAndTheEngineTheyChoose) {
  Registry registry({u"KX3DPainterOGL", u"KX3DPainterOGL_NS", u"KX3DPainterSoft"});
  KX3DSystemReport report;
  KXXmlDom root;
  root.name = KXString(u"HardwareInfo");
  ASSERT_EQ(report.GetBenchmark(root), 0) << KXTest::ErrorKeys();
  ASSERT_EQ(root.children.GetCount(), 3) << "Display and two GPU painters; the software one is not measured";
  EXPECT_EQ(root.children[0].name, KXString(u"Display"));
  EXPECT_EQ(Keys(root.children[0]), "Width Height ");
  KXXmlDom const* ogl = Bench(root, u"KX3DPainterOGL");
  ASSERT_NE(ogl, nullptr);
  EXPECT_EQ(Keys(*ogl), "Driver Available Certified FirstDrawFPS DrawFPS Quality ");
  EXPECT_EQ(ogl->GetAttribute(KXString(u"DrawFPS")).ToFloat(), 20.f);
  EXPECT_EQ(ogl->GetAttribute(KXString(u"Quality")), KXString(u"5"));
  ASSERT_EQ(report.GetUploadData(root), 0);
  EXPECT_EQ(root.children[root.children.GetCount() - 1].name, KXString(u"RenderingEngine"));
  EXPECT_EQ(root.children[root.children.GetCount() - 1].text, KXString(u"KX3DPainterOGL")) << "the first of equals";
}

TEST(KX3DSystemReportTest, TheSoftwarePainterAloneGivesTheDisplayOnly) {
  Registry registry({u"KX3DPainterSoft"});
  KX3DSystemReport report;
  KXXmlDom root;
  ASSERT_EQ(report.GetBenchmark(root), 0);
  ASSERT_EQ(root.children.GetCount(), 1);
  EXPECT_EQ(root.children[0].name, KXString(u"Display"));
  EXPECT_EQ(KX3DPainter::GetDefaultClass(root), KXString(u"KX3DPainterSoft"));
}

TEST(KX3DSystemReportTest, AnUnavailablePainterIsMarkedAndSkipped) {
  Registry registry({u"KX3DPainterOGL"});
  gScript.available = 0;
  KX3DSystemReport report;
  KXXmlDom root;
  ASSERT_EQ(report.GetBenchmark(root), 0);
  KXXmlDom const* ogl = Bench(root, u"KX3DPainterOGL");
  ASSERT_NE(ogl, nullptr);
  EXPECT_EQ(Keys(*ogl), "Driver Available ");
  EXPECT_EQ(ogl->GetAttribute(KXString(u"Available")), KXString(u"false"));
  ASSERT_EQ(ogl->children.GetCount(), 1);
  EXPECT_EQ(ogl->children[0].GetAttribute(KXString(u"When")), KXString(u"Availability"));
  EXPECT_EQ(KX3DPainter::GetDefaultClass(root), KXString(u"KX3DPainterSoft"));
}

TEST(KX3DSystemReportTest, AFailedCertificationGoesOnAndKeepsItsPicturesLocally) {
  KXTest::TempDir home;
  KXTest::ScopedEnv data("XDG_DATA_HOME", home.Path().c_str());
  for (int pictures : {0, 2}) {
    Registry registry({u"KX3DPainterOGL_NS"});
    gScript.certified = 0;
    gScript.pictures = pictures;
    KX3DSystemReport report;
    KXXmlDom root;
    ASSERT_EQ(report.GetBenchmark(root), 0) << KXTest::ErrorKeys();
    KXXmlDom const* ns = Bench(root, u"KX3DPainterOGL_NS");
    ASSERT_NE(ns, nullptr);
    EXPECT_EQ(ns->GetAttribute(KXString(u"Certified")), KXString(u"false"));
    EXPECT_EQ(ns->GetAttribute(KXString(u"DrawFPS")).ToFloat(), 20.f) << "the speed test still runs";
    ASSERT_EQ(ns->children.GetCount(), 1);
    EXPECT_EQ(ns->children[0].GetAttribute(KXString(u"When")), KXString(u"Certification"));
    EXPECT_EQ(ns->children[0].GetAttribute(KXString(u"Attachments")).Length(), 36) << "a key's text";
    KXFilePath const folder = KXFilePath::GetLocalApplicationData(KXString(u"Kexvaldrion"));
    EXPECT_EQ((folder + KXString(u"KX3DPainterOGL_NS_Shading.png")).IsFile() != 0, pictures > 0);
    EXPECT_EQ((folder + KXString(u"KX3DPainterOGL_NS_Specular.png")).IsFile() != 0, pictures > 0);
    EXPECT_EQ(KX3DPainter::GetDefaultClass(root), KXString(u"KX3DPainterSoft"));
  }
}

TEST(KX3DSystemReportTest, PicturesAreSentOnlyWhenAllowedOverHttps) {
  KXSettings* settings = KXSettings::GetSettings(KXString(u"KX3DSystemReport"), KXString(u"V1"));
  ASSERT_NE(settings, nullptr);
  KXString const key(u"UploadCalibrationImages");
  struct Case {
    char16_t const* setting;  // null: absent
    char16_t const* address;
    bool allowed;
  } const cases[] = {
      {nullptr, u"https://errors.example", false},
      {u"0", u"https://errors.example", false},
      {u"1", u"http://127.0.0.1:8080", false},
      {u"1", u"https://errors.example", true},
  };
  for (Case const& c : cases) {
    if (c.setting) {
      settings->strings.Set(key, KXString(c.setting));
    } else {
      settings->strings.Remove(key);
    }
    EXPECT_EQ(KX3DSystemReport::_UploadAllowed(KXString(c.address)), c.allowed);
  }
  settings->strings.Remove(key);
}

TEST(KX3DSystemReportTest, EveryPainterIsDescribedUnlessItsDescriptionFails) {
  Registry registry({u"KX3DPainterOGL", u"KX3DPainterSoft"});
  KX3DSystemReport report;
  KXXmlDom root;
  ASSERT_EQ(report.GetReport(root), 0);
  ASSERT_EQ(root.children.GetCount(), 2);
  EXPECT_EQ(Keys(root.children[0]), "Driver version ");
  EXPECT_EQ(root.children[0].GetAttribute(KXString(u"version")), KXString(u"4"));
  EXPECT_EQ(root.children[0].children.GetCount(), 1);
  gScript.describe = 0;
  KXXmlDom none;
  ASSERT_EQ(report.GetReport(none), 0);
  EXPECT_EQ(none.children.GetCount(), 0);
}

// The graphics provider comes first in the registry of report providers.
TEST(KX3DSystemReportTest, RegisteredFirstAmongTheProviders) {
  KXTList<KXString> names;
  ASSERT_EQ(KXSystemReportFactoryEnum(names), 0);
  ASSERT_EQ(names.count, 3);
  EXPECT_EQ(names[0], KXString(u"KX3DSystemReport"));
  EXPECT_EQ(names[1], KXString(u"KXSystemReportSysctl"));
  EXPECT_EQ(names[2], KXString(u"KXSystemReportCPUBench"));
  KXObjectDeleteHandler<KXSystemReport> provider(KXSystemReportFactory(KXString(u"KX3DSystemReport")));
  ASSERT_NE(provider.Get(), nullptr);
  EXPECT_EQ(provider->GetType().GetName(), KXString(u"KX3DSystemReport"));
}
