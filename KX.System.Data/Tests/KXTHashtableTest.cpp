// The hashed set.

#include <gtest/gtest.h>

#include "KXString.h"
#include "KXTHashtable.h"

namespace {

TEST(KXTHashtableTest, InsertLocateAndRemove) {
  KXTHashtable<KXString> set;
  set.Insert(KXString(u"a"));
  set.Insert(KXString(u"b"));
  KXString const firstA(u"a");
  set.Insert(firstA);
  EXPECT_EQ(set.GetCount(), 2) << "an element already present is left as it is";
  EXPECT_EQ(set.GetBucketIndex(KXString(u"b")), 1);
  EXPECT_EQ(set.GetBucketIndex(KXString(u"z")), -1);

  int found = -1;
  KXString* stored = set.LocateInsert(KXString(u"a"), found);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(stored, &set.entries[0].key);
  stored = set.LocateInsert(KXString(u"c"), found);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(*stored, u"c");
  EXPECT_EQ(set.GetCount(), 3);

  set.Remove(KXString(u"a"));
  EXPECT_EQ(set.GetCount(), 2);
  EXPECT_EQ(set.At(0), u"c") << "the last element moved into the hole";
  EXPECT_TRUE(set.Contains(KXString(u"b")));
  EXPECT_FALSE(set.Contains(KXString(u"a")));

  KXTHashtable<KXString> copy(set);
  copy.Insert(KXString(u"d"));
  EXPECT_FALSE(set.Contains(KXString(u"d")));
  EXPECT_TRUE(copy.Contains(KXString(u"c")));
  set = copy;
  EXPECT_EQ(set.GetCount(), 3);
  set.RemoveAll();
  EXPECT_EQ(set.GetCount(), 0);
  EXPECT_FALSE(set.Contains(KXString(u"b")));
  set.Insert(KXString(u"b"));
  EXPECT_TRUE(set.Contains(KXString(u"b")));

  KXTHashtable<KXInteger> ints;
  for (int i = 0; i < 1000; ++i) ints.Insert(i % 250);
  EXPECT_EQ(ints.GetCount(), 250);
  for (int i = 0; i < 250; ++i) EXPECT_EQ(ints.At(ints.GetBucketIndex(i)), i);
}

}  // namespace
