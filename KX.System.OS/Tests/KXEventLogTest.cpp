// The event log: the ring of the 128 most recent entries and its XML, the
// entries made from error lists (every displayed list is logged), the
// driver, and the daily file names.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <regex>
#include <string>

#include "KXError.h"
#include "KXEventLog.h"
#include "KXStreamBufferMemory.h"
#include "KXTestKit.h"
#include "KXTestText.h"
#include "KXXmlDom.h"
#include "KXXmlParser.h"

namespace {

using KXTest::Utf8;

// The ring as the list of its "event" elements, oldest first.
KXTList<KXXmlDom> Ring() {
  KXXmlDom report;
  report.name = u"report";
  KXEventLog::GetRoundBuffer(report);
  EXPECT_EQ(report.children.count, 1);
  EXPECT_EQ(report.children[0].name, u"event-log");
  return report.children[0].children;
}

KXXmlDom Newest() {
  KXTList<KXXmlDom> ring = Ring();
  return ring.count ? ring[ring.count - 1] : KXXmlDom();
}

TEST(KXEventLogTest, TheRingKeepsTheLast128OldestFirst) {
  for (int i = 0; i < 130; ++i) KXEventLog(u"test", u"entry") << i;
  KXTList<KXXmlDom> ring = Ring();
  ASSERT_EQ(ring.count, 128);
  for (int i = 0; i < 128; ++i) EXPECT_EQ(ring[i].text, KXString(u"entry [") + KXString::Format(i + 2) + u"]");

  // A blank entry is never logged.
  { KXEventLog blank; }
  EXPECT_EQ(Ring()[127].text, u"entry [129]");
}

TEST(KXEventLogTest, AnEntryStreamsItsAttributesAndArguments) {
  KXEventLog(u"session", u"start") << KXString(u"a") << KXString(u"b");
  KXXmlDom event = Newest();
  EXPECT_EQ(event.name, u"event");
  EXPECT_EQ(event.text, u"start [a] [b]");
  EXPECT_EQ(event.GetAttribute(u"category"), u"session");
  EXPECT_EQ(event.GetAttribute(u"level"), u"info");
  EXPECT_EQ(event.GetAttribute(u"id"), KXEventLog::_id);
  EXPECT_EQ(KXEventLog::_id.Length(), 36);
  KXTime time;
  ASSERT_EQ(time.FromString(event.GetAttribute(u"time")), 0);
  EXPECT_LE(std::abs(time - KXTime::GetNow()), 2.0f);

  KXEventLog warning(u"c", u"t");
  warning.level = KXEventLog::Warning;
  KXXmlDom dom;
  warning.Stream(dom);
  EXPECT_EQ(dom.GetAttribute(u"level"), u"warning");
  warning.level = 7;
  warning.Stream(dom);
  EXPECT_EQ(dom.GetAttribute(u"level"), u"");
  warning.active = 0;
}

TEST(KXEventLogTest, ErrorEntriesTakeTheFirstIdentifierAndMessage) {
  KXError empty;
  { KXEventLog entry(empty); }
  KXXmlDom event = Newest();
  EXPECT_EQ(event.GetAttribute(u"category"), u"Unknown");
  EXPECT_EQ(event.text, u"Unknown");
  EXPECT_EQ(event.GetAttribute(u"level"), u"error");

  // Displaying an error list logs it.
  KXError::SetNonSystemError("KX.System.OS/Tests/KXEventLogTest", __LINE__, "Log.Displayed") << u"x";
  KXError::Display();
  event = Newest();
  EXPECT_EQ(event.GetAttribute(u"category"), u"KXEventLogTest/Error.Log.Displayed");
  EXPECT_EQ(event.GetAttribute(u"level"), u"error");
  EXPECT_GE(event.text.Find(KXString(u"Log.Displayed")), 0);
}

class Recorder : public KXEventLog::Driver {
 public:
  int Write(KXEventLog const& entry) override {
    texts.Add(entry.text);
    return 0;
  }
  KXTList<KXString> texts;
};

TEST(KXEventLogTest, EntriesGoToTheDriverOnlyOnceItIsSet) {
  KXEventLog(u"test", u"before");
  auto* driver = new Recorder;
  KXEventLog::_driver = driver;
  KXEventLog(u"test", u"after") << 1;
  {
    KXEventLog entry(u"test", u"copied");
    KXEventLog copy(entry);  // a copy keeps the active flag: both are logged
  }
  ASSERT_EQ(driver->texts.count, 3);
  EXPECT_EQ(driver->texts[0], u"after");
  EXPECT_EQ(driver->texts[1], u"copied");
  EXPECT_EQ(driver->texts[2], u"copied");
  EXPECT_EQ(Newest().text, u"copied");
  KXEventLog::_driver = nullptr;  // the last owner: deletes the driver
}

TEST(KXEventLogTest, TheRingIsWellFormedXmlWhateverTheTexts) {
  KX_REQUIRE_PROGRAM("xmllint", "libxml2-utils");
  KXEventLog(u"a<b>&\"c'", u"text <with> & \"quotes\" 'é' \x01") << KXString(u"arg]&<") << KXString(u"\r\n\t");
  KXError::SetNonSystemError("KX.System.OS/Tests/KXEventLogTest", __LINE__, "Xml.<Odd>&");
  KXError::Display();
  KXXmlDom report;
  report.name = u"report";
  KXEventLog::GetRoundBuffer(report);
  KXStreamBufferMemory bytes;
  ASSERT_EQ(KXXmlParser::Stream(report, bytes, 1, 1), 0);
  std::string xml(reinterpret_cast<char const*>(bytes.GetBuffer()), static_cast<size_t>(bytes.GetSize64()));
  KXTest::TempDir dir;
  KXTest::WriteFile(dir.File("ring.xml"), xml);
  KXTest::RunResult lint = KXTest::Run({"xmllint", "--noout", dir.File("ring.xml")});
  EXPECT_EQ(lint.status, 0) << lint.err;

  // And it reads back to the same entries.
  ASSERT_EQ(bytes.SetPos64(0), 0);
  KXXmlDom back;
  ASSERT_EQ(KXXmlParser::Parse(bytes, back), 0);
  ASSERT_EQ(back.children.count, 1);
  KXTList<KXXmlDom> const& events = back.children[0].children;
  ASSERT_GE(events.count, 2);
  KXXmlDom const& odd = events[events.count - 2];
  EXPECT_EQ(odd.GetAttribute(u"category"), u"a<b>&\"c'");
  EXPECT_GE(odd.text.Find(KXString(u"[arg]&<]")), 0);
}

TEST(KXEventLogTest, DailyFilesAreNamedAfterModuleNameAndDate) {
  KXTest::TempDir state;
  KXFilePath file;
  {
    KXTest::ScopedEnv stateHome("XDG_STATE_HOME", state.Path().c_str());
    file = KXEventLog::GetLogFile(u"HTTP");
  }

  std::string path = Utf8(file);
  std::string folder = state.Path() + "/Kexvaldrion/Logs/";
  ASSERT_EQ(path.substr(0, folder.size()), folder) << path;
  EXPECT_TRUE(KXFilePath(file.dirname()).IsDirectory());
  int year, month, day, hour, minute, second;
  KXTime::GetNow().Get(year, month, day, hour, minute, second);
  char date[32];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, month, day);
  EXPECT_EQ(path.substr(folder.size()), std::string("KX.3D.Modeller.exe_HTTP_") + date);
}

}  // namespace
