// The per-thread error list: recording, readable messages, displays, XML.

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "KXError.h"
#include "KXLocaleServices.h"
#include "KXStreamBufferMemory.h"
#include "KXTestText.h"
#include "KXXmlDom.h"
#include "KXXmlParser.h"

namespace {

using KXTest::Utf8;

char const kThreadSource[] = "KX.System.OS/Sources/KXThread";
// A source whose dictionary is never shipped: its messages are the fallback.
char const kNoDictionary[] = "KX.System.OS/Tests/KXErrorTestThread";

// Runs fn with standard error sent into a pipe; returns what was written.
template <class F>
std::string CaptureStderr(F fn) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  int saved = dup(2);
  dup2(fds[1], 2);
  close(fds[1]);
  fn();
  dup2(saved, 2);
  close(saved);
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  return out;
}

class ErrorTest : public testing::Test {
 protected:
  void SetUp() override {
    KXError::GetLastError().Clear();
    _saved = KXError::_display;
  }
  void TearDown() override { KXError::SetDisplay(_saved); }
  void (*_saved)(KXError const&);
};

TEST_F(ErrorTest, ApplicativeEntriesAddContextAndANewErrorStartsOver) {
  KXError::SetNonSystemError(kThreadSource, 10, "Wait.Self") << u"Worker";
  KXError::SetApplicativeError("KX.System.IO/Sources/KXStreamFile", 20, "OpenRead.open");
  KXError::SetApplicativeError("KX.System.OS/Sources/KXProcess", 30, "Run.Failed") << 7 << u"x";
  KXError const& list = KXError::GetLastError();
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_STREQ(list[0].key, "Wait.Self");  // the root cause comes first
  EXPECT_STREQ(list[0].source, kThreadSource);
  EXPECT_EQ(list[0].line, 10);
  ASSERT_EQ(list[0].arguments.GetCount(), 1);
  EXPECT_EQ(list[0].arguments[0], u"Worker");
  EXPECT_STREQ(list[1].key, "OpenRead.open");
  EXPECT_EQ(list[1].arguments.GetCount(), 0);
  ASSERT_EQ(list[2].arguments.GetCount(), 2);
  EXPECT_EQ(list[2].arguments[0], u"7");
  EXPECT_EQ(list[2].arguments[1], u"x");

  KXError::SetNonSystemError(kThreadSource, 40, "Start.AlreadStarted") << u"Worker";
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_STREQ(list.GetFirstKey(), "Start.AlreadStarted");
  EXPECT_EQ(list[0].arguments.GetCount(), 1);
}

TEST_F(ErrorTest, SystemErrorPutsTheSystemTextFirst) {
  errno = ENOENT;
  KXError::SetSystemError("KX.System.IO/Sources/KXStreamFile", 1, "OpenRead.open") << u"/no/such";
  KXError const& list = KXError::GetLastError();
  ASSERT_EQ(list.GetCount(), 1);
  ASSERT_EQ(list[0].arguments.GetCount(), 2);
  EXPECT_EQ(Utf8(list[0].arguments[0]), std::strerror(ENOENT));
  EXPECT_EQ(list[0].arguments[1], u"/no/such");
}

TEST_F(ErrorTest, EachThreadHasItsOwnList) {
  KXError::SetNonSystemError(kThreadSource, 1, "Main.Error");
  int otherCount = -1;
  char const* otherKey = nullptr;
  std::thread other([&] {
    otherCount = KXError::GetLastError().GetCount();
    KXError::SetNonSystemError(kThreadSource, 2, "Other.Error");
    otherKey = KXError::GetLastError().GetFirstKey();
  });
  other.join();
  EXPECT_EQ(otherCount, 0);
  EXPECT_STREQ(otherKey, "Other.Error");
  EXPECT_STREQ(KXError::GetLastError().GetFirstKey(), "Main.Error");
}

