// The text reader: buffered reads, peeking, and lines cut at CR, LF and
// their pairs, decoded through a code page.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KXStreamBufferConst.h"
#include "KXStreamReader.h"
#include "KXTestErrors.h"
#include "KXTestStreams.h"
#include "KXTestText.h"
#include "KXTestUtf8.h"

using namespace KXTestStreams;

namespace {

// Every line ReadLine(KXString&) gives until it fails, then the failure key.
std::vector<std::string> Lines(std::string const& bytes, unsigned step = 0, KXCP cp = KXCP_UTF8,
                               KXUTF8Mode mode = KXUTF8Strict) {
  Trickle source(bytes, step);
  KXStreamReader reader(cp, mode);
  reader.SetStream(&source);
  std::vector<std::string> lines;
  KXString line;
  while (!reader.ReadLine(line)) lines.push_back(KXString::UTF8(line).Get());
  lines.push_back(std::string("!") + FirstKey());
  return lines;
}

using L = std::vector<std::string>;

TEST(KXStreamReader, LinesEndAtEveryKindOfBreak) {
  struct Case {
    std::string bytes;
    L lines;
  } const cases[] = {
      {"a\r\nb\n", {"a", "b", "!ReadLine.EndOfFile"}},
      {"a\n\nb", {"a", "b", "!ReadLine.EndOfFile"}},  // LF LF is one break
      {"a\n\r\nb", {"a", "", "b", "!ReadLine.EndOfFile"}},
      {"a\n\rb\r\rc\r", {"a", "b", "c", "!ReadLine.EndOfFile"}},
      {"\nx", {"", "x", "!ReadLine.EndOfFile"}},
      {"last", {"last", "!ReadLine.EndOfFile"}},
      {"", {"!ReadLine.EndOfFile"}},
      {std::string("a\0b\n", 4), {"a", "b", "!ReadLine.EndOfFile"}},  // a zero byte ends a line
      {std::string("\0\0z", 3), {"", "", "z", "!ReadLine.EndOfFile"}},
  };
  for (Case const& c : cases) {
    for (unsigned step : {0u, 1u}) {
      SCOPED_TRACE(testing::Message() << testing::PrintToString(c.bytes) << " step " << step);
      EXPECT_EQ(Lines(c.bytes, step), c.lines);
    }
  }
}

TEST(KXStreamReader, StringLinesHaveNoLengthLimit) {
  // A break pair split across two buffer fills still counts as one break.
  std::string const longLine(5000, 'x');
  std::string const text = longLine + "\n" + std::string(4095 - 5001 % 4096, 'y') + "\r\n" + "z";
  L const lines = Lines(text);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], longLine);
  EXPECT_EQ(lines[2], "z");

  // A caller's buffer cuts a line at its size and goes on with the rest.
  Trickle source(longLine + "\nend", 0);
  KXStreamReader reader(KXCP_UTF8);
  reader.SetStream(&source);
  char buffer[4096];
  ASSERT_EQ(reader.ReadLine(buffer, sizeof buffer), 0);
  EXPECT_EQ(std::string(buffer).size(), 4095u);
  ASSERT_EQ(reader.ReadLine(buffer, sizeof buffer), 0);
  EXPECT_EQ(std::string(buffer).size(), 905u);
  ASSERT_EQ(reader.ReadLine(buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "end");
  EXPECT_EQ(reader.ReadLine(buffer, sizeof buffer), 1);
  EXPECT_STREQ(FirstKey(), "ReadLine.EndOfFile");
  EXPECT_EQ(reader.ReadLine(buffer, 1), 1);
  EXPECT_STREQ(FirstKey(), "ReadLine.BufferTooSmall");
}

TEST(KXStreamReader, LinesAreDecodedThroughTheCodePage) {
  EXPECT_EQ(Lines("caf\xc3\xa9\n\xe2\x82\xac"), (L{"caf\xc3\xa9", "\xe2\x82\xac", "!ReadLine.EndOfFile"}));
  EXPECT_EQ(Lines("caf\xe9\n\x80", 0, KXCP_CP1252), (L{"caf\xc3\xa9", "\xe2\x82\xac", "!ReadLine.EndOfFile"}));
  // A line that is not UTF-8 fails instead of coming back empty or guessed
  // at: cut short, overlong ("C0 AF" is not "/"), a surrogate.
  for (char const* bad : {"bad\xc3", "\xc3" "A", "/..\xc0\xaf", "\xed\xa0\x80"})
    EXPECT_EQ(Lines(std::string("ok\n") + bad + "\nnext"), (L{"ok", "!KXStringUTF8_UTF16.BadEncoding"})) << bad;
  KXString text(u"unchanged");
  std::string const overlong = "a\xe0\x80\xaf";
  KXStreamBufferConst whole(overlong.data(), static_cast<unsigned>(overlong.size()));
  EXPECT_FAILS_WITH(KXStreamReader::ReadAsText(whole, text, KXCP_UTF8), "KXStringUTF8_UTF16.BadEncoding");
  EXPECT_EQ(text, u"unchanged");

  // A lenient reader puts one U+FFFD per maximal ill-formed subpart.
  std::string const bad = "\xef\xbf\xbd";
  EXPECT_EQ(Lines("ok\n/..\xc0\xaf\n\xc3" "A\xe2\x82z", 0, KXCP_UTF8, KXUTF8Lenient),
            (L{"ok", "/.." + bad + bad, bad + "A" + bad + "z", "!ReadLine.EndOfFile"}));
  KXStreamBufferConst again(overlong.data(), static_cast<unsigned>(overlong.size()));
  ASSERT_EQ(KXStreamReader::ReadAsText(again, text, KXCP_UTF8, KXUTF8Lenient), 0);
  EXPECT_EQ(text, u"a\xFFFD\xFFFD\xFFFD");
}

