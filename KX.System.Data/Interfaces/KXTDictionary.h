#pragma once
// KXTDictionary: the hashed map from a key to a value. A lookup never returns
// null: a missing key gives the instantiation's shared default value _null,
// and absence is reported through the found argument.

#include <utility>

#include "KXTHashBase.h"

template <class K, class V>
struct KXTDictionaryBucket {
  K key;
  V value;
  KXInteger next;
};

template <class K, class V>
class KXTDictionary : public KXTHashBase<K, KXTDictionaryBucket<K, V>> {
  typedef KXTHashBase<K, KXTDictionaryBucket<K, V>> Base;

 public:
  typedef KXTDictionaryBucket<K, V> Bucket;
  /// The value that lookups of a missing key return.
  static inline V _null{};

  constexpr KXTDictionary() = default;

  V* Get(K const& key, int& found) {
    KXInteger i = this->GetIndex(key);
    found = i >= 0;
    return i >= 0 ? &this->entries.items[i].value : &_null;
  }
  V const* Get(K const& key, int& found) const {
    KXInteger i = this->GetIndex(key);
    found = i >= 0;
    return i >= 0 ? &this->entries.items[i].value : &_null;
  }
  /// The value of the key, or _null.
  V const& Get(K const& key) const {
    int found;
    return *Get(key, found);
  }

  /// Assigns the value of an existing key, or appends a new entry.
  void Set(K const& key, V const& value) {
    typename Base::Tail tail;
    KXInteger i = this->_Find(key, tail);
    if (i >= 0) {
      this->entries.items[i].value = value;
      return;
    }
    this->_Append(tail, Bucket{key, value, -1});
  }

  /// Like Get, but a missing key is first added with a default value.
  V* GetCreate(K const& key, int& found) {
    typename Base::Tail tail;
    KXInteger i = this->_Find(key, tail);
    found = i >= 0;
    if (i >= 0) return &this->entries.items[i].value;
    return &this->_Append(tail, Bucket{key, V(), -1})->value;
  }

  K const& KeyAt(KXInteger i) const { return this->entries.items[i].key; }
  V& ValueAt(KXInteger i) { return this->entries.items[i].value; }
  V const& ValueAt(KXInteger i) const { return this->entries.items[i].value; }

};
