#pragma once
// One table of UTF-8 texts, well-formed and ill-formed, and Python's codec's
// verdict on each: every reader of UTF-8 in the system is checked against
// it, strictly and leniently, so that they all keep the same rules.

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "KXString.h"
#include "KXTestKit.h"

namespace KXTest {

/// Hand-picked texts at the edges of every rule, then random texts made
/// mostly of the bytes that matter. None holds a zero, CR or LF byte, so
/// that each can stand as a line or an element's text.
inline std::vector<std::string> Utf8Cases() {
  std::vector<std::string> texts = {
      // Well-formed: each length at the edges of its ranges.
      "A~", "\xC2\x80\xDF\xBF", "\xE0\xA0\x80\xE0\xBF\xBF", "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF",
      "\xF0\x90\x80\x80", "\xF3\xBF\xBF\xBF\xF4\x8F\xBF\xBF", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
      // Overlong forms: never the shorter character ("C0 AF" is not "/").
      "\xC0\xAF", "\xC1\xBF", "\xE0\x80\xAF", "\xE0\x9F\xBF", "\xF0\x80\x80\xAF", "\xF0\x8F\xBF\xBF",
      "/..\xC0\xAF..\xE0\x80\xAF" "etc",
      // Surrogates, alone and as the six-byte form of a pair.
      "\xED\xA0\x80", "\xED\xBF\xBF", "\xED\xA0\xBD\xED\xB8\x80", "a\xED\xB0\x80z",
      // Above U+10FFFF, and bytes that never start a sequence.
      "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xF7\xBF\xBF\xBF", "\xF8\x88\x80\x80\x80", "\xFC\x84\x80\x80\x80\x80",
      "\xFE\xFF",
      // Stray continuation bytes.
      "\x80", "a\xBFz", "\x80\x80\x80", "\xC3\xA9\xA9",
      // Cut-short sequences: at the end, and before another character,
      // which is kept ("C3 41" is not U+00C1).
      "\xC3", "\xE2\x82", "\xF0\x9F\x98", "abc\xC3", "\xC3\x41", "\xE2\x82\x41", "\xF0\x9F\x98\x41",
      "\xE2\xC3\xA9", "\xF0\x9F\xF0\x9F\x98\x80", "\xE1\x80\xE2\xF0\x91\x92\xF1\xBF\x41",
  };
  unsigned char const pieces[] = {'a', 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                                  0xDF, 0xE0, 0xE1, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};
  std::mt19937 random(20);
  for (int i = 0; i < 2000; ++i) {
    std::string text;
    for (int k = 1 + static_cast<int>(random() % 12); k > 0; --k)
      text += static_cast<char>(pieces[random() % sizeof pieces]);
    texts.push_back(text);
  }
  return texts;
}

/// Python's verdict on one text, in UTF-16LE hexadecimal.
struct Utf8Verdict {
  std::string strict;    // the strict reading; "!" when the codec refuses the text
  std::string replaced;  // the reading with errors="replace"
  std::string base64;    // the text's bytes in Base64 (base64.b64encode)
};

/// Python's codec's verdicts on the texts, in one run (a test failure and an
/// empty list when python3 cannot run).
inline std::vector<Utf8Verdict> PythonUtf8Verdicts(std::vector<std::string> const& texts) {
  static char const kHex[] = "0123456789abcdef";
  std::string input;
  for (std::string const& text : texts) {
    for (unsigned char c : text) input += {kHex[c >> 4], kHex[c & 15]};
    input += '\n';
  }
  RunResult r = Run({"/usr/bin/python3", "-c",
                     "import base64, sys\n"
                     "for line in sys.stdin.read().split('\\n')[:-1]:\n"
                     "    b = bytes.fromhex(line)\n"
                     "    try: strict = b.decode('utf-8').encode('utf-16-le').hex()\n"
                     "    except UnicodeDecodeError: strict = '!'\n"
                     "    replaced = b.decode('utf-8', 'replace').encode('utf-16-le').hex()\n"
                     "    print(strict, replaced, base64.b64encode(b).decode())\n"},
                    input);
  EXPECT_EQ(r.status, 0) << r.err << " (python3 is the Debian package python3)";
  std::vector<Utf8Verdict> verdicts;
  for (size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = r.out.substr(start, end - start);
    size_t a = line.find(' '), b = line.rfind(' ');
    verdicts.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
  }
  EXPECT_EQ(verdicts.size(), texts.size()) << "one verdict a text";
  return verdicts;
}

/// UTF-16 units in the form of the verdicts: each unit's little-endian
/// bytes in hexadecimal.
inline std::string Utf16Hex(char16_t const* units, KXInteger n) {
  std::string out;
  char digits[8];
  for (KXInteger i = 0; i < n; ++i) {
    std::snprintf(digits, sizeof digits, "%02x%02x", units[i] & 0xFF, units[i] >> 8);
    out += digits;
  }
  return out;
}

inline std::string Utf16Hex(KXString const& s) { return Utf16Hex(s.Get(), s.Length()); }

/// The text's bytes in hexadecimal, for failure messages.
inline std::string BytesHex(std::string const& text) {
  std::string out;
  char digits[4];
  for (unsigned char c : text) {
    std::snprintf(digits, sizeof digits, "%02x", c);
    out += digits;
  }
  return out;
}

/// The bytes that pairs of hexadecimal digits stand for; spaces between the
/// pairs are passed over.
inline std::string FromHex(std::string const& text) {
  std::string digits;
  for (char c : text)
    if (c != ' ') digits += c;
  std::string out;
  for (size_t i = 0; i + 1 < digits.size(); i += 2)
    out += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
  return out;
}

/// Calls check(text, verdict) on every text of Utf8Cases() with Python's
/// verdict on it, under a trace of the text's bytes, until a check fails
/// fatally.
template <class Check>
void ForEachUtf8Case(Check check) {
  std::vector<std::string> const texts = Utf8Cases();
  std::vector<Utf8Verdict> const python = PythonUtf8Verdicts(texts);
  ASSERT_EQ(python.size(), texts.size());
  for (size_t i = 0; i < texts.size() && !::testing::Test::HasFatalFailure(); ++i) {
    SCOPED_TRACE(BytesHex(texts[i]));
    check(texts[i], python[i]);
  }
}

}  // namespace KXTest
