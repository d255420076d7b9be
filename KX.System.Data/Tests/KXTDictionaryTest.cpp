// The hashed map: lookups and the shared default value, insertion order,
// table growth, removal by moving the last entry, copies and key types.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "KXObject.h"
#include "KXString.h"
#include "KXTDictionary.h"
#include "KXTPointer.h"

namespace {

template <class K, class V>
std::vector<K> Keys(KXTDictionary<K, V> const& d) {
  std::vector<K> keys;
  for (KXInteger i = 0; i < d.GetCount(); ++i) keys.push_back(d.KeyAt(i));
  return keys;
}

using StringDictionary = KXTDictionary<KXString, KXString>;

TEST(KXTDictionaryTest, MissingKeysGiveTheSharedDefaultValue) {
  StringDictionary d;
  int found = -1;
  KXString* missing = d.Get(KXString(u"nope"), found);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(missing, &StringDictionary::_null);
  EXPECT_TRUE(!*missing);
  d.Set(KXString(u"k"), KXString(u"v"));
  KXTDictionary<KXString, KXString> other;
  KXTDictionary<KXString, KXString> const& constOther = other;
  EXPECT_EQ(constOther.Get(KXString(u"k"), found), missing) << "one default value per instantiation";
  EXPECT_EQ(found, 0);
  EXPECT_EQ(&d.Get(KXString(u"nope")), missing);

  KXString* value = d.Get(KXString(u"k"), found);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(*value, u"v");
  EXPECT_TRUE(d.Contains(KXString(u"k")));
  EXPECT_FALSE(d.Contains(KXString(u"nope")));
  EXPECT_EQ(d.GetIndex(KXString(u"k")), 0);
  EXPECT_EQ(d.GetIndex(KXString(u"nope")), -1);

  KXString* created = d.GetCreate(KXString(u"new"), found);
  EXPECT_EQ(found, 0);
  EXPECT_TRUE(!*created);
  *created = KXString(u"filled");
  EXPECT_EQ(*d.GetCreate(KXString(u"new"), found), u"filled");
  EXPECT_EQ(found, 1);
  EXPECT_EQ(d.GetCount(), 2);
  EXPECT_TRUE(!StringDictionary::_null) << "the default value was never written";
}

TEST(KXTDictionaryTest, SetKeepsInsertionOrderAndAssignsExistingKeys) {
  KXTDictionary<KXString, KXInteger> d;
  char16_t const* const names[] = {u"delta", u"alpha", u"charlie", u"bravo", u"echo"};
  for (int i = 0; i < 5; ++i) d.Set(KXString(names[i]), i);
  d.Set(KXString(u"alpha"), 100);
  ASSERT_EQ(d.GetCount(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(d.KeyAt(i), names[i]);
  EXPECT_EQ(d.ValueAt(1), 100);
  EXPECT_EQ(d.Get(KXString(u"charlie")), 2);
}

TEST(KXTDictionaryTest, TableGrowsFrom8AndDoublesWhenCollisionsAndEntriesReachIt) {
  KXTDictionary<KXInteger, KXInteger> d;
  EXPECT_EQ(d.heads, nullptr);
  EXPECT_EQ(d.tableSize, 0);
  int found;
  d.Get(1, found);
  EXPECT_EQ(d.tableSize, 0) << "lookups make no table";
  d.Set(0, 0);
  EXPECT_EQ(d.tableSize, 8);
  for (int k = 1; k < 7; ++k) d.Set(k, k);
  EXPECT_EQ(d.tableSize, 8) << "0 collisions + 7 entries + 1 reaches 8 only at the next Set";
  d.Set(7, 7);
  EXPECT_EQ(d.tableSize, 16);
  EXPECT_EQ(d.collisions, 0);

  // Keys 16 and 32 share chain 0 with key 0: two collisions.
  d.Set(16, 16);
  d.Set(32, 32);
  EXPECT_EQ(d.collisions, 2);
  for (int k = 8; k < 11; ++k) d.Set(k, k);
  EXPECT_EQ(d.tableSize, 16) << "2 collisions + 13 entries + 1 reaches 16 only at the next Set";
  d.Set(11, 11);
  EXPECT_EQ(d.tableSize, 32);
  EXPECT_EQ(d.collisions, 1) << "recounted on the new table: only 32 shares chain 0";
  for (int k : {0, 1, 7, 11, 16, 32}) EXPECT_EQ(d.Get(k), k);
  d.Set(64, 64);
  EXPECT_EQ(d.collisions, 2) << "a new key goes to the end of its chain, counting one collision";
  EXPECT_EQ(d.GetIndex(64), 14);
}

TEST(KXTDictionaryTest, RemoveMovesTheLastEntryIntoTheHole) {
  KXTDictionary<KXString, KXInteger> d;
  d.Set(KXString(u"one"), 1);
  d.Set(KXString(u"two"), 2);
  d.Set(KXString(u"three"), 3);
  d.Remove(KXString(u"one"));
  ASSERT_EQ(d.GetCount(), 2);
  EXPECT_EQ(d.KeyAt(0), u"three");
  EXPECT_EQ(d.KeyAt(1), u"two");
  EXPECT_EQ(d.Get(KXString(u"three")), 3);
  EXPECT_EQ(d.Get(KXString(u"two")), 2);
  EXPECT_FALSE(d.Contains(KXString(u"one")));

  KXInteger collisions = d.collisions, size = d.tableSize;
  d.Remove(KXString(u"missing"));
  EXPECT_EQ(d.GetCount(), 2);
  d.Remove(KXString(u"two"));
  d.Remove(KXString(u"three"));
  EXPECT_EQ(d.GetCount(), 0);
  EXPECT_EQ(d.tableSize, size) << "the table never shrinks";
  EXPECT_EQ(d.collisions, collisions);
  KXTDictionary<KXString, KXInteger> empty;
  empty.Remove(KXString(u"x"));
  empty.RemoveAll();
  EXPECT_EQ(empty.GetCount(), 0);
}

TEST(KXTDictionaryTest, RandomOperationsAgreeWithStdMap) {
  // Few distinct keys over a small table: long chains, removals in the
  // middle of chains and of the entries list.
  std::mt19937 random(4);
  KXTDictionary<KXInteger, KXInteger> d;
  std::map<KXInteger, KXInteger> model;
  for (int step = 0; step < 200000; ++step) {
    KXInteger key = static_cast<KXInteger>(random() % 300) * 64;
    switch (random() % 4) {
      case 0:
      case 1:
        d.Set(key, step);
        model[key] = step;
        break;
      case 2:
        d.Remove(key);
        model.erase(key);
        break;
      default: {
        int found;
        KXInteger* v = d.GetCreate(key, found);
        EXPECT_EQ(found != 0, model.count(key) == 1);
        if (!found) model[key] = 0;
        EXPECT_EQ(*v, model[key]);
      }
    }
    if (step % 1000 == 0) {
      ASSERT_EQ(static_cast<size_t>(d.GetCount()), model.size());
      for (auto const& [k, v] : model) ASSERT_EQ(d.Get(k), v) << k;
      for (KXInteger i = 0; i < d.GetCount(); ++i) ASSERT_EQ(d.GetIndex(d.KeyAt(i)), i);
    }
  }
}

TEST(KXTDictionaryTest, CopiesAreIndependentAndRemoveAllKeepsTheTable) {
  KXTDictionary<KXString, KXString> d;
  for (int i = 0; i < 20; ++i) d.Set(KXString::Format(i), KXString::Format(i * i));
  KXTDictionary<KXString, KXString> copy(d);
  EXPECT_EQ(copy.tableSize, d.tableSize);
  EXPECT_EQ(copy.collisions, d.collisions);
  EXPECT_EQ(Keys(copy), Keys(d));
  copy.Set(KXString(u"3"), KXString(u"changed"));
  copy.Remove(KXString(u"4"));
  EXPECT_EQ(d.Get(KXString(u"3")), u"9");
  EXPECT_TRUE(d.Contains(KXString(u"4")));
  KXTDictionary<KXString, KXString> assigned;
  assigned.Set(KXString(u"old"), KXString(u"x"));
  assigned = copy;
  EXPECT_FALSE(assigned.Contains(KXString(u"old")));
  EXPECT_EQ(assigned.Get(KXString(u"3")), u"changed");
  KXTDictionary<KXString, KXString>& same = assigned;
  assigned = same;
  EXPECT_EQ(assigned.GetCount(), 19);

  KXInteger size = d.tableSize;
  d.RemoveAll();
  EXPECT_EQ(d.GetCount(), 0);
  EXPECT_EQ(d.tableSize, size);
  EXPECT_FALSE(d.Contains(KXString(u"3")));
  d.Set(KXString(u"3"), KXString(u"again"));
  EXPECT_EQ(d.Get(KXString(u"3")), u"again");
}

TEST(KXTDictionaryTest, ReferencesAreKeysByTheirControlBlock) {
  auto* a = new KXObject;
  auto* b = new KXObject;
  KXTDictionary<R<KXObject>, int> d;
  d.Set(R<KXObject>(a), 1);
  d.Set(R<KXObject>(b), 2);
  d.Set(R<KXObject>(a), 3);
  EXPECT_EQ(d.GetCount(), 2) << "two references to one object are the same key";
  R<KXObject> stale(a);
  delete a;
  EXPECT_EQ(d.Get(stale), 3) << "a deleted object's reference keeps its key";
  EXPECT_EQ(d.Get(R<KXObject>(b)), 2);
  delete b;

  KXTDictionary<R<KXObject>, int> live;
  KXObject c;
  live.Set(R<KXObject>(&c), 1);
  live.Set(R<KXObject>(), 2);
  EXPECT_EQ(live.Get(R<KXObject>()), 2);
  EXPECT_EQ(live.Get(R<KXObject>(&c)), 1);
  EXPECT_EQ(live.GetCount(), 2);
}

TEST(KXTDictionaryTest, NumberAndPointerKeys) {
  KXTDictionary<KXDouble, int> doubles;
  doubles.Set(0.0, 1);
  int found;
  doubles.Get(-0.0, found);
  EXPECT_EQ(found, 1) << "negative zero is the key zero";
  doubles.Set(-0.0, 2);
  EXPECT_EQ(doubles.GetCount(), 1);
  double const nan = std::numeric_limits<double>::quiet_NaN();
  doubles.Set(nan, 3);
  doubles.Set(nan, 4);
  EXPECT_EQ(doubles.GetCount(), 3) << "a NaN never equals anything";
  doubles.Get(nan, found);
  EXPECT_EQ(found, 0);
  doubles.Set(1.5, 5);
  EXPECT_EQ(doubles.Get(1.5), 5);

  int x = 0, y = 0;
  KXTDictionary<KXTPointer<int>, int> pointers;
  pointers.Set(&x, 1);
  pointers.Set(&y, 2);
  pointers.Set(&x, 3);
  EXPECT_EQ(pointers.GetCount(), 2);
  EXPECT_EQ(pointers.Get(&x), 3);
  EXPECT_EQ(*pointers.KeyAt(0), 0);

  KXTDictionary<KXPointer, int> raw;
  raw.Set(KXPointer(&x), 1);
  raw.Set(KXPointer(&y), 2);
  raw.Set(KXPointer(nullptr), 3);
  EXPECT_EQ(raw.Get(KXPointer(&y)), 2);
  EXPECT_EQ(raw.Get(KXPointer(nullptr)), 3);

  KXTDictionary<KXUInteger, int> unsigneds;
  unsigneds.Set(4294967295u, 1);
  unsigneds.Set(7u, 2);
  EXPECT_EQ(unsigneds.Get(4294967295u), 1);
  KXTDictionary<KXInteger, int> ints;
  ints.Set(-1, 1);
  ints.Set(-2147483647 - 1, 2);
  EXPECT_EQ(ints.Get(-1), 1);
  EXPECT_EQ(ints.Get(-2147483647 - 1), 2);
}

}  // namespace