TEST_F(ErrorTest, MessagesFallBackToTheKeyAndArguments) {
  struct Case {
    char const* source;
    char const* key;
    int arguments;
    char const* message;
  } const cases[] = {
      {kNoDictionary, "Wait.Self", 0, "Error [KXErrorTestThread/Error.Wait.Self]"},
      {"KX.System.Data/Sources/KXErrorTestString.cpp", "ParseHex.BadFormat", 1,
       "Error [KXErrorTestString/Error.ParseHex.BadFormat]\nArgument #1 [a1]"},
      {"Folder/NoDot", "Any.Key", 4,
       "Error [NoDot/Error.Any.Key]\nArgument #1 [a1]\nArgument #2 [a2]\nArgument #3 [a3]\nArgument #4 [a4]"},
      {"Plain", "K", 0, "Error [Plain/Error.K]"},
  };
  for (Case const& c : cases) {
    KXStringFormater& f = KXError::SetNonSystemError(c.source, 1, c.key);
    for (int i = 1; i <= c.arguments; ++i) f << (KXString(u"a") + KXString::Format(i));
    EXPECT_EQ(Utf8(KXError::GetLastError().GetShortMessage()), c.message) << c.source;
  }
}

TEST_F(ErrorTest, DictionaryTextsFillTheirPlaceholders) {
  KXLocaleServices::GetDico(u"KXErrorTestDico").Set(u"Error.Open.Denied", u"Cannot open %1 (%2%%)");
  KXError::SetNonSystemError("KX.System.OS/Tests/KXErrorTestDico", 1, "Open.Denied") << u"plan.xkx" << 50;
  KXError::SetApplicativeError(kNoDictionary, 2, "Wait.Self");
  KXTList<KXString> ids, messages;
  KXError::GetLastError().GetErrorStack(ids, messages);
  ASSERT_EQ(ids.count, 2);
  ASSERT_EQ(messages.count, 2);
  EXPECT_EQ(ids[0], u"KXErrorTestDico/Error.Open.Denied");
  EXPECT_EQ(messages[0], u"Cannot open plan.xkx (50%)");
  EXPECT_EQ(ids[1], u"KXErrorTestThread/Error.Wait.Self");
  EXPECT_EQ(messages[1], u"Error [KXErrorTestThread/Error.Wait.Self]");
}

TEST_F(ErrorTest, AnEmptyListHasAFixedShortMessage) {
  EXPECT_EQ(KXError::GetLastError().GetShortMessage(), u"Unknown error");
  KXTList<KXString> messages;
  KXError::GetLastError().GetErrorStack(messages);
  EXPECT_EQ(messages.count, 0);
}

TEST_F(ErrorTest, ConsoleDisplayWritesTheFirstMessage) {
  KXError empty;
  EXPECT_EQ(CaptureStderr([&] { KXMainErrorDisplayConsole(empty); }), "## Error reported:\n");

  KXError::SetNonSystemError(kNoDictionary, 1, "Wait.Self") << u"é";
  KXError::SetApplicativeError(kNoDictionary, 2, "Second.Entry");
  EXPECT_EQ(CaptureStderr([] { KXMainErrorDisplayConsole(KXError::GetLastError()); }),
            "## Error reported:\nError [KXErrorTestThread/Error.Wait.Self]\nArgument #1 [\xC3\xA9]\n");
}

TEST_F(ErrorTest, WindowDisplayOfAnEmptyListShowsNothing) {
  EXPECT_EQ(CaptureStderr([] { KXMainErrorDisplayWindows(KXError()); }), "");
}

// A display hook that fails itself: its error must not replace the list shown.
int gHookCalls = 0;
KXInteger gHookSawCount = 0;
void FailingDisplay(KXError const& shown) {
  ++gHookCalls;
  gHookSawCount = shown.GetCount();
  KXError::SetNonSystemError("KX.System.OS/Tests/Display", 1, "Display.Failed") << u"inside";
  KXError::SetApplicativeError("KX.System.OS/Tests/Display", 2, "Display.Context");
  if (gHookCalls == 1) KXError::Display();  // shows the same list once more
}

TEST_F(ErrorTest, ErrorsRecordedWhileDisplayingAreDropped) {
  KXError::SetDisplay(&FailingDisplay);
  gHookCalls = 0;
  KXError::SetNonSystemError(kThreadSource, 1, "Wait.Self") << u"Worker";
  KXError::SetApplicativeError(kThreadSource, 2, "Stop.Failed");
  KXError::Display();
  EXPECT_EQ(gHookCalls, 2);  // the nested Display still reaches the hook
  EXPECT_EQ(gHookSawCount, 2);
  KXError const& list = KXError::GetLastError();
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_STREQ(list[0].key, "Wait.Self");
  EXPECT_STREQ(list[1].key, "Stop.Failed");
  EXPECT_EQ(KXError::GetReentry(), 0);
  // Recording works again once the display is over.
  KXError::SetNonSystemError(kThreadSource, 3, "After.Display");
  EXPECT_STREQ(list.GetFirstKey(), "After.Display");
}

