// Wildcard patterns with "*", against a table and against Python's fnmatch.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "KXStringPattern.h"
#include "KXTestKit.h"

namespace {

bool Matches(char16_t const* pattern, char16_t const* text) {
  KXStringPattern p;
  EXPECT_EQ(p.Set(KXString(pattern)), 0);
  return p.Test(KXString(text));
}

TEST(KXStringPatternTest, Table) {
  struct Case {
    char16_t const *pattern, *text;
    bool match;
  } const cases[] = {
      {u"*", u"", true},          {u"*", u"abc", true},       {u"a*", u"abc", true},
      {u"a*", u"bab", false},     {u"*.xml", u"x.xml", true}, {u"*.xml", u".xml", true},
      {u"*.xml", u"x.xmlx", false}, {u"a*b*c", u"aXbYc", true}, {u"a*b*c", u"abc", true},
      {u"a*b*c", u"acb", false},  {u"", u"", false},          {u"", u"a", false},
      {u"abc", u"abc", true},     {u"abc", u"abcd", false},   {u"abc", u"ab", false},
      {u"a*a", u"a", false},      {u"a*a", u"aa", true},      {u"a*a", u"aba", true},
      {u"ab*ba", u"aba", false},  {u"ab*ba", u"abba", true},  {u"a*b*b", u"ab", false},
      {u"a*b*b", u"abb", true},   {u"*a*", u"", false},       {u"*a*", u"bab", true},
      {u"**", u"", true},         {u"**", u"x", true},        {u"a**b", u"ab", true},
      {u"*ab*ab", u"abab", true}, {u"*ab*ab", u"ab", false},  {u"x*", u"", false},
      {u"*x", u"", false},        {u"*b*a", u"ba", true},     {u"*b*a", u"ab", false},
  };
  for (Case const& c : cases)
    EXPECT_EQ(Matches(c.pattern, c.text), c.match)
        << KXString::UTF8(KXString(c.pattern)).Get() << " on '" << KXString::UTF8(KXString(c.text)).Get() << "'";

  KXStringPattern p;
  ASSERT_EQ(p.Set(KXString(u"a*")), 0);
  ASSERT_EQ(p.Set(KXString(u"b")), 0);
  EXPECT_FALSE(p.Test(KXString(u"abc"))) << "Set replaces the pieces";
  EXPECT_TRUE(p.Test(KXString(u"b")));
  EXPECT_FALSE(KXStringPattern().Test(KXString(u"")));
}

TEST(KXStringPatternTest, AgreesWithFnmatchOnRandomPatterns) {
  std::mt19937 random(31);
  std::string input;
  std::vector<bool> ours;
  for (int i = 0; i < 20000; ++i) {
    std::string pattern, text;
    for (int k = 1 + static_cast<int>(random() % 6); k > 0; --k) pattern += "ab*"[random() % 3];
    for (int k = static_cast<int>(random() % 8); k > 0; --k) text += "ab"[random() % 2];
    input += pattern + " " + text + "\n";
    KXStringPattern p;
    EXPECT_EQ(p.Set(KXString::ConvertCP(pattern.c_str(), KXCP_UTF8)), 0);
    ours.push_back(p.Test(KXString::ConvertCP(text.c_str(), KXCP_UTF8)));
  }
  KXTest::RunResult r = KXTest::Run(
      {"/usr/bin/python3", "-c",
       "import sys, fnmatch\n"
       "for line in sys.stdin:\n"
       "    p, _, t = line.rstrip('\\n').partition(' ')\n"
       "    sys.stdout.write('1' if fnmatch.fnmatchcase(t, p) else '0')\n"},
      input);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.out.size(), ours.size());
  size_t line = 0;
  for (size_t i = 0; i < ours.size(); ++i) {
    size_t end = input.find('\n', line);
    EXPECT_EQ(ours[i], r.out[i] == '1') << input.substr(line, end - line);
    line = end + 1;
  }
}

}  // namespace
