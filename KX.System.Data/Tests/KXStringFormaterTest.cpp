// The string formatter: arguments as texts, numbered placeholders, and sizes
// scaled by powers of 1,024.

#include <gtest/gtest.h>

#include <string>

#include "KXStringFormater.h"

namespace {


TEST(KXStringFormaterTest, FormatFillsPlaceholders) {
  KXStringFormater f;
  f << KXString(u"a.txt") << 5;
  struct Case {
    char16_t const *pattern, *result;
  } const cases[] = {
      {u"File %1 not found (%2)", u"File a.txt not found (5)"},
      {u"100%%", u"100%"},
      {u"[%3]", u"[]"},
      {u"[%0][%a][%%1]", u"[][][%1]"},
      {u"%2%1%2", u"5a.txt5"},
      {u"%10", u"a.txt0"},
      {u"a\\nb", u"a\nb"},
      {u"a\\\\b", u"a\\b"},
      {u"a\\xb", u"ab"},
      {u"end%", u"end"},
      {u"end\\", u"end"},
      {u"", u""},
  };
  for (Case const& c : cases) {
    KXString result = f.Format(KXString(c.pattern));
    EXPECT_EQ(result, c.result) << testing::PrintToString(KXString(c.pattern)) << " -> "
                                << testing::PrintToString(result);
  }
  EXPECT_EQ(KXStringFormater().Format(KXString(u"%1 and %2")), u" and ");
}

TEST(KXStringFormaterTest, ArgumentsBecomeTexts) {
  KXStringFormater f;
  f << -5 << 4000000000u << 0.5f << 1e7f << KXString(u"s") << u"t" << KXString();
  char16_t const* const expected[] = {u"-5", u"4000000000", u"0.5", u"1e+07", u"s", u"t", u""};
  ASSERT_EQ(f.GetParams().GetCount(), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(f[i], expected[i]) << i << ": " << testing::PrintToString(f[i]);
  EXPECT_EQ(&f.GetParams(), &f);

  KXStringFormater copy(f);
  copy << 1;
  EXPECT_EQ(copy.GetCount(), 8);
  EXPECT_EQ(f.GetCount(), 7);
  EXPECT_EQ(copy.Format(KXString(u"%1|%7|%8")), u"-5||1");

  // 64-bit sizes and positions keep every digit.
  KXStringFormater big;
  big << int64_t(-5000000000) << uint64_t(18446744073709551615u);
  EXPECT_EQ(big.Format(KXString(u"%1 %2")), u"-5000000000 18446744073709551615");
}

TEST(KXStringFormaterTest, Format1024ScalesByPowersOf1024) {
  struct Case {
    uint64_t value;
    char16_t const* text;
  } const cases[] = {
      {0, u"0 B"},
      {10239, u"10239 B"},
      {10240, u"10 kB"},
      {5000000, u"4882 kB"},
      {10485759, u"10239 kB"},
      {10485760, u"10 MB"},
      {uint64_t(10240) << 40, u"10 PB"},
      {UINT64_MAX, u"16383 PB"},
  };
  KXString const unit(u"B");
  for (Case const& c : cases) {
    KXString text = KXStringFormater::Format1024(c.value, unit);
    EXPECT_EQ(text, c.text) << c.value << ": " << testing::PrintToString(text);
  }
  EXPECT_EQ(KXStringFormater::Format1024(4294967295u, unit), u"4095 MB");
  EXPECT_EQ(KXStringFormater::Format1024(0u, KXString(u"octets")), u"0 octets");
}

}  // namespace