TEST_F(ErrorTest, StreamWritesOneElementPerEntry) {
  KXXmlDom dom;
  dom.name = u"Old";
  dom.children.Add()->name = u"Stale";
  ASSERT_EQ(KXError().Stream(dom), 0);
  EXPECT_EQ(dom.name, u"KXError");
  EXPECT_EQ(dom.children.count, 0);
  EXPECT_EQ(dom.attributes.GetCount(), 0);

  KXError::SetNonSystemError(kThreadSource, 42, "Wait.Self") << u"a<b" << u"";
  KXError::SetApplicativeError("KX.System.IO/Sources/KXStreamFile", -1, "OpenRead.open");
  ASSERT_EQ(KXError::GetLastError().Stream(dom), 0);
  EXPECT_EQ(dom.name, u"KXError");
  ASSERT_EQ(dom.children.count, 2);
  KXXmlDom const& first = dom.children[0];
  EXPECT_EQ(first.name, u"Error");
  EXPECT_EQ(first.attributes.GetCount(), 3);
  EXPECT_EQ(first.GetAttribute(u"Source"), u"KX.System.OS/Sources/KXThread");
  EXPECT_EQ(first.GetAttribute(u"Line"), u"42");
  EXPECT_EQ(first.GetAttribute(u"ID"), u"Wait.Self");
  ASSERT_EQ(first.children.count, 2);
  EXPECT_EQ(first.children[0].name, u"Arg");
  EXPECT_EQ(first.children[0].text, u"a<b");
  EXPECT_EQ(first.children[1].name, u"Arg");
  EXPECT_TRUE(first.children[1].text.IsEmpty());
  EXPECT_EQ(dom.children[1].GetAttribute(u"Line"), u"-1");
  EXPECT_EQ(dom.children[1].children.count, 0);
}

