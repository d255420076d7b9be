// The text writer: strings in a code page and numbers in the "C" locale's
// forms.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>

#include "KXStreamWriter.h"
#include "KXTestKit.h"
#include "KXTestStreams.h"

using namespace KXTestStreams;

namespace {

std::string Written(std::function<int(KXStreamWriter&)> const& write, KXCP cp = KXCP_UTF8) {
  KXStreamBufferMemory m;
  KXStreamWriter w(m, cp);
  EXPECT_EQ(write(w), 0);
  return Bytes(m);
}

TEST(KXStreamWriter, NumbersTakeTheirFixedForms) {
  struct Case {
    std::function<int(KXStreamWriter&)> write;
    char const* text;
  } const cases[] = {
      {[](KXStreamWriter& w) { return w.Write(0.00001f); }, "0"},
      {[](KXStreamWriter& w) { return w.Write(-0.00009f); }, "0"},
      {[](KXStreamWriter& w) { return w.Write(0.0001f); }, "0.000100"},
      {[](KXStreamWriter& w) { return w.Write(1.5f); }, "1.500000"},
      {[](KXStreamWriter& w) { return w.Write(-2.25f); }, "-2.250000"},
      {[](KXStreamWriter& w) { return w.Write(3e9f); }, "3000000000.000000"},
      {[](KXStreamWriter& w) { return w.Write(std::numeric_limits<float>::quiet_NaN()); }, "nan"},
      {[](KXStreamWriter& w) { return w.Write(2.0); }, "2"},
      {[](KXStreamWriter& w) { return w.Write(0.1); }, "0.1"},
      {[](KXStreamWriter& w) { return w.Write(1234567.0); }, "1.23457e+06"},
      {[](KXStreamWriter& w) { return w.Write(0.0001); }, "0.0001"},
      {[](KXStreamWriter& w) { return w.Write(0.00001); }, "1e-05"},
      {[](KXStreamWriter& w) { return w.Write(-3); }, "-3"},
      {[](KXStreamWriter& w) { return w.Write(-2147483647 - 1); }, "-2147483648"},
      {[](KXStreamWriter& w) { return w.Write(4294967295u); }, "4294967295"},
  };
  // A locale with a decimal comma changes nothing.
  KXTest::ScopedLocale french("fr_FR.UTF-8");
  KX_REQUIRE_LOCALE(french);
  char text[8];
  std::snprintf(text, sizeof text, "%g", 1.5);
  ASSERT_STREQ(text, "1,5") << "the locale is in force";
  for (Case const& c : cases) EXPECT_EQ(Written(c.write), c.text);
}

TEST(KXStreamWriter, StringsAreEncodedInTheCodePage) {
  KXString const accented(u"caf\u00e9 \u20ac");
  EXPECT_EQ(Written([&](KXStreamWriter& w) { return w.Write(accented); }), "caf\xc3\xa9 \xe2\x82\xac");
  EXPECT_EQ(Written([&](KXStreamWriter& w) { return w.Write(accented); }, KXCP_CP1252), "caf\xe9 \x80");
  EXPECT_EQ(Written([&](KXStreamWriter& w) { return w.Write(u"\u00e9t\u00e9"); }, KXCP_MacRoman), "\x8et\x8e");
  // UTF-8 text goes out as it is, or re-encoded for a single-byte page.
  EXPECT_EQ(Written([](KXStreamWriter& w) { return w.Write("d\xc3\xa9j\xc3\xa0"); }), "d\xc3\xa9j\xc3\xa0");
  EXPECT_EQ(Written([](KXStreamWriter& w) { return w.Write("d\xc3\xa9j\xc3\xa0"); }, KXCP_CP1252), "d\xe9j\xe0");
  EXPECT_EQ(Written([](KXStreamWriter& w) { return w.Write(KXString()); }), "");
  EXPECT_EQ(Written([](KXStreamWriter& w) { return w.Write(static_cast<char const*>(nullptr)); }), "");

  // Long strings (past the stack buffer) come out whole.
  for (KXInteger n : {1023, 1024, 5000}) {
    KXString s;
    char16_t* u = s.Write(n);
    for (KXInteger i = 0; i < n; ++i) u[i] = u'\u20ac';
    std::string expected;
    for (KXInteger i = 0; i < n; ++i) expected += "\xe2\x82\xac";
    EXPECT_EQ(Written([&](KXStreamWriter& w) { return w.Write(s); }), expected) << n;
  }
}

TEST(KXStreamWriter, PassesTheTargetsFailureOn) {
  Broken broken;
  KXStreamWriter w(broken, KXCP_UTF8);
  EXPECT_EQ(w.Write(u"x"), 1);
  EXPECT_EQ(w.Write(7), 1);
  EXPECT_STREQ(FirstKey(), "Test.Failed");
}

}  // namespace
