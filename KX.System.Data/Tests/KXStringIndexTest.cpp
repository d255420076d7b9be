// The prefix index: which indexed string a text begins with.

#include <gtest/gtest.h>

#include <string>

#include "KXStringIndex.h"

namespace {

KXTList<KXString> List(std::initializer_list<char16_t const*> texts) {
  KXTList<KXString> list;
  for (char16_t const* t : texts) list.Add(KXString(t));
  return list;
}


TEST(KXStringIndexTest, GetStartFindsTheIndexedPrefix) {
  KXStringIndex index;
  EXPECT_TRUE(!index.GetStart(KXString(u"ab:1"))) << "no tree yet";
  ASSERT_EQ(index.Create(List({u"ab:", u"abc:", u"x:", u"", u"\u00e9t\u00e9:"})), 0);
  struct Case {
    char16_t const *text, *start;
  } const cases[] = {
      {u"abc:1", u"abc:"}, {u"ab:1", u"ab:"}, {u"x:", u"x:"},       {u"y:1", u""}, {u"ab", u""},
      {u"abd:", u""},      {u"", u""},        {u"\u00e9t\u00e9:z", u"\u00e9t\u00e9:"}, {u"a\u4E2D", u""},
  };
  for (Case const& c : cases) {
    KXString start = index.GetStart(KXString(c.text));
    EXPECT_EQ(start, c.start) << testing::PrintToString(KXString(c.text)) << " -> " << testing::PrintToString(start);
  }
}

TEST(KXStringIndexTest, PrefixesOfOtherStringsAndWideUnits) {
  KXStringIndex index;
  ASSERT_EQ(index.Create(List({u"ab", u"abc", u"x\u4E2Dy"})), 0);
  EXPECT_TRUE(!index.GetStart(KXString(u"abx"))) << "a prefix of another indexed string loses its leaf";
  EXPECT_EQ(index.GetStart(KXString(u"abcd")), u"abc");
  EXPECT_EQ(index.GetStart(KXString(u"x\u4E2D")), u"x") << "indexed up to the first wide unit";

  ASSERT_EQ(index.Create(List({u"q"})), 0);
  EXPECT_TRUE(!index.GetStart(KXString(u"abc"))) << "Create discards the old tree";
  EXPECT_EQ(index.GetStart(KXString(u"qq")), u"q");
  ASSERT_EQ(index.Create(KXTList<KXString>()), 0);
  EXPECT_TRUE(!index.GetStart(KXString(u"q")));
  EXPECT_EQ(&index.GetType(), &KXStringIndex::GetClassType());
}

}  // namespace