// The error XML as it travels between processes: written as text it is
// well formed for libxml2 whatever the arguments hold, and it reads back to
// the same list.
TEST_F(ErrorTest, ErrorXmlTextIsWellFormedAndReadsBack) {
  char16_t const* const args[] = {u"a<b>&\"c'", u"\u00e9 \u263a \U0001F600", u""};
  KXError::SetNonSystemError(kNoDictionary, 42, "Wait.Self") << args[0] << args[1] << args[2];
  KXError::SetApplicativeError(kThreadSource, -1, "Stop.Failed") << u"]]>";
  KXXmlDom dom;
  ASSERT_EQ(KXError::GetLastError().Stream(dom), 0);
  KXStreamBufferMemory bytes;
  ASSERT_EQ(KXXmlParser::Stream(dom, bytes, 0, 1), 0);
  std::string xml(reinterpret_cast<char const*>(bytes.GetBuffer()), static_cast<size_t>(bytes.GetSize64()));

  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "error.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  ASSERT_NE(doc, nullptr) << xml;
  EXPECT_STREQ(reinterpret_cast<char const*>(xmlDocGetRootElement(doc)->name), "KXError");
  xmlFreeDoc(doc);

  ASSERT_EQ(bytes.SetPos64(0), 0);
  KXXmlDom read;
  ASSERT_EQ(KXXmlParser::Parse(bytes, read), 0);
  KXError back;
  ASSERT_EQ(back.Unstream(read), 0);
  ASSERT_EQ(back.GetCount(), 2);
  EXPECT_STREQ(back[0].source, kNoDictionary);
  EXPECT_EQ(back[0].line, 42);
  EXPECT_STREQ(back[0].key, "Wait.Self");
  ASSERT_EQ(back[0].arguments.GetCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(back[0].arguments[i], args[i]) << i << ": " << Utf8(back[0].arguments[i]);
  EXPECT_STREQ(back[1].source, kThreadSource);
  EXPECT_EQ(back[1].line, -1);
  EXPECT_STREQ(back[1].key, "Stop.Failed");
  ASSERT_EQ(back[1].arguments.GetCount(), 1);
  EXPECT_EQ(back[1].arguments[0], u"]]>");
}

TEST_F(ErrorTest, StreamAndUnstreamRoundTrip) {
  KXError::SetNonSystemError(kNoDictionary, 42, "Wait.Self") << u"Worker" << u"ü";
  KXError::SetApplicativeError(kNoDictionary, 7, "Wait.Self");
  KXXmlDom dom;
  ASSERT_EQ(KXError::GetLastError().Stream(dom), 0);

  KXError* back = new KXError;
  KXError::SetApplicativeError("Stale", 1, "Stale.Entry");
  *back = KXError::GetLastError();  // Unstream replaces what was there
  ASSERT_EQ(back->Unstream(dom), 0);
  ASSERT_EQ(back->GetCount(), 2);
  for (KXInteger i = 0; i < 2; ++i) {
    EXPECT_STREQ((*back)[i].source, kNoDictionary);
    EXPECT_STREQ((*back)[i].key, "Wait.Self");
  }
  EXPECT_EQ((*back)[0].line, 42);
  EXPECT_EQ((*back)[1].line, 7);
  ASSERT_EQ((*back)[0].arguments.GetCount(), 2);
  EXPECT_EQ((*back)[0].arguments[0], u"Worker");
  EXPECT_EQ((*back)[0].arguments[1], u"ü");
  EXPECT_EQ((*back)[1].arguments.GetCount(), 0);

  // The texts belong to the entries: a copy keeps them after the original
  // list is gone (the sanitizer build catches a dangling text).
  KXError copy(*back);
  delete back;
  EXPECT_STREQ(copy[0].source, kNoDictionary);
  EXPECT_STREQ(copy[1].key, "Wait.Self");
  EXPECT_EQ(Utf8(copy.GetShortMessage()),
            "Error [KXErrorTestThread/Error.Wait.Self]\nArgument #1 [Worker]\nArgument #2 [ü]");
}

TEST_F(ErrorTest, UnstreamReadsOnlyErrorAndArgChildren) {
  KXXmlDom dom;
  dom.name = u"AnyName";
  KXXmlDom* skipped = dom.children.Add();
  skipped->name = u"Warning";
  skipped->attributes.Set(u"ID", u"Not.An.Error");
  KXXmlDom* bare = dom.children.Add();
  bare->name = u"Error";
  KXXmlDom* full = dom.children.Add();
  full->name = u"Error";
  full->attributes.Set(u"Source", u"S");
  full->attributes.Set(u"ID", u"K.R");
  full->attributes.Set(u"Line", u"12");
  full->children.Add()->name = u"Note";
  KXXmlDom* arg = full->children.Add();
  arg->name = u"Arg";
  arg->text = u"v";

  KXError list;
  ASSERT_EQ(list.Unstream(dom), 0);
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list[0].source, nullptr);
  EXPECT_EQ(list[0].key, nullptr);
  EXPECT_EQ(list[0].line, 0);
  EXPECT_STREQ(list[1].source, "S");
  EXPECT_STREQ(list[1].key, "K.R");
  EXPECT_EQ(list[1].line, 12);
  ASSERT_EQ(list[1].arguments.GetCount(), 1);
  EXPECT_EQ(list[1].arguments[0], u"v");

  ASSERT_EQ(list.Unstream(KXXmlDom()), 0);
  EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(ErrorTest, ConstStringsAreInterned) {
  EXPECT_EQ(KXError::GetConstString(KXString()), nullptr);
  char const* a = KXError::GetConstString(u"Some.Key");
  char const* b = KXError::GetConstString(KXString(u"Some.") + u"Key");
  EXPECT_EQ(a, b);
  EXPECT_STREQ(a, "Some.Key");
  EXPECT_NE(a, KXError::GetConstString(u"Other.Key"));

  KXString longText;
  for (int i = 0; i < 700; ++i) longText += u"é";  // 1400 bytes of UTF-8
  char const* cut = KXError::GetConstString(longText);
  EXPECT_EQ(std::strlen(cut), 1023u);
}

}  // namespace
