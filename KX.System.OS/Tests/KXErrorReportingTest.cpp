// Error reports: the report's elements and their order, no credentials in a
// report, a child's report for its parent, the upload of report files only
// (good ones sent and deleted, the rest kept), the provider of UploadReport,
// the log analysis, and crash reports completed from a pending file.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "KXCryptoSHA256.h"
#include "KXError.h"
#include "KXErrorReporting.h"
#include "KXFilePath.h"
#include "KXHttpClient.h"
#include "KXHttpTestServers.h"
#include "KXKey.h"
#include "KXMainThreadSection.h"
#include "KXProcess.h"
#include "KXProcessConfig.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamFile.h"
#include "KXStreamHttp.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXTestText.h"
#include "KXXmlDom.h"
#include "KXXmlParser.h"

namespace {

using KXTest::FromUtf8;

using KXTest::Utf8;

void AddLeakyElement(KXXmlDom& root) {
  KXXmlDom* child = root.children.Add();
  child->name = u"Provided";
  child->text = u"fetched https://bob:hunter2@files.example/a/b?token=abc&x=1 then ftp://h.example/ok";
  child->attributes.Set(KXString(u"from"), KXString(u"http://carol:pw@h.example:8080?q=1"));
}

class KXErrorReportingTest : public ::testing::Test {
 protected:
  KXMainThreadUnsafeScope section;
  KXTest::TempDir dir;
  std::optional<KXTest::ScopedEnv> dataHome;

  void SetUp() override {
    dataHome.emplace("XDG_DATA_HOME", dir.File("data").c_str());
    unsetenv("KXProcessID");
  }
  void TearDown() override { dataHome.reset(); }

