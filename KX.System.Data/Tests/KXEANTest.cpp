// EAN-13 checks and bar widths; the widths of a code for every first digit
// are compared with the modules that zint encodes for it.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "KXEAN.h"
#include "KXError.h"
#include "KXTestKit.h"

namespace {

// The check digit of the first twelve digits.
char CheckDigit(std::string const& twelve) {
  int sum = 0;
  for (int i = 0; i < 12; ++i) sum += (twelve[i] - '0') * (i % 2 ? 3 : 1);
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

// The widths of the runs of zint's module dump (hexadecimal bytes, the 95
// modules first, padded to whole bytes).
std::vector<KXInteger> ZintWidths(std::string const& code) {
  KXTest::RunResult r = KXTest::Run({"zint", "-b", "EANX", "--dump", "-d", code});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string bits;
  for (char c : r.out) {
    int v = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (v < 0) continue;
    for (int b = 3; b >= 0; --b) bits += (v >> b) & 1 ? '1' : '0';
  }
  bits = bits.substr(0, 95);
  std::vector<KXInteger> widths;
  for (size_t i = 0; i < bits.size();) {
    size_t j = i;
    while (j < bits.size() && bits[j] == bits[i]) ++j;
    widths.push_back(static_cast<KXInteger>(j - i));
    i = j;
  }
  return widths;
}

TEST(KXEANTest, CheckCodeErrors) {
  EXPECT_EQ(KXEAN::CheckCode(u"4006381333931"), 0);
  struct Case {
    char16_t const* code;
    char const* key;
    char16_t const* argument;  // the first argument
  } const cases[] = {
      {u"400638133393", "CheckCode.BadLength", u"400638133393"},
      {u"", "CheckCode.BadLength", u""},
      {u"40063813339312", "CheckCode.BadLength", u"40063813339312"},
      {u"4006381A33931", "CheckCode.BadCharacter", u"4006381A33931"},
      {u"400638133393 ", "CheckCode.BadCharacter", u"400638133393 "},
      {u"4006381333932", "CheckCode.BadCRC", u"1"},  // the correct check digit
      {u"4006381333930", "CheckCode.BadCRC", u"1"},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(KXEAN::CheckCode(c.code), 1) << KXString::UTF8(KXString(c.code)).Get();
    KXError const& e = KXError::GetLastError();
    ASSERT_EQ(e.GetCount(), 1);
    EXPECT_STREQ(e[0].key, c.key);
    EXPECT_STREQ(e[0].source, "KX.System.Data/Sources/KXEAN");
    ASSERT_GE(e[0].arguments.GetCount(), 1);
    EXPECT_EQ(e[0].arguments[0], KXString(c.argument)) << KXString::UTF8(e[0].arguments[0]).Get();
  }
  ASSERT_EQ(KXEAN::CheckCode(u"400638133393"), 1);
  ASSERT_EQ(KXError::GetLastError().GetCount(), 1);
  ASSERT_GE(KXError::GetLastError()[0].arguments.GetCount(), 2);
  EXPECT_EQ(KXError::GetLastError()[0].arguments[1], u"12");  // the length
  ASSERT_EQ(KXEAN::CheckCode(u"4006381333932"), 1);
  ASSERT_EQ(KXError::GetLastError().GetCount(), 1);
  ASSERT_GE(KXError::GetLastError()[0].arguments.GetCount(), 2);
  EXPECT_EQ(KXError::GetLastError()[0].arguments[1], u"4006381333932");
}

TEST(KXEANTest, BarWidthsMatchZintForEveryFirstDigit) {
  KX_REQUIRE_PROGRAM("zint", "zint");
  std::mt19937 rng(12);
  for (int first = 0; first <= 9; ++first) {
    std::string code(1, static_cast<char>('0' + first));
    for (int i = 0; i < 11; ++i) code += static_cast<char>('0' + rng() % 10);
    code += CheckDigit(code);
    KXTList<KXInteger> widths;
    ASSERT_EQ(KXEAN::CreateBarCode(KXString::ConvertCP(code.c_str(), KXCP_UTF8), widths), 0) << code;
    ASSERT_EQ(widths.count, 59);
    KXInteger modules = 0;
    for (KXInteger w : widths) modules += w;
    EXPECT_EQ(modules, 95);
    std::vector<KXInteger> ours(widths.begin(), widths.end()), zint = ZintWidths(code);
    EXPECT_EQ(ours, zint) << code;

    // The probe prints zint's widths too.
    KXTest::RunResult probe = KXTest::Probe({"ean-bars", code});
    ASSERT_EQ(probe.status, 0) << probe.err;
    std::string expected;
    for (KXInteger w : zint) expected += (expected.empty() ? "" : " ") + std::to_string(w);
    EXPECT_EQ(probe.out, expected + "\n");
  }
}

TEST(KXEANTest, FirstDigitZeroIsAllLCodeAndWidthsAppend) {
  KXTList<KXInteger> widths;
  ASSERT_EQ(KXEAN::CreateBarCode(u"0012345678905", widths), 0);
  // Digits 2 to 7 (0, 1, 2, 3, 4, 5) in the L code after the start guard.
  KXInteger const left[] = {1, 1, 1, 3, 2, 1, 1, 2, 2, 2, 1, 2, 1, 2, 2, 1, 4, 1, 1, 1, 1, 3, 2, 1, 2, 3, 1};
  for (int i = 0; i < 27; ++i) EXPECT_EQ(widths[i], left[i]) << i;
  ASSERT_EQ(KXEAN::CreateBarCode(u"0012345678905", widths), 0);
  EXPECT_EQ(widths.count, 118);

  EXPECT_EQ(KXEAN::CreateBarCode(u"0012345678906", widths), 1);
  EXPECT_EQ(widths.count, 118);  // nothing appended on failure
  KXTest::RunResult probe = KXTest::Probe({"ean-bars", "0012345678906"});
  EXPECT_EQ(probe.status, 1);
  EXPECT_EQ(probe.err, "CheckCode.BadCRC\n");
}

}  // namespace
