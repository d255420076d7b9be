#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "KXError.h"
#include "KXFactories.h"
#include "KXHttpTestServers.h"
#include "KXMainThreadSection.h"
#include "KXProcessConfig.h"
#include "KXSettings.h"
#include "KXStreamHttp.h"
#include "KXSystemReport.h"
#include "KXTestKit.h"
#include "KXTestText.h"

namespace {

using KXTest::Utf8;

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

std::string CpuInfoLine(std::string const& key) {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, key.size(), key) != 0) continue;
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    return value.empty() ? value : value.substr(value[0] == ' ' ? 1 : 0);
  }
  return std::string();
}

KXXmlDom const* Child(KXXmlDom const& node, char16_t const* name) { return node.GetChild(KXString(name)); }

// A provider whose configuration value the tests change, and which can be
// told to fail.
int gTestValue = 1;
int gTestFails = 0;
int gBenchmarks = 0;
class TestReport : public KXSystemReport {
 public:
  int GetReport(KXXmlDom& node) override {
    if (gTestFails) {
      KXError::SetNonSystemError("KX.System.OS/Tests/KXSystemReportTest", __LINE__, "GetReport.TestFailure");
      return 1;
    }
    node.SetChildAttr(KXString(u"TestValue"), KXString::Format(gTestValue));
    return 0;
  }
  int GetBenchmark(KXXmlDom& node) override {
    ++gBenchmarks;
    node.SetChildAttr(KXString(u"TestBench"), KXString(u"http://user:secret@example.org/x"));
    return 0;
  }
};
KXSystemReport* CreateTest() { return new TestReport(); }
int const gRegistered = KXRegisterSystemReport(KXString(u"TestReport"), &CreateTest);

}  // namespace

// The report's values are those the system's own tools give.
TEST(KXSystemReportTest, ValuesMatchTheSystemTools) {
  KXMainThreadUnsafeScope section;
  KXXmlDom node;
  ASSERT_EQ(KXSystemReportSysctl().GetReport(node), 0);
  KXXmlDom const* os = Child(node, u"OS");
  ASSERT_NE(os, nullptr);
  EXPECT_EQ(Utf8(os->GetAttribute(KXString(u"Name"))), Trim(KXTest::Run({"uname", "-s"}).out));
  EXPECT_EQ(Utf8(os->GetAttribute(KXString(u"Version"))), Trim(KXTest::Run({"uname", "-r"}).out));
  EXPECT_EQ(Utf8(os->GetAttribute(KXString(u"BuildNumber"))), Trim(KXTest::Run({"uname", "-v"}).out));
  EXPECT_EQ(Utf8(os->GetAttribute(KXString(u"Computer"))), Trim(KXTest::Run({"uname", "-n"}).out));
  char const* user = std::getenv("USER");
  EXPECT_EQ(Utf8(os->GetAttribute(KXString(u"User"))), user ? user : "");

  KXXmlDom const* cpu = Child(node, u"CPU");
  ASSERT_NE(cpu, nullptr);
  EXPECT_EQ(Utf8(cpu->GetAttribute(KXString(u"Name"))), CpuInfoLine("model name"));
  EXPECT_EQ(Utf8(cpu->GetAttribute(KXString(u"Vendor"))), CpuInfoLine("vendor_id"));

  std::string memTotal = Trim(KXTest::Run({"sh", "-c", "awk '/^MemTotal:/ {print int($2 / 1024)}' /proc/meminfo"}).out);
  KXXmlDom const* memory = Child(node, u"Memory");
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(Utf8(memory->GetAttribute(KXString(u"Physical"))), memTotal);

  KXXmlDom count;
  ASSERT_EQ(KXSystemReportCPUBench().GetReport(count), 0);
  EXPECT_EQ(Utf8(count.GetChildPathAttr(KXString(u"CPU/Count"))), Trim(KXTest::Run({"nproc"}).out));

  // Keys Linux has no value for read 0 or null.
  EXPECT_EQ(KXSystemReportSysctl::GetInteger("hw.nothing"), 0);
  EXPECT_TRUE(KXSystemReportSysctl::GetString("kern.nothing").IsEmpty());
}

TEST(KXSystemReportTest, BenchmarksGiveScoresInTheirOrder) {
  KXMainThreadUnsafeScope section;
  KXXmlDom node;
  ASSERT_EQ(KXSystemReportCPUBench().GetBenchmark(node), 0);
  KXXmlDom const* bench = Child(node, u"Bench");
  ASSERT_NE(bench, nullptr);
  ASSERT_EQ(bench->children.count, 5);
  char16_t const* names[] = {u"Integer", u"Float", u"Memory", u"Memory", u"MFLOPS"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(bench->children[i].name, names[i]) << i;
    EXPECT_GT(bench->children[i].text.ToDouble(), 0.0) << i;
  }
  EXPECT_EQ(bench->children[2].GetAttribute(KXString(u"size")), u"1");
  EXPECT_EQ(bench->children[3].GetAttribute(KXString(u"size")), u"32");
}

TEST(KXSystemReportTest, CredentialsNeverReachTheReport) {
  struct Case {
    char16_t const* in;
    char16_t const* out;
  } const cases[] = {
      {u"http://user:pw@host/path", u"http://host/path"},
      {u"see https://a@b.example:8080/x?y=1 and ftp://c:d@e", u"see https://b.example:8080/x?y=1 and ftp://e"},
      {u"mail me at a@b.org", u"mail me at a@b.org"},
      {u"http://host/p@th", u"http://host/p@th"},
  };
  for (Case const& c : cases) {
    KXXmlDom node;
    node.text = c.in;
    node.attributes.Set(KXString(u"A"), KXString(c.in));
    node.children.Add()->text = c.in;
    KXSystemReportRemoveCredentials(node);
    EXPECT_EQ(node.text, c.out) << Utf8(node.text);
    EXPECT_EQ(node.attributes.Get(KXString(u"A")), c.out);
    EXPECT_EQ(node.children[0].text, c.out);
  }
}