  std::string Folder() const { return dir.File("data") + "/Kexvaldrion/ErrorReports"; }
  std::vector<std::string> Files() const {
    KXTList<KXFilePath> list;
    std::vector<std::string> names;
    if (KXFilePath(FromUtf8(Folder())).GetFiles(list, KXString(u"*"))) return names;
    for (KXFilePath const& f : list) names.push_back(Utf8(f.basename()));
    std::sort(names.begin(), names.end());
    return names;
  }
  static KXXmlDom Parse(std::string const& path) {
    KXXmlDom dom;
    KXStreamFile in;
    EXPECT_EQ(in.OpenRead(FromUtf8(path)), 0);
    EXPECT_EQ(KXXmlParser::Parse(in, dom), 0);
    return dom;
  }
};

TEST_F(KXErrorReportingTest, AReportDescribesTheProgramWithoutCredentials) {
  KXErrorReporting* reporting = KXErrorReporting::Get();
  KXInteger providers = reporting->providers.count;
  reporting->AddProvider(&AddLeakyElement);
  KXStreamHttp::SetAuthentication(KXString(u"https://dave:secret@cdn.example/files?sig=9"), KXString(u"dave"),
                                  KXString(u"secret"));
  reporting->DumpException(KXString(u"Exception"));
  reporting->DumpException(KXString(u"Exception"));
  reporting->providers.Remove(reporting->providers.count - 1);
  ASSERT_EQ(reporting->providers.count, providers);

  std::vector<std::string> files = Files();
  ASSERT_EQ(files.size(), 2u);  // two reports of the same second, two names
  for (std::string const& f : files) EXPECT_EQ(f.size(), 36 + std::string(".Exception.xml").size()) << f;
  std::string text = KXTest::ReadFile(Folder() + "/" + files[0]);
  EXPECT_EQ(text.find('\n'), text.find("?>") + 2);  // the declaration, then one line
  for (char const* secret : {"hunter2", "bob", "token", "carol", "pw@", "q=1", "dave", "secret", "sig="})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;

  KXXmlDom report = Parse(Folder() + "/" + files[0]);
  EXPECT_EQ(report.name, KXString(u"Dump"));
  EXPECT_EQ(report.GetAttribute(KXString(u"ID")), KXString(u"Exception"));
  std::vector<std::string> order;
  for (KXXmlDom const& child : report.children) order.push_back(Utf8(child.name));
  std::vector<std::string> expected{"Time",          "Executable",       "ExecutableSignature", "Version",
                                    "Workspace"};
  // The event log's ring comes in as a provider once anything was logged.
  for (std::string const& name : order)
    if (name == "event-log") expected.push_back(name);
  for (char const* name : {"Provided", "kexvaldrion-user", "deployment-id", "hostname", "mem-virtual-size",
                           "mem-resident-size", "cpu-time", "elapsed-time"})
    expected.push_back(name);
  EXPECT_EQ(order, expected);
  EXPECT_EQ(report.GetChildAttr(KXString(u"Provided")),
            KXString(u"fetched https://files.example/a/b then ftp://h.example/ok"));
  EXPECT_EQ(report.GetChild(KXString(u"Provided"))->GetAttribute(KXString(u"from")),
            KXString(u"http://h.example:8080"));
  EXPECT_NE(Utf8(report.GetChildAttr(KXString(u"kexvaldrion-user"))).find("https://cdn.example/files"),
            std::string::npos);

  std::string executable = KXTest::ReadFile(Utf8(KXFilePath::GetExecutable()));
  ASSERT_FALSE(executable.empty());
  EXPECT_EQ(report.GetChildAttr(KXString(u"ExecutableSignature")),
            KXCryptoSHA256::HashKX(executable.data(), executable.size()).ToString());
  EXPECT_EQ(report.GetChildAttr(KXString(u"Executable")), KXFilePath::GetExecutable().basename());
  EXPECT_GT(report.GetChildAttr(KXString(u"mem-resident-size")).ToInt(), 0);
}

TEST_F(KXErrorReportingTest, CredentialsAreCutFromEveryUrl) {
  struct Case {
    char16_t const* in;
    char16_t const* out;
  } const cases[] = {
      {u"no address here", u"no address here"},
      {u"http://u:p@h/x", u"http://h/x"},
      {u"https://h/p?user=me&pass=x#frag and more", u"https://h/p and more"},
      {u"'kxcm://a@b/c?d'", u"'kxcm://b/c'"},
      {u"x://@", u"x://"},
      {u"://lonely?q", u"://lonely?q"},
      {u"a http://h?q=1 b http://u@h2/ c", u"a http://h b http://h2/ c"},
  };
  for (Case const& c : cases) EXPECT_EQ(KXErrorReporting::RemoveCredentials(KXString(c.in)), KXString(c.out));
}

TEST_F(KXErrorReportingTest, AChildsReportIsKeptApartFromTheFileItsParentReads) {
  KXString id = KXKey::Create().ToString();
  setenv("KXProcessID", Utf8(id).c_str(), 1);
  KXErrorReporting::Get()->DumpException(KXString(u"Exception"));
  unsetenv("KXProcessID");
  KXFilePath file;
  ASSERT_EQ(KXProcess::GetErrorFile(id, file), 0);
  EXPECT_FALSE(file.IsFile()) << "the parent would read the report as the child's error list";
  std::vector<std::string> files = Files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(Parse(Folder() + "/" + files[0]).name, KXString(u"Dump"));
}

TEST_F(KXErrorReportingTest, OnlyReportFilesAreUploadedAndOnlyAcceptedOnesDeleted) {
  KXHttpTest::PythonServer python;
  ASSERT_TRUE(python.Start());
  KXErrorReporting* reporting = KXErrorReporting::Get();
  reporting->DumpException(KXString(u"Exception"));
  std::vector<std::string> good = Files();
  ASSERT_EQ(good.size(), 1u);
  std::string bad = Utf8(KXKey::Create().ToString()) + ".Exception.xml";
  KXTest::WriteFile(Folder() + "/" + bad, "<Dump><unclosed></Dump>");
  KXTest::WriteFile(Folder() + "/notes.xml", "<?xml version='1.0'?><Private>do not send</Private>");
  KXTest::WriteFile(dir.File("outside.xml"), "<?xml version='1.0'?><Outside>not a report</Outside>");
  std::string link = Utf8(KXKey::Create().ToString()) + ".Exception.xml";
  ASSERT_EQ(symlink(dir.File("outside.xml").c_str(), (Folder() + "/" + link).c_str()), 0);

  // A server that refuses keeps everything.
  KXProcessConfig::_SetErrorServerURL(FromUtf8(python.Url("/refused")));
  EXPECT_EQ(reporting->Upload(), 0);
  EXPECT_EQ(Files().size(), 4u);

  KXProcessConfig::_SetErrorServerURL(FromUtf8(python.Url("")));
  EXPECT_EQ(reporting->Upload(), 0);
  std::vector<std::string> left = Files();
  std::vector<std::string> expected{bad, link, "notes.xml"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);

  KXStreamBufferMemory bytes;
  ASSERT_EQ(KXHttpClient::GetURL(FromUtf8(python.Url("/log")), bytes, nullptr), 0);
  std::string log(reinterpret_cast<char const*>(bytes.GetBuffer()), static_cast<size_t>(bytes.GetSize64()));
  size_t first = log.find("\"/ErrorReport\"");
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("\"/ErrorReport\"", first + 1), std::string::npos) << log;
  EXPECT_EQ(log.find("Private"), std::string::npos);
  EXPECT_EQ(log.find("Outside"), std::string::npos);
  KXProcessConfig::_ForgetAddresses();
}

