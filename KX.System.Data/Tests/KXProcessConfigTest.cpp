// The process configuration: shared configuration files read again when they
// change (also twice within one second), readers of one file one after the
// other, writing back, and the fallbacks of the addresses and workspaces.

#include "KXProcessConfig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "KXMainThreadSection.h"
#include "KXProcess.h"
#include "KXSettings.h"
#include "KXTestCase.h"
#include "KXTestKit.h"
#include "KXTestText.h"

namespace {

using KXTest::FromUtf8;

using KXTest::Utf8;

std::string ReadValue(char16_t const* name) {
  KXProcessConfig::Reader reader(name);
  return Utf8(reader.GetDocument().text);
}

class KXProcessConfigTest : public testing::Test {
 protected:
  void SetUp() override {
    KXProcessConfig::GetConfigurationDirectory(saved);
    KXProcessConfig::SetConfigurationDirectory(FromUtf8(dir.Path()));
  }
  void TearDown() override { KXProcessConfig::SetConfigurationDirectory(saved); }
  void Put(std::string const& name, std::string const& value) {
    KXTest::WriteFile(dir.File(name + ".xml"), "<Config>" + value + "</Config>");
  }
  KXTest::TempDir dir;
  KXFilePath saved;
};

TEST_F(KXProcessConfigTest, EditsWithinOneSecondAreNoticed) {
  EXPECT_EQ(KXProcessConfig::GetConfigurationPath(KXString(u"Quick")), FromUtf8(dir.File("Quick.xml")));
  EXPECT_EQ(ReadValue(u"Quick"), "");  // missing: an empty document
  Put("Quick", "first");
  EXPECT_EQ(ReadValue(u"Quick"), "first");
  Put("Quick", "again");  // same size, same second
  EXPECT_EQ(ReadValue(u"Quick"), "again");
  Put("Quick", "third");
  EXPECT_EQ(ReadValue(u"Quick"), "third");
}

TEST_F(KXProcessConfigTest, ReadersOfOneFileFollowOneAnother) {
  Put("Shared", "before");
  std::atomic<bool> holding{false};
  std::thread first([&] {
    {
      KXMainThreadUnsafeScope section;
      KXProcessConfig::Reader reader(KXString(u"Shared"));
      EXPECT_EQ(Utf8(reader.GetDocument().text), "before");
      holding = true;
      KXMainThreadSafeScope safe;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      Put("Shared", "edited");
    }
    KXMainThreadSectionThreadEnd();
  });
  while (!holding) std::this_thread::yield();
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ReadValue(u"Shared"), "edited");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  first.join();
}

TEST_F(KXProcessConfigTest, ReaderWritesItsDocumentBack) {
  {
    KXProcessConfig::Reader reader(KXString(u"Written"));
    reader.GetDocument().name = u"Config";
    reader.GetDocument().SetChildAttr(KXString(u"Key"), KXString(u"value"));
    EXPECT_EQ(reader.Write(), 0);
  }
  std::string file = KXTest::ReadFile(dir.File("Written.xml"));
  EXPECT_EQ(file.rfind("<?xml version='1.0' encoding='UTF-8'?>", 0), 0u) << file;
  EXPECT_NE(file.find("<Key>value</Key>"), std::string::npos) << file;
  KXProcessConfig::Reader again(KXString(u"Written"));
  EXPECT_EQ(again.GetDocument().GetChildAttr(KXString(u"Key")), u"value");
}

TEST(KXProcessConfigAddressTest, ServerAndWorkspaceFallbacks) {
  KXTestCase running;
  KXTestCase::RunningTest = &running;
  KXProcessConfig::_ForgetAddresses();
  KXString testServer = KXProcessConfig::GetServerURL();
  EXPECT_TRUE(testServer.BeginWith(KXString(u"https://")));
  KXTestCase::RunningTest = nullptr;

  KXSettings* server = KXSettings::GetSettings(KXString(u"Network"), KXString(u"Server"));
  server->strings.Set(KXString(u"Instance"), KXString(u"eu2"));
  KXProcessConfig::_ForgetAddresses();
  EXPECT_TRUE(KXProcessConfig::GetServerURL().BeginWith(KXString(u"https://eu2.")));
  EXPECT_NE(KXProcessConfig::GetServerURL(), testServer);
  server->strings.Remove(KXString(u"Instance"));

  KXTestCase::RunningTest = &running;  // the bootstrap keeps to its built-in copy
  KXProcessCommandLine.RemoveAll();
  KXProcessCommandLine.Add(KXString(u"model.xkx"));
  KXProcessCommandLine.Add(KXString(u"/cm-ws"));
  KXProcessCommandLine.Add(KXString(u"Beta_1"));
  KXProcessConfig::_ForgetAddresses();
  EXPECT_EQ(KXProcessConfig::GetDataWorkspace(), u"Beta_1");
  KXProcessCommandLine.RemoveAll();

  KXSettings* tools = KXSettings::GetSettings(KXString(u"Dev"), KXString(u"Tools"));
  tools->strings.Set(KXString(u"workspace"), KXString(u"Dev_7"));
  KXProcessConfig::_ForgetAddresses();
  EXPECT_EQ(KXProcessConfig::GetDataWorkspace(), u"Dev_7");
  tools->strings.Remove(KXString(u"workspace"));

  KXProcessConfig::_ForgetAddresses();
  if (KXProcessConfig::GetCodeWorkspace().IsEmpty()) {
    EXPECT_EQ(KXProcessConfig::GetDataWorkspace(), u"AllModels");
  }
  KXTestCase::RunningTest = nullptr;
  KXProcessConfig::_ForgetAddresses();
}

}  // namespace
