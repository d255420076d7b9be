#pragma once
// KXTHashtable: the hashed set, laid out like the dictionary.

#include "KXTHashBase.h"

template <class T>
struct KXTHashtableBucket {
  T key;
  KXInteger next;
};

template <class T>
class KXTHashtable : public KXTHashBase<T, KXTHashtableBucket<T>> {
  typedef KXTHashtableBucket<T> Bucket;

 public:
  constexpr KXTHashtable() = default;

  /// Adds the element when it is not present.
  void Insert(T const& value) {
    int found;
    LocateInsert(value, found);
  }
  /// Entry index of the element, or -1.
  KXInteger GetBucketIndex(T const& value) const { return this->GetIndex(value); }

  /// The stored element; inserted first when missing (found 0).
  T* LocateInsert(T const& value, int& found) {
    typename KXTHashBase<T, Bucket>::Tail tail;
    KXInteger i = this->_Find(value, tail);
    found = i >= 0;
    if (i >= 0) return &this->entries.items[i].key;
    return &this->_Append(tail, Bucket{value, -1})->key;
  }

  T const& At(KXInteger i) const { return this->entries.items[i].key; }
};