// Lines and whole texts are read as Python's codec reads them: strictly (the
// text refused, the string unchanged) and with errors="replace".
TEST(KXStreamReader, Utf8IsReadAsPythonsCodecReadsIt) {
  KXTest::ForEachUtf8Case([](std::string const& text, KXTest::Utf8Verdict const& python) {
    for (KXUTF8Mode mode : {KXUTF8Strict, KXUTF8Lenient}) {
      std::string const& expected = mode == KXUTF8Strict ? python.strict : python.replaced;
      // The text as the second of three lines.
      Trickle source("ok\n" + text + "\nnext", 0);
      KXStreamReader reader(KXCP_UTF8, mode);
      reader.SetStream(&source);
      KXString line(u"unchanged");
      ASSERT_EQ(reader.ReadLine(line), 0);
      ASSERT_EQ(line, u"ok");
      line = u"unchanged";
      if (expected == "!") {
        KXError::GetLastError().Clear();
        ASSERT_EQ(reader.ReadLine(line), 1);
        ASSERT_STREQ(FirstKey(), "KXStringUTF8_UTF16.BadEncoding");
        ASSERT_EQ(line, u"unchanged");
      } else {
        ASSERT_EQ(reader.ReadLine(line), 0);
        ASSERT_EQ(KXTest::Utf16Hex(line), expected) << "mode " << mode;
        ASSERT_EQ(reader.ReadLine(line), 0);
        ASSERT_EQ(line, u"next");
      }
      // The whole text at once.
      KXStreamBufferConst whole(text.data(), static_cast<unsigned>(text.size()));
      KXString read(u"unchanged");
      KXError::GetLastError().Clear();
      ASSERT_EQ(KXStreamReader::ReadAsText(whole, read, KXCP_UTF8, mode), expected == "!" ? 1 : 0);
      ASSERT_EQ(KXTest::Utf16Hex(read), expected == "!" ? KXTest::Utf16Hex(u"unchanged", 9) : expected)
          << "mode " << mode;
    }
  });
}

TEST(KXStreamReader, ReadsBufferAndPeekDoesNotConsume) {
  std::string const data = RandomBytes(10000, 4);
  Trickle source(data, 0);
  KXStreamReader reader(KXCP_UTF8);
  reader.SetStream(&source);
  EXPECT_EQ(reader.PeekChar(), data[0]);
  unsigned char byte;
  ASSERT_EQ(reader.ReadUChar(byte), 0);
  EXPECT_EQ(byte, static_cast<unsigned char>(data[0]));
  EXPECT_EQ(source.reads, 1);

  // A read never goes past the current block: 4,095 bytes are left of it.
  char buffer[8000];
  unsigned done;
  ASSERT_EQ(reader.Read(buffer, sizeof buffer, done), 0);
  EXPECT_EQ(done, 4095u);
  KXStreamBufferMemory rest;
  ASSERT_EQ(reader.CopyTo(rest), 0);
  EXPECT_EQ(std::string(buffer, done) + Bytes(rest), data.substr(1));
  EXPECT_EQ(reader.PeekChar(), 0);

  // Writes go straight to the source.
  ASSERT_EQ(reader.Write("out", 3), 0);
  EXPECT_EQ(source.written, "out");
}

TEST(KXStreamReader, NeedsALiveSourceAndPassesItsFailuresOn) {
  KXStreamReader reader(KXCP_UTF8);
  char byte;
  unsigned done;
  EXPECT_EQ(reader.Read(&byte, 1, done), 1);
  EXPECT_STREQ(FirstKey(), "Read.NoStream");
  EXPECT_EQ(reader.Write("x", 1), 1);
  EXPECT_STREQ(FirstKey(), "Write.NoStream");

  {
    Trickle source("gone");
    reader.SetStream(&source);
  }
  EXPECT_EQ(reader.Read(&byte, 1, done), 1);
  EXPECT_STREQ(FirstKey(), "Read.NoStream");

  Broken broken;
  reader.SetStream(&broken);
  KXString line(u"keep");
  EXPECT_EQ(reader.ReadLine(line), 1);
  EXPECT_STREQ(FirstKey(), "Test.Failed");
  EXPECT_EQ(line, u"keep");
}

TEST(KXStreamReader, ReadAsTextTakesTheRestUpToAZeroByte) {
  struct Case {
    std::string bytes;
    KXCP cp;
    int rc;
    char const* text;
  } const cases[] = {
      {"line one\nline \xc3\xa9", KXCP_UTF8, 0, "line one\nline \xc3\xa9"},
      {std::string("stop\0here", 9), KXCP_UTF8, 0, "stop"},
      {"", KXCP_UTF8, 0, ""},
      {"\xe9t\xe9", KXCP_CP1252, 0, "\xc3\xa9t\xc3\xa9"},
      {"cut \xe2\x82", KXCP_UTF8, 1, "unchanged"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    Trickle source(c.bytes, 3);
    KXString text(u"unchanged");
    EXPECT_EQ(KXStreamReader::ReadAsText(source, text, c.cp), c.rc);
    EXPECT_STREQ(KXString::UTF8(text).Get(), c.text);
  }
  std::string const big(100000, 'q');
  Trickle source(big, 0);
  KXString text;
  ASSERT_EQ(KXStreamReader::ReadAsText(source, text, KXCP_UTF8), 0);
  EXPECT_EQ(text.Length(), 100000);
}

}  // namespace
