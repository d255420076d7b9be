// The self-sorting string list.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "KXStringList.h"

namespace {

TEST(KXStringListTest, SortsByCodeUnitWithNullFirst) {
  KXStringList list;
  for (char16_t const* t : {u"b", u"a", u"", u"B", u"\u00e9", u"ab", u"A", u"a"}) list.Add(KXString(t));
  list.QuickSort();
  char16_t const* const expected[] = {u"", u"A", u"B", u"a", u"a", u"ab", u"b", u"\u00e9"};
  ASSERT_EQ(list.count, 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(list[i], expected[i]) << i;
  EXPECT_EQ(list[0]._buffer, nullptr);

  KXStringList empty;
  empty.QuickSort();
  EXPECT_EQ(empty.count, 0);
}

TEST(KXStringListTest, SortAgreesWithStdSort) {
  std::mt19937 random(8);
  for (int n : {1, 2, 3, 5, 17, 100, 5000}) {
    KXStringList list;
    std::vector<std::u16string> model;
    for (int i = 0; i < n; ++i) {
      std::u16string s;
      for (int k = static_cast<int>(random() % 4); k > 0; --k) s += static_cast<char16_t>(u'a' + random() % 3);
      model.push_back(s);
      list.Add(KXString(s.c_str()));
    }
    list.QuickSort();
    std::sort(model.begin(), model.end());
    for (int i = 0; i < n; ++i) ASSERT_EQ(list[i], model[i].c_str()) << n << " at " << i;
  }
}

}  // namespace
