// Conversions of strings: UTF-8 and the single-byte code pages (against
// glibc's iconv and Python's codecs), number text (against strtof, printf and
// an exact decimal computation in Python), hexadecimal, URL and XML escaping.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "KXError.h"
#include "KXString.h"
#include "KXTestKit.h"
#include "KXTestText.h"
#include "KXTestUtf8.h"

namespace {

using KXTest::FromUtf8;

char const kPython[] = "/usr/bin/python3";


std::u16string Units(KXString const& s) { return std::u16string(s.Get(), static_cast<size_t>(s.Length())); }

using KXTest::Utf8;

KXString FromUnits(std::u16string const& units) {
  return KXString(units.c_str(), static_cast<KXInteger>(units.size()));
}

std::u16string FromUtf16le(std::string const& bytes) {
  std::u16string units;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  return units;
}

std::string ToUtf16le(std::u16string const& units) {
  std::string bytes;
  for (char16_t u : units) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return bytes;
}

std::string Hex(std::string const& bytes) {
  std::string out;
  char text[4];
  for (unsigned char b : bytes) {
    std::snprintf(text, sizeof text, "%02X ", b);
    out += text;
  }
  return out;
}

// Random UTF-16 without zero units: mostly BMP text, with surrogate pairs and
// lone surrogates of both kinds.
std::u16string RandomUnits(std::mt19937& random, int n, bool loneSurrogates) {
  std::u16string units;
  while (static_cast<int>(units.size()) < n) {
    switch (random() % 8) {
      case 0:
        units += static_cast<char16_t>(1 + random() % 0x7F);
        break;
      case 1:
        units += static_cast<char16_t>(0x80 + random() % 0x780);
        break;
      case 2:
      case 3: {
        char16_t u = static_cast<char16_t>(0x800 + random() % (0x10000 - 0x800));
        if (u >= 0xD800 && u <= 0xDFFF) u = 0xE000;
        units += u;
        break;
      }
      case 4:
      case 5: {
        uint32_t cp = 0x10000 + random() % 0x100000;
        units += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        units += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        break;
      }
      default:
        if (loneSurrogates) units += static_cast<char16_t>(0xD800 + random() % 0x800);
        break;
    }
  }
  return units;
}

// ---------------------------------------------------------------- UTF-8

TEST(KXStringConvertTest, Utf8WritesStandardFormsAndReadsThemBack) {
  // A lone surrogate is not a character: it is written as U+FFFD, so that
  // whatever the writer gives a strict reader takes back.
  char16_t const lone[] = u"\uFFFD";
  struct Case {
    std::u16string units;
    std::string bytes;
    std::u16string readBack;
  } const cases[] = {
      {u"A", "A", u"A"},
      {u"\u00e9", "\xC3\xA9", u"\u00e9"},
      {u"\u0100", "\xC4\x80", u"\u0100"},
      {u"\u07FF", "\xDF\xBF", u"\u07FF"},
      {u"\u0800", "\xE0\xA0\x80", u"\u0800"},
      {u"\u20AC", "\xE2\x82\xAC", u"\u20AC"},
      {u"\uD7FF\uE000", "\xED\x9F\xBF\xEE\x80\x80", u"\uD7FF\uE000"},
      {u"\uFFFF", "\xEF\xBF\xBF", u"\uFFFF"},
      {u"\U0001F600", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {u"\U00010000", "\xF0\x90\x80\x80", u"\U00010000"},
      {u"\U0010FFFF", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {std::u16string(1, u'\xD800'), "\xEF\xBF\xBD", lone},
      {std::u16string(1, u'\xDFFF'), "\xEF\xBF\xBD", lone},
      {std::u16string{u'\xDC00', u'\xD800'}, "\xEF\xBF\xBD\xEF\xBF\xBD", std::u16string(lone) + lone},
      {std::u16string{u'\xD83D', u'x'}, "\xEF\xBF\xBDx", std::u16string(lone) + u"x"},
  };
  for (Case const& c : cases) {
    KXString s = FromUnits(c.units);
    EXPECT_EQ(Hex(Utf8(s)), Hex(c.bytes));
    char buffer[16];
    s.ConvertCP(buffer, sizeof buffer, KXCP_UTF8);
    EXPECT_EQ(Hex(buffer), Hex(c.bytes)) << "the buffer conversion writes the same bytes";
    EXPECT_EQ(Units(FromUtf8(c.bytes)), c.readBack) << Hex(c.bytes);
  }
}

// Our verdict in Python's form, from every conversion that reads UTF-8: the
// decoder, the string reader and the code page conversion.
KXTest::Utf8Verdict OurUtf8Verdict(std::string const& text) {
  using KXTest::Utf16Hex;
  KXInteger const n = static_cast<KXInteger>(text.size());
  std::vector<char16_t> units(text.size() + 1);
  KXInteger count = -1;
  KXError::GetLastError().Clear();
  KXTest::Utf8Verdict ours;
  ours.strict = KXStringUTF8_UTF16(text.data(), n, units.data(), n, count, KXUTF8Strict)
                    ? (KXError::GetLastError().HasKey("KXStringUTF8_UTF16.BadEncoding") ? "!" : "?")
                    : Utf16Hex(units.data(), count);
  EXPECT_EQ(KXStringUTF8_UTF16(text.data(), n, units.data(), n, count, KXUTF8Lenient), 0);
  ours.replaced = Utf16Hex(units.data(), count);

  // The string reader says the same (these texts hold no zero byte), and the
  // code page conversion gives the strict reading or nothing.
  KXString read(u"unchanged"), replaced;
  bool refused = KXString::FromUTF8(text.data(), n, read) != 0;
  EXPECT_EQ(refused, ours.strict == "!") << Hex(text);
  EXPECT_EQ(Utf16Hex(read), refused ? Utf16Hex(u"unchanged", 9) : ours.strict) << Hex(text);
  EXPECT_EQ(KXString::FromUTF8(text.data(), n, replaced, KXUTF8Lenient), 0);
  EXPECT_EQ(Utf16Hex(replaced), ours.replaced) << Hex(text);
  KXString converted = KXString::FromBytes(text.data(), n, KXCP_UTF8);
  EXPECT_EQ(Utf16Hex(converted), refused ? "" : ours.strict) << Hex(text);
  return ours;
}

void ExpectUtf8ReadersAgreeWithPython(std::vector<std::string> const& texts) {
  std::vector<KXTest::Utf8Verdict> python = KXTest::PythonUtf8Verdicts(texts);
  ASSERT_EQ(python.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    KXTest::Utf8Verdict ours = OurUtf8Verdict(texts[i]);
    ASSERT_EQ(ours.strict, python[i].strict) << Hex(texts[i]);
    ASSERT_EQ(ours.replaced, python[i].replaced) << Hex(texts[i]);
  }
}

TEST(KXStringConvertTest, Utf8ReadersAgreeWithPythonsCodecStrictAndReplacing) {
  ExpectUtf8ReadersAgreeWithPython(KXTest::Utf8Cases());
}

TEST(KXStringConvertTest, Utf8ReadersAgreeWithPythonOnTheFuzzCorpus) {
  std::vector<std::string> texts;
  for (std::filesystem::directory_entry const& file :
       std::filesystem::directory_iterator(std::string(KX_SOURCE_DIR) + "/fuzz/corpus/fuzz_utf8"))
    texts.push_back(KXTest::ReadFile(file.path().string()));
  ASSERT_FALSE(texts.empty());
  for (std::string& text : texts) text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
  ExpectUtf8ReadersAgreeWithPython(texts);
}

TEST(KXStringConvertTest, Utf8ReaderFailures) {
  struct Case {
    std::string bytes;
    KXInteger max;
    char const* key;
    KXUTF8Mode mode = KXUTF8Strict;
  } const cases[] = {
      {"abc\xC3", 10, "KXStringUTF8_UTF16.BadEncoding"},
      {"\xE2\x82", 10, "KXStringUTF8_UTF16.BadEncoding"},
      {"\xF0\x9F\x98", 10, "KXStringUTF8_UTF16.BadEncoding"},
      {"abc", 2, "KXStringUTF8_UTF16.Toolong"},
      {"a\xF0\x9F\x98\x80", 2, "KXStringUTF8_UTF16.Toolong"},
      {"\xC3\xA9\xC3\xA9", 1, "KXStringUTF8_UTF16.Toolong"},
      {"\x80\x80\x80", 2, "KXStringUTF8_UTF16.Toolong", KXUTF8Lenient},  // one U+FFFD a byte
  };
  for (Case const& c : cases) {
    char16_t out[16];
    for (char16_t& u : out) u = u'#';
    KXInteger count = -1;
    KXError::GetLastError().Clear();
    EXPECT_EQ(KXStringUTF8_UTF16(c.bytes.data(), static_cast<KXInteger>(c.bytes.size()), out, c.max, count, c.mode),
              1)
        << Hex(c.bytes);
    KXError const& errors = KXError::GetLastError();
    ASSERT_EQ(errors.GetCount(), 1);
    EXPECT_STREQ(errors.GetFirstKey(), c.key);
    EXPECT_STREQ(errors[0].source, "KX.System.Data/Sources/KXString");
    for (KXInteger i = c.max; i < 16; ++i) EXPECT_EQ(out[i], u'#') << "nothing written past max";
  }
  KXError::GetLastError().Clear();
  EXPECT_TRUE(!KXString::ConvertCP("abc\xC3", KXCP_UTF8));
  EXPECT_STREQ(KXError::GetLastError().GetFirstKey(), "KXStringUTF8_UTF16.BadEncoding");
}

TEST(KXStringConvertTest, Utf8ReaderLengths) {
  char16_t out[8];
  KXInteger count = -1;
  ASSERT_EQ(KXStringUTF8_UTF16("ab\xC3\xA9\0zz", -1, out, 8, count), 0) << "n < 0 reads to the zero byte";
  EXPECT_EQ(count, 3);
  ASSERT_EQ(KXStringUTF8_UTF16("abc", 3, out, 3, count), 0) << "exactly max units fit";
  EXPECT_EQ(count, 3);
  ASSERT_EQ(KXStringUTF8_UTF16("", 0, out, 0, count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(KXString::FromBytes("ab\0cd", 5, KXCP_UTF8), u"ab") << "a zero byte ends the text";
}

// The units with every lone surrogate replaced by U+FFFD.
std::u16string WithoutLoneSurrogates(std::u16string units) {
  for (size_t i = 0; i < units.size(); ++i) {
    bool high = units[i] >= 0xD800 && units[i] <= 0xDBFF, low = units[i] >= 0xDC00 && units[i] <= 0xDFFF;
    if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
      ++i;
    else if (high || low)
      units[i] = u'\uFFFD';
  }
  return units;
}

TEST(KXStringConvertTest, Utf8RoundTripsRandomUtf16WithLoneSurrogates) {
  std::mt19937 random(2024);
  for (int round = 0; round < 20000; ++round) {
    std::u16string units = RandomUnits(random, 1 + static_cast<int>(random() % 40), true);
    KXString s = FromUnits(units);
    std::string bytes = Utf8(s);
    ASSERT_EQ(Units(FromUtf8(bytes)), WithoutLoneSurrogates(units)) << Hex(bytes);
    KXString::UTF8 view(s);
    ASSERT_EQ(std::string(view.Get(), static_cast<size_t>(view.Length())), bytes);
  }
  // Longer than the decoder's stack buffer.
  std::u16string large = RandomUnits(random, 5000, true);
  EXPECT_EQ(Units(FromUtf8(Utf8(FromUnits(large)))), WithoutLoneSurrogates(large));
}

TEST(KXStringConvertTest, Utf8AgreesWithPythonsCodec) {
  // Python's codec writes pairs as four-byte forms; its lone surrogates are
  // made U+FFFD first, as the writer does.
  std::mt19937 random(7);
  std::u16string units = RandomUnits(random, 200000, true);
  KXTest::RunResult r =
      KXTest::Run({kPython, "-c",
                   "import re, sys; d = sys.stdin.buffer.read().decode('utf-16-le', 'surrogatepass'); "
                   "sys.stdout.buffer.write(re.sub('[\\ud800-\\udfff]', '\\ufffd', d).encode('utf-8'))"},
                  ToUtf16le(units));
  ASSERT_EQ(r.status, 0) << r.err;
  std::string ours = Utf8(FromUnits(units));
  ASSERT_EQ(ours.size(), r.out.size());
  EXPECT_EQ(ours, r.out);
  EXPECT_EQ(Units(FromUtf8(r.out)), WithoutLoneSurrogates(units));
}

TEST(KXStringConvertTest, ConvertIntoABufferWritesWholeCharactersOnly) {
  KXString const s(u"a\u00e9\u20AC\U0001F600");
  struct Case {
    KXInteger size;
    std::string bytes;
  } const cases[] = {
      {1, ""},
      {2, "a"},
      {3, "a"},
      {4, "a\xC3\xA9"},
      {6, "a\xC3\xA9"},
      {7, "a\xC3\xA9\xE2\x82\xAC"},
      {10, "a\xC3\xA9\xE2\x82\xAC"},
      {11, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {64, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
  };
  for (Case const& c : cases) {
    char buffer[80];
    std::memset(buffer, '#', sizeof buffer);
    s.ConvertCP(buffer, c.size, KXCP_UTF8);
    EXPECT_EQ(Hex(buffer), Hex(c.bytes)) << c.size;
    EXPECT_EQ(buffer[c.size], '#') << "nothing written past size";
  }

  char buffer[8];
  std::memset(buffer, '#', sizeof buffer);
  s.ConvertCP(buffer, 0, KXCP_UTF8);
  EXPECT_EQ(buffer[0], '#');
  s.ConvertCP(buffer, 8, static_cast<KXCP>(7));
  EXPECT_STREQ(buffer, "") << "an unknown page writes an empty text";
  s.ConvertCP(buffer, 3, KXCP_CP1252);
  EXPECT_STREQ(buffer, "a\xE9");
  s.ConvertCP(buffer, 8, KXCP_CP1252);
  EXPECT_STREQ(buffer, "a\xE9\x80??") << "each unit of a pair becomes one byte";
  KXString().ConvertCP(buffer, 8, KXCP_UTF8);
  EXPECT_STREQ(buffer, "");
}

// ---------------------------------------------------------------- code pages

struct Page {
  KXCP cp;
  char const* iconvName;
  char const* pythonName;
};
Page const kPages[] = {{KXCP_CP1252, "CP1252", "cp1252"}, {KXCP_CP437, "CP437", "cp437"}, {KXCP_MacRoman, "MACINTOSH", "mac_roman"}};

std::u16string DecodeEachByte(KXCP cp, std::string const& bytes) {
  std::u16string units;
  for (char b : bytes) {
    KXString s = KXString::FromBytes(&b, 1, cp);
    EXPECT_EQ(s.Length(), 1);
    units += s.Get()[0];
  }
  return units;
}

TEST(KXStringConvertTest, CodePagesReadEveryByteAsIconvDoes) {
  for (Page const& page : kPages) {
    std::string bytes;
    for (int b = 1; b < 256; ++b) {
      bool undefined1252 = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
      if (page.cp == KXCP_CP1252 && undefined1252) continue;
      bytes += static_cast<char>(b);
    }
    KXTest::RunResult r = KXTest::Run({"iconv", "-f", page.iconvName, "-t", "UTF-16LE"}, bytes);
    ASSERT_EQ(r.status, 0) << r.err;
    std::u16string expected = FromUtf16le(r.out);
    std::u16string ours = DecodeEachByte(page.cp, bytes);
    ASSERT_EQ(ours.size(), expected.size());
    std::string differences;
    for (size_t i = 0; i < ours.size(); ++i)
      if (ours[i] != expected[i]) differences += Hex(bytes.substr(i, 1));
    // glibc's MACINTOSH predates the published table at these two bytes.
    EXPECT_EQ(differences, page.cp == KXCP_MacRoman ? "C6 F0 " : "") << page.iconvName;
    EXPECT_EQ(Units(KXString::FromBytes(bytes.data(), static_cast<KXInteger>(bytes.size()), page.cp)), ours);
  }
  EXPECT_EQ(DecodeEachByte(KXCP_CP1252, "\x81\x8D\x8F\x90\x9D"), u"     ") << "undefined 1252 bytes read as spaces";
  EXPECT_EQ(DecodeEachByte(KXCP_MacRoman, "\xC6\xF0"), u"\u2206\uF8FF");
}

TEST(KXStringConvertTest, CodePagesAgreeWithPythonInBothDirections) {
  // Python writes "?" for every unit a page cannot hold, as we do.
  std::u16string allUnits;
  for (char32_t u = 1; u < 0x10000; ++u) allUnits += static_cast<char16_t>(u);
  KXString const all = FromUnits(allUnits);
  for (Page const& page : kPages) {
    KXTest::RunResult r = KXTest::Run(
        {kPython, "-c",
         "import sys; c = sys.argv[1]; out = sys.stdout.buffer; "
         "out.write(b''.join(chr(u).encode(c, 'replace') for u in range(1, 0x10000))); "
         "out.write(bytes(range(128, 256)).decode(c, 'replace').encode('utf-16-le'))",
         page.pythonName});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.out.size(), 0xFFFFu + 256u);

    std::vector<char> encoded(0x10000 + 1);
    all.ConvertCP(encoded.data(), static_cast<KXInteger>(encoded.size()), page.cp);
    std::string ours(encoded.data(), 0xFFFF);
    std::string expected = r.out.substr(0, 0xFFFF);
    for (size_t i = 0; i < ours.size(); ++i)
      ASSERT_EQ(Hex(ours.substr(i, 1)), Hex(expected.substr(i, 1))) << page.pythonName << " unit " << i + 1;

    std::u16string decoded = FromUtf16le(r.out.substr(0xFFFF));
    std::string high;
    for (int b = 128; b < 256; ++b) high += static_cast<char>(b);
    std::u16string oursDecoded = DecodeEachByte(page.cp, high);
    for (int i = 0; i < 128; ++i) {
      if (decoded[i] == 0xFFFD) {
        EXPECT_EQ(oursDecoded[i], u' ') << "a byte undefined in " << page.pythonName;
      } else {
        EXPECT_EQ(oursDecoded[i], decoded[i]) << page.pythonName << " byte " << 128 + i;
      }
    }
  }
}

TEST(KXStringConvertTest, CodePageWriterPicksTheLowestByteOfAUnit) {
  // In 1252 the undefined bytes read as a space; a space is written as 0x20.
  char buffer[4];
  KXString(u" ").ConvertCP(buffer, 4, KXCP_CP1252);
  EXPECT_STREQ(buffer, " ");
  for (Page const& page : kPages) {
    for (int b = 1; b < 256; ++b) {
      char byte = static_cast<char>(b);
      KXString s = KXString::FromBytes(&byte, 1, page.cp);
      s.ConvertCP(buffer, 4, page.cp);
      KXString back = KXString::FromBytes(buffer, 1, page.cp);
      EXPECT_EQ(back, s) << page.pythonName << " byte " << b;
      EXPECT_LE(static_cast<unsigned char>(buffer[0]), b);
    }
  }
}

TEST(KXStringConvertTest, ReadingBytes) {
  EXPECT_TRUE(!KXString::ConvertCP(nullptr, KXCP_CP1252));
  EXPECT_TRUE(!KXString::ConvertCP("", KXCP_UTF8));
  EXPECT_TRUE(!KXString::ConvertCP("abc", static_cast<KXCP>(9)));
  EXPECT_EQ(KXString::ConvertCP("a\xE9", KXCP_CP1252), u"a\u00e9");
  EXPECT_EQ(KXString::ConvertCP("a\x82", KXCP_CP437), u"a\u00e9");
  EXPECT_EQ(KXString::ConvertCP("a\x8E", KXCP_MacRoman), u"a\u00e9");
  EXPECT_EQ(KXString::FromBytes("ab\0cd", 5, KXCP_CP1252), u"ab");
  EXPECT_EQ(KXString::FromBytes("\0cd", 3, KXCP_CP1252)._buffer, nullptr);
}

// ---------------------------------------------------------------- numbers


float FloatFromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

TEST(KXStringConvertTest, FormatExactTexts) {
  struct Case {
    float value;
    char const* text;
  } const cases[] = {
      {3.0f, "3"},
      {-0.5f, "-0.5"},
      {0.0f, "0"},
      {-0.0f, "0"},
      {1.25f, "1.25"},
      {0.5f, "0.5"},
      {0.1f, "0.1000000014901161193847661"},
      {123.456f, "123.45600128173828125"},
      {16777216.0f, "16777216"},
      {-1e10f, "-10000000000"},
      {std::numeric_limits<float>::infinity(), "+infini"},
      {-std::numeric_limits<float>::infinity(), "-infini"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
  };
  for (Case const& c : cases) EXPECT_EQ(Utf8(KXString::FormatExact(c.value)), c.text);
  EXPECT_EQ(Utf8(KXString::FormatExact(0.1, 17)), "0.1000000014901161193847661") << "the integer is not used";
  EXPECT_EQ(Utf8(KXString::FormatExact(1e300)), "+infini") << "narrowed to single precision";
}

TEST(KXStringConvertTest, FormatExactRoundTripsRandomFloats) {
  std::mt19937 random(99);
  int checked = 0;
  for (int i = 0; i < 300000; ++i) {
    float f = FloatFromBits(static_cast<uint32_t>(random()));
    if (std::isnan(f)) continue;
    KXString text = KXString::FormatExact(f);
    std::string bytes = Utf8(text);
    if (std::isinf(f)) continue;
    ASSERT_EQ(text.ToFloat(), f) << bytes;
    ASSERT_EQ(std::strtof(bytes.c_str(), nullptr), f) << bytes;
    ASSERT_EQ(bytes.find_first_of("eE"), std::string::npos) << bytes;
    if (bytes.find('.') != std::string::npos) {
      ASSERT_NE(bytes.back(), '0') << bytes;
    }
    ++checked;
  }
  EXPECT_GT(checked, 290000);
}

TEST(KXStringConvertTest, FormatShortestIsTheShortestTextThatReadsBackExactly) {
  struct Case {
    float value;
    char const* text;
  } const cases[] = {
      {0.7853982f, "0.7853982"}, {2000.0f, "2000"}, {0.1f, "0.1"},   {-0.70710677f, "-0.70710677"},
      {1e20f, "1e+20"},          {0.0f, "0"},       {-0.0f, "-0"},   {16777216.0f, "16777216"},
      {3.4028235e38f, "3.4028235e+38"},            {1e-45f, "1e-45"},
  };
  for (Case const& c : cases) EXPECT_EQ(Utf8(KXString::FormatShortest(c.value)), c.text);
  // Every finite float reads back as itself, in at most 15 characters
  // ("-1.32813175e-05"); six significant digits, as "%g" writes, would lose
  // most of them.
  std::mt19937 random(7);
  for (int i = 0; i < 200000; ++i) {
    float f = FloatFromBits(static_cast<uint32_t>(random()));
    if (!std::isfinite(f)) continue;
    KXString text = KXString::FormatShortest(f);
    std::string bytes = Utf8(text);
    float back = text.ToFloat();
    ASSERT_EQ(std::memcmp(&f, &back, 4), 0) << bytes;
    ASSERT_LE(bytes.size(), 15u) << bytes;
  }
}

TEST(KXStringConvertTest, FormatExactSumsSeventeenDigitPowersOfTwo) {
  // Python computes the same texts with exact decimal arithmetic: each power
  // of two rounded half up to 17 significant digits, the integer and the
  // fraction powers summed separately.
  std::mt19937 random(5);
  std::vector<uint32_t> bits;
  for (uint32_t e = 0; e < 255; ++e) {
    bits.push_back(e << 23);
    bits.push_back((e << 23) | 0x7FFFFF);
    bits.push_back((e << 23) | 1);
  }
  while (bits.size() < 60000) {
    uint32_t b = static_cast<uint32_t>(random());
    if (((b >> 23) & 0xFF) != 0xFF) bits.push_back(b);
  }
  std::string input, ours;
  char line[16];
  for (uint32_t b : bits) {
    std::snprintf(line, sizeof line, "%08x\n", b);
    input += line;
    ours += Utf8(KXString::FormatExact(FloatFromBits(b))) + "\n";
  }
  char const* script = R"(
import sys
from decimal import Decimal, Context, ROUND_HALF_UP
exact = Context(prec=1000)
row = Context(prec=17, rounding=ROUND_HALF_UP)
def power(k):
    return row.plus(exact.power(Decimal(2), k))
out = []
for line in sys.stdin:
    b = int(line, 16)
    negative, e, m = b >> 31, (b >> 23) & 0xFF, b & 0x7FFFFF
    if e == 0 and m == 0:
        out.append('0'); continue
    if e == 0:
        ks = [-(126 + i) for i in range(1, 24) if m >> (23 - i) & 1]
    else:
        ks = [e - 127] + [e - 127 - 1 - i for i in range(23) if m >> (22 - i) & 1]
    whole = sum((power(k) for k in ks if k >= 0), Decimal(0))
    frac = sum((power(k) for k in ks if k < 0), Decimal(0))
    assert frac < 1
    text = str(int(whole))
    if frac:
        text += '.' + format(frac, 'f')[2:].rstrip('0')
    out.append(('-' if negative else '') + text)
sys.stdout.write('\n'.join(out) + '\n')
)";
  KXTest::RunResult r = KXTest::Run({kPython, "-c", script}, input);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.out.size(), ours.size());
  size_t at = 0;
  for (uint32_t b : bits) {
    size_t end = r.out.find('\n', at);
    ASSERT_EQ(ours.substr(at, end - at), r.out.substr(at, end - at)) << std::hex << b;
    at = end + 1;
  }
}

TEST(KXStringConvertTest, ShortNumberTextsMatchPrintf) {
  struct Case {
    double value;
    char const* text;
  } const cases[] = {
      {0.1, "0.1"}, {1e6, "1e+06"}, {123456, "123456"}, {1234567, "1.23457e+06"}, {1e-5, "1e-05"},
      {-0.0, "-0"}, {0.0001, "0.0001"}, {2.5, "2.5"},
  };
  for (Case const& c : cases) EXPECT_EQ(Utf8(KXString::Format(c.value)), c.text);
  EXPECT_EQ(Utf8(KXString::Format(0.1f)), "0.1");
  EXPECT_EQ(Utf8(KXString::Format(-2147483647 - 1)), "-2147483648");
  EXPECT_EQ(Utf8(KXString::Format(4294967295u)), "4294967295");
  EXPECT_EQ(Utf8(KXString::FormatHex(255)), "000000ff");
  EXPECT_EQ(Utf8(KXString::FormatHex(0xDEADBEEFu)), "deadbeef");
  EXPECT_EQ(Utf8(KXString::FormatHex(0)), "00000000");

  std::mt19937_64 random(3);
  char text[64];
  for (int i = 0; i < 100000; ++i) {
    uint64_t bits = random();
    double d;
    std::memcpy(&d, &bits, 8);
    if (i % 2) d = static_cast<double>(static_cast<int64_t>(bits % 2000001) - 1000000) / 1000.0;
    std::snprintf(text, sizeof text, "%g", d);
    ASSERT_EQ(Utf8(KXString::Format(d)), text);
    float f = static_cast<float>(d);
    std::snprintf(text, sizeof text, "%g", static_cast<double>(f));
    ASSERT_EQ(Utf8(KXString::Format(f)), text);
    int n = static_cast<int>(static_cast<uint32_t>(bits));
    std::snprintf(text, sizeof text, "%d", n);
    ASSERT_EQ(Utf8(KXString::Format(n)), text);
  }
}

TEST(KXStringConvertTest, ReadingNumbers) {
  struct Case {
    char16_t const* text;
    double number;
    int integer;
    bool truth;
  } const cases[] = {
      {u"", 0, 0, false},           {u"1.5", 1.5, 1, true},        {u"  2e3x", 2000, 2, true},
      {u"abc", 0, 0, false},         {u"-0.25", -0.25, 0, false},   {u".5", 0.5, 0, false},
      {u"1,5", 1, 1, true},          {u"42", 42, 42, true},         {u"-7", -7, -7, true},
      {u"true", 0, 0, true},         {u"TRUE", 0, 0, true},         {u"True", 0, 0, false},
      {u"yes", 0, 0, false},         {u"2", 2, 2, true},            {u"99999999999", 99999999999.0, 2147483647, true},
      {u"-99999999999", -99999999999.0, -2147483647 - 1, true},
  };
  for (Case const& c : cases) {
    KXString s(c.text);
    EXPECT_EQ(s.ToDouble(), c.number) << testing::PrintToString(s);
    EXPECT_EQ(s.ToFloat(), static_cast<float>(c.number)) << testing::PrintToString(s);
    EXPECT_EQ(s.ToInt(), c.integer) << testing::PrintToString(s);
    EXPECT_EQ(s.ToBool(), c.truth) << testing::PrintToString(s);
  }
  // Longer than any stack buffer.
  KXString longText(std::u16string(300, u'0').append(u"12.5").c_str());
  EXPECT_EQ(longText.ToDouble(), 12.5);
}

TEST(KXStringConvertTest, ParseHex) {
  struct Case {
    char16_t const* text;
    int result;
    KXUInteger value;
  } const cases[] = {
      {u"FFffFFff", 0, 4294967295u}, {u"", 0, 0},        {u"0", 0, 0},          {u"00000001", 0, 1},
      {u"a", 0, 10},                 {u"12345678", 0, 0x12345678u},           {u"123456789", 1, 77},
      {u"12g", 1, 77},               {u" 12", 1, 77},    {u"-1", 1, 77},        {u"0x1", 1, 77},
  };
  for (Case const& c : cases) {
    KXString s(c.text);
    KXUInteger value = 77;
    KXError::GetLastError().Clear();
    EXPECT_EQ(s.ParseHex(value), c.result) << testing::PrintToString(s);
    EXPECT_EQ(value, c.value) << testing::PrintToString(s);
    if (c.result) {
      KXError const& errors = KXError::GetLastError();
      ASSERT_EQ(errors.GetCount(), 1);
      EXPECT_STREQ(errors.GetFirstKey(), "ParseHex.BadFormat");
      ASSERT_EQ(errors[0].arguments.GetCount(), 1);
      EXPECT_EQ(errors[0].arguments[0], s);
    }
  }
}

TEST(KXStringConvertTest, NumberTextIgnoresTheProcessLocale) {
  KXTest::ScopedLocale french("fr_FR.UTF-8");  // a decimal comma
  KX_REQUIRE_LOCALE(french);
  char text[32];
  std::snprintf(text, sizeof text, "%g", 1.5);
  ASSERT_STREQ(text, "1,5") << "the locale is in force";
  EXPECT_EQ(KXString(u"1.5").ToDouble(), 1.5);
  EXPECT_EQ(KXString(u"1,5").ToDouble(), 1.0);
  EXPECT_EQ(KXString(u"2.75").ToFloat(), 2.75f);
  EXPECT_EQ(Utf8(KXString::Format(1.5)), "1.5");
  EXPECT_EQ(Utf8(KXString::Format(1.5e-7)), "1.5e-07");
  EXPECT_EQ(Utf8(KXString::FormatExact(1.5)), "1.5");
  EXPECT_EQ(KXString::FormatExact(0.1).ToFloat(), 0.1f);
}

// ---------------------------------------------------------------- URL and XML

TEST(KXStringConvertTest, UrlEscaping) {
  struct Case {
    char16_t const *text, *encoded;
  } const cases[] = {
      {u"a b/\u00e9", u"a%20b%2f%e9"},
      {u"AZaz09-_.!~*'()", u"AZaz09-_.!~*'()"},
      {u"\u20AC+%&=?", u"%80%2b%25%26%3d%3f"},
      {u"\u4E2D", u"%3f"},
  };
  for (Case const& c : cases) {
    KXString encoded = KXString(c.text).EncodeURL();
    EXPECT_EQ(encoded, c.encoded) << testing::PrintToString(encoded);
    KXString decoded;
    EXPECT_EQ(encoded.DecodeURL(decoded), 0);
    if (c.text[0] != u'\u4E2D') {
      EXPECT_EQ(decoded, c.text) << testing::PrintToString(decoded);
    }
  }
  EXPECT_TRUE(!KXString().EncodeURL());

  struct Decode {
    char16_t const *text, *decoded;
  } const decodes[] = {
      {u"a+b", u"a b"},      {u"%41%42", u"AB"},   {u"%4g", u"\x04"},     {u"%e9t%C3%A9", u"\u00e9t\u00c3\u00a9"},
      {u"a%zzb", u"a"},      {u"\u0141x", u"Ax"},  {u"100%", u"keep"},     {u"%4", u"keep"},
      {u"", u""},
  };
  for (Decode const& d : decodes) {
    KXString out(u"keep");
    EXPECT_EQ(KXString(d.text).DecodeURL(out), 0);
    EXPECT_EQ(out, d.decoded) << testing::PrintToString(KXString(d.text)) << " -> " << testing::PrintToString(out);
  }

  std::mt19937 random(11);
  for (int round = 0; round < 2000; ++round) {
    std::u16string units;
    for (int i = 0, n = 1 + static_cast<int>(random() % 30); i < n; ++i) {
      char byte = static_cast<char>(1 + random() % 255);
      units += KXString::FromBytes(&byte, 1, KXCP_CP1252).Get()[0];
    }
    KXString s = FromUnits(units);
    KXString back;
    ASSERT_EQ(s.EncodeURL().DecodeURL(back), 0);
    ASSERT_EQ(back, s) << testing::PrintToString(s);
  }
}

TEST(KXStringConvertTest, XmlEscaping) {
  struct Case {
    char16_t const *text, *encoded;
  } const cases[] = {
      {u"<a & b>", u"&lt;a &amp; b&gt;"},
      {u"\"q\" 'a'", u"&quot;q&quot; &apos;a&apos;"},
      {u"&lt;", u"&amp;lt;"},
      {u"plain", u"plain"},
  };
  for (Case const& c : cases) {
    KXString encoded = KXString(c.text).EncodeXML();
    EXPECT_EQ(encoded, c.encoded) << testing::PrintToString(encoded);
    KXString decoded;
    EXPECT_EQ(encoded.DecodeXML(decoded), 0);
    EXPECT_EQ(decoded, c.text) << testing::PrintToString(decoded);
  }
  KXString out;
  EXPECT_EQ(KXString(u"&amp;lt; &#65; &nbsp;").DecodeXML(out), 0);
  EXPECT_EQ(out, u"&lt; &#65; &nbsp;") << "only the five entities are known";
}

}  // namespace