TEST_F(KXErrorReportingTest, UploadReportCarriesTheDocumentAndRestoresTheProviders) {
  KXHttpTest::PythonServer python;
  ASSERT_TRUE(python.Start());
  KXProcessConfig::_SetErrorServerURL(FromUtf8(python.Url("")));
  KXInteger providers = KXErrorReporting::Get()->providers.count;
  KXXmlDom document;
  document.name = u"KitchenShape";
  document.text = u"the caller's own";
  KXErrorReporting::UploadReport(document);
  EXPECT_EQ(KXErrorReporting::Get()->providers.count, providers);
  EXPECT_TRUE(Files().empty());
  KXStreamBufferMemory bytes;
  ASSERT_EQ(KXHttpClient::GetURL(FromUtf8(python.Url("/log")), bytes, nullptr), 0);
  std::string log(reinterpret_cast<char const*>(bytes.GetBuffer()), static_cast<size_t>(bytes.GetSize64()));
  EXPECT_NE(log.find("KitchenShape"), std::string::npos) << log;
  KXProcessConfig::_ForgetAddresses();
}

TEST_F(KXErrorReportingTest, TheLogAnalysisWritesTheTreeBackOnOneLine) {
  KXTest::WriteFile(dir.File("log.xml"),
                    "<?xml version='1.0'?><Events><event level='error'>e</event>"
                    "<CallStack><Call><Module>lib</Module><Address>1f</Address><Symbol>[Unknown]</Symbol></Call>"
                    "</CallStack></Events>");
  ASSERT_EQ(KXErrorReporting::AnalyzeLog(FromUtf8(dir.File("log.xml")), FromUtf8(dir.File("out.xml"))), 0);
  EXPECT_EQ(KXTest::ReadFile(dir.File("out.xml")),
            "<?xml version='1.0' encoding='UTF-8'?>\n<Events><event level='error'>e</event><CallStack><Call>"
            "<Module>lib</Module><Address>1f</Address><Symbol>[Unknown]</Symbol></Call></CallStack></Events>");
  EXPECT_FAILS_WITH(KXErrorReporting::AnalyzeLog(FromUtf8(dir.File("absent.xml")), FromUtf8(dir.File("out2.xml"))), "OpenRead.open");
  KXTest::WriteFile(dir.File("broken.xml"), "<Events>");
  EXPECT_EQ(KXErrorReporting::AnalyzeLog(FromUtf8(dir.File("broken.xml")), FromUtf8(dir.File("out3.xml"))), 1);
}

TEST_F(KXErrorReportingTest, APendingCrashFileBecomesAFullReport) {
  (void)KXErrorReporting::GetReportFolder();
  std::string key = Utf8(KXKey::Create().ToString());
  KXTest::WriteFile(Folder() + "/" + key + ".Exception.pending",
                    "KXCrash\nsignal 7\ntime 0123456789abcdef\nstack\n"
                    "/opt/app/homedesigner(_Z4Workv+0x1a)[0x55d0c0ffee00]\n"
                    "/lib/libc.so.6(+0x3c050)[0x7f0000001000]\n");
  EXPECT_EQ(KXErrorReporting::Get()->CompletePendingReports(), 1);
  std::vector<std::string> files = Files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0], key + ".Exception.xml");
  KXXmlDom report = Parse(Folder() + "/" + files[0]);
  EXPECT_EQ(report.GetAttribute(KXString(u"ID")), KXString(u"Exception"));
  EXPECT_EQ(report.GetChildAttr(KXString(u"Time")), KXString(u"0123456789abcdef"));
  KXXmlDom const* crash = report.GetChild(KXString(u"Crash"));
  ASSERT_NE(crash, nullptr);
  EXPECT_EQ(crash->GetChildAttr(KXString(u"Signal")), KXString(u"7"));
  KXXmlDom const* stack = crash->GetChild(KXString(u"CallStack"));
  ASSERT_NE(stack, nullptr);
  ASSERT_EQ(stack->children.count, 2);
  EXPECT_EQ(stack->children[0].GetChildAttr(KXString(u"Module")), KXString(u"/opt/app/homedesigner"));
  EXPECT_EQ(stack->children[0].GetChildAttr(KXString(u"Address")), KXString(u"55d0c0ffee00"));
  EXPECT_EQ(stack->children[0].GetChildAttr(KXString(u"Symbol")), KXString(u"_Z4Workv"));
  EXPECT_EQ(stack->children[1].GetChildAttr(KXString(u"Symbol")), KXString(u"[Unknown]"));
  EXPECT_EQ(KXErrorReporting::Get()->CompletePendingReports(), 0);
}

}  // namespace