// The upload happens once per configuration, only a report the service took
// is kept, and a failing provider leaves its error in its place.
class KXSystemReportingTest : public testing::Test {
 protected:
  void SetUp() override {
    KXSettings::_UnloadAll();
    KXSettingsReadEnable = KXSettingsWriteEnable = 0;
    ASSERT_TRUE(_server.Start({"/usr/bin/python3", std::string(KX_TEST_DATA) + "/kx_update_server.py", _dir.Path()},
                              true));
    KXProcessConfig::_SetServerURL(KXString::ConvertCP(("http://127.0.0.1:" + std::to_string(_server.port)).c_str(),
                                                       KXCP_UTF8));
    KXStreamHttp::SetMode(KXStreamHttp::Online);
    KXSystemReporting::Get()._ForgetConfiguration();
    gTestValue = 1;
    gTestFails = 0;
    gBenchmarks = 0;
  }
  void TearDown() override {
    KXSettings::_UnloadAll();
    KXSettingsReadEnable = KXSettingsWriteEnable = 1;
    KXProcessConfig::_ForgetAddresses();
    KXSystemReporting::Get()._ForgetConfiguration();
  }
  int Uploads() {
    std::string log = KXTest::ReadFile(_dir.File("uploads.log"));
    int n = 0;
    for (char c : log) n += c == '\n';
    return n;
  }
  KXTest::TempDir _dir;
  KXHttpTest::Process _server;
  KXMainThreadUnsafeScope _section;
};

TEST_F(KXSystemReportingTest, UploadsOncePerConfiguration) {
  KXXmlDom report;
  KXCryptoSHA256 first, second;
  ASSERT_EQ(KXSystemReporting::Get().GetFromSettings(report, first), 0);
  EXPECT_EQ(Uploads(), 1);
  EXPECT_EQ(gBenchmarks, 1);
  EXPECT_EQ(report.name, u"HardwareInfo");
  EXPECT_EQ(report.GetAttribute(KXString(u"Version")), u"8");
  EXPECT_EQ(report.GetChildAttr(KXString(u"TestValue")), u"1");
  EXPECT_EQ(report.GetChildAttr(KXString(u"TestBench")), u"http://example.org/x");

  ASSERT_EQ(KXSystemReporting::Get().GetFromSettings(report, second), 0);
  EXPECT_EQ(Uploads(), 1);
  EXPECT_EQ(gBenchmarks, 1);
  EXPECT_EQ(first.ToString(), second.ToString());
  EXPECT_EQ(report.GetChildAttr(KXString(u"TestBench")), u"http://example.org/x");

  // A changed configuration is measured and sent again.
  gTestValue = 2;
  KXSystemReporting::Get()._ForgetConfiguration();
  ASSERT_EQ(KXSystemReporting::Get().GetFromSettings(report, second), 0);
  EXPECT_EQ(Uploads(), 2);
  EXPECT_EQ(gBenchmarks, 2);
  EXPECT_NE(first.ToString(), second.ToString());
  EXPECT_EQ(report.GetChildAttr(KXString(u"TestValue")), u"2");
}

TEST_F(KXSystemReportingTest, ARefusedUploadIsNotKeptAndIsSentAgain) {
  KXTest::WriteFile(_dir.File("refuse"), "");
  KXXmlDom report;
  KXCryptoSHA256 hash;
  ASSERT_EQ(KXSystemReporting::Get().GetFromSettings(report, hash), 0);
  EXPECT_EQ(report.GetChildAttr(KXString(u"TestValue")), u"1");
  KXSettings* settings = KXSettings::GetSettings(KXString(u"KXSystemReporting"), KXString(u"V1"));
  EXPECT_FALSE(settings->strings.Contains(KXString(u"ConfigurationHash")));
  EXPECT_FALSE(settings->xml.Contains(KXString(u"SystemReport")));

  unlink(_dir.File("refuse").c_str());
  ASSERT_EQ(KXSystemReporting::Get().GetFromSettings(report, hash), 0);
  EXPECT_EQ(Uploads(), 1);
  EXPECT_EQ(settings->strings.Get(KXString(u"ConfigurationHash")), hash.ToString());
}

TEST_F(KXSystemReportingTest, AFailingProviderLeavesItsErrorAndUnknownNamesAreSkipped) {
  gTestFails = 1;
  KXXmlDom node;
  ASSERT_EQ(KXSystemReporting::Get().GetConfiguration(node), 0);
  int errors = 0;
  for (KXXmlDom const& child : node.children) {
    if (child.name == u"KXError") {
      ++errors;
      EXPECT_EQ(child.GetAttribute(KXString(u"Report")), u"TestReport");
      ASSERT_EQ(child.children.count, 1);
      EXPECT_EQ(child.children[0].GetAttribute(KXString(u"ID")), u"GetReport.TestFailure");
    }
  }
  // The graphics provider is not part of this program: it is skipped
  // without an error of its own.
  EXPECT_EQ(errors, 1);
  EXPECT_NE(Child(node, u"OS"), nullptr);
  EXPECT_EQ(KXError::GetLastError().GetCount(), 0);
}
