// The bootstrap document: the newest of the built-in and local copies is in
// use, downloads that come in time replace it and are stored, slow ones are
// only stored, and a running test case keeps to the built-in copy.

#include "KXBootstrap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "KXHttpTestServers.h"
#include "KXMainThreadSection.h"
#include "KXTestCase.h"
#include "KXThread.h"
#include "KXXmlDom.h"
#include "KXTestText.h"

namespace {

using KXTest::Utf8;

class KXBootstrapTest : public testing::Test {
 protected:
  void SetUp() override {
    dataHome.emplace("XDG_DATA_HOME", dir.Path().c_str());
    KXTest::Run({"mkdir", "-p", dir.File("Kexvaldrion")});
  }
  void TearDown() override {
    while (bootstrap.IsRunning()) KXThread::Sleep(50);
    dataHome.reset();
  }
  void WriteLocal(std::string const& body) {
    KXTest::WriteFile(dir.File("Kexvaldrion/Bootstrap.xml"), "<?xml version='1.0'?>" + body);
  }
  std::string Local() { return KXTest::ReadFile(dir.File("Kexvaldrion/Bootstrap.xml")); }
  int Serial() { return KXBootstrap::GetSerial(bootstrap.GetDocument()); }

  // The test is program code like the bootstrap's threads: it holds the
  // main-thread section, which its waits give up.
  KXMainThreadUnsafeScope section;
  KXTest::TempDir dir;
  std::optional<KXTest::ScopedEnv> dataHome;
  KXBootstrap bootstrap;
};

TEST_F(KXBootstrapTest, NewerLocalCopyIsUsed) {
  WriteLocal("<Bootstrap serial='7'><appserver>http://a.example</appserver></Bootstrap>");
  ASSERT_EQ(bootstrap.Wait(), 0);
  EXPECT_EQ(Serial(), 7);
  EXPECT_EQ(Utf8(bootstrap.GetDocument().GetChildAttr(KXString(u"appserver"))), "http://a.example");
}

TEST_F(KXBootstrapTest, OlderOrUnnumberedLocalCopyIsIgnored) {
  WriteLocal("<Bootstrap><appserver>http://old.example</appserver></Bootstrap>");
  ASSERT_EQ(bootstrap.Wait(), 0);
  EXPECT_EQ(Serial(), 1);  // the built-in copy
  EXPECT_TRUE(bootstrap.GetDocument().GetChildAttr(KXString(u"appserver")).IsEmpty());

  KXXmlDom same;
  same.name = u"Bootstrap";
  same.attributes.Set(KXString(u"serial"), KXString(u"-3"));
  EXPECT_EQ(bootstrap.AddBootstrap(same, 1), 0);
  EXPECT_EQ(Serial(), 1);
  EXPECT_NE(Local().find("old.example"), std::string::npos);  // not replaced
}

TEST_F(KXBootstrapTest, TimelyDownloadIsUsedAndStored) {
  KXHttpTest::PythonServer python;
  ASSERT_TRUE(python.Start());
  WriteLocal("<Bootstrap serial='2'><bootstrap>" + python.Url("/bootstrap/3") + "</bootstrap><bootstrap>" +
             python.Url("/bootstrap/3") + "</bootstrap></Bootstrap>");
  ASSERT_EQ(bootstrap.Wait(), 0);
  EXPECT_EQ(Serial(), 3);
  EXPECT_EQ(Utf8(bootstrap.GetDocument().GetChildAttr(KXString(u"appserver"))), python.Url(""));
  while (bootstrap.IsRunning()) KXThread::Sleep(50);
  EXPECT_NE(Local().find("serial='3'"), std::string::npos) << Local();
}

TEST_F(KXBootstrapTest, SlowDownloadIsOnlyStored) {
  KXHttpTest::PythonServer python;
  ASSERT_TRUE(python.Start());
  WriteLocal("<Bootstrap serial='2'><bootstrap>" + python.Url("/bootstrap-slow/4") + "</bootstrap></Bootstrap>");
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(bootstrap.Wait(), 0);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(1900));
  EXPECT_LT(waited, std::chrono::milliseconds(2900));
  EXPECT_EQ(Serial(), 2);
  while (bootstrap.IsRunning()) KXThread::Sleep(50);
  EXPECT_EQ(Serial(), 2);  // final for this run
  EXPECT_NE(Local().find("serial='4'"), std::string::npos) << Local();
}

TEST_F(KXBootstrapTest, RunningTestKeepsToTheBuiltInCopy) {
  WriteLocal("<Bootstrap serial='9'><bootstrap>http://127.0.0.1:9/never</bootstrap></Bootstrap>");
  KXTestCase running;
  KXTestCase::RunningTest = &running;
  ASSERT_EQ(bootstrap.Wait(), 0);
  KXTestCase::RunningTest = nullptr;
  EXPECT_EQ(Serial(), 1);
  EXPECT_FALSE(bootstrap.IsRunning());
}

}  // namespace
