#pragma once
// The chained hash table shared by KXTDictionary and KXTHashtable.
//
// Entries are kept in insertion order in a list; each chain links entry
// indices, so growing the entry list never breaks a chain. The table of
// heads resizes early: as soon as collisions + entries + 1 reach its size.
// Removal moves the last entry into the hole, so storage order is insertion
// order until the first removal.

#include <cstdlib>
#include <cstring>
#include <utility>

#include "KXTHash.h"
#include "KXTList.h"

template <class K, class Bucket>
class KXTHashBase {
 public:
  KXTList<Bucket> entries;
  KXInteger* heads = nullptr;
  KXInteger tableSize = 0;
  KXInteger collisions = 0;

  constexpr KXTHashBase() = default;
  KXTHashBase(KXTHashBase const& other) : entries(other.entries) { _CopyHeads(other); }
  ~KXTHashBase() { std::free(heads); }
  KXTHashBase& operator=(KXTHashBase const& other) {
    if (this != &other) {
      entries = other.entries;
      std::free(heads);
      heads = nullptr;
      _CopyHeads(other);
    }
    return *this;
  }

  KXInteger GetCount() const { return entries.count; }

  /// Entry index of the key, or -1.
  KXInteger GetIndex(K const& key) const {
    if (!heads) return -1;
    for (KXInteger i = heads[_Slot(key)]; i >= 0; i = entries.items[i].next)
      if (KXTHash<K>::Equal(entries.items[i].key, key)) return i;
    return -1;
  }
  bool Contains(K const& key) const { return GetIndex(key) >= 0; }

  /// Removes the key if present.
  void Remove(K const& key) {
    if (!heads) return;
    KXInteger* link = &heads[_Slot(key)];
    while (*link >= 0 && !KXTHash<K>::Equal(entries.items[*link].key, key)) link = &entries.items[*link].next;
    if (*link < 0) return;
    KXInteger removed = *link;
    *link = entries.items[removed].next;
    KXInteger last = entries.count - 1;
    if (removed != last) {
      KXInteger* toLast = &heads[_Slot(entries.items[last].key)];
      while (*toLast != last) toLast = &entries.items[*toLast].next;
      *toLast = removed;
      entries._Swap(removed, last);
    }
    entries.Remove(last);
  }

  /// Destroys every entry and empties every chain; the table size stays.
  void RemoveAll() {
    entries.RemoveAll();
    for (KXInteger i = 0; i < tableSize; ++i) heads[i] = -1;
  }

 protected:
  /// The chain of a key: its hash modulo the table size. The size is always
  /// a power of two (8, then doubled), so the modulo is a mask.
  KXInteger _Slot(K const& key) const {
    return static_cast<KXInteger>(KXTHash<K>::Hash(key) & static_cast<KXUInteger>(tableSize - 1));
  }

  /// Where a new key goes: its chain's slot and the last entry of the chain
  /// (-1 when the chain is empty).
  struct Tail {
    KXInteger slot;
    KXInteger last;
  };

  /// Finds the key's entry; returns its index, or -1 with the chain's tail.
  KXInteger _Find(K const& key, Tail& tail) {
    CheckResize();
    tail.slot = _Slot(key);
    tail.last = -1;
    for (KXInteger i = heads[tail.slot]; i >= 0; i = entries.items[i].next) {
      if (KXTHash<K>::Equal(entries.items[i].key, key)) return i;
      tail.last = i;
    }
    if (tail.last >= 0) ++collisions;
    return -1;
  }

  /// Appends a new bucket at the end of the entries and of its chain.
  Bucket* _Append(Tail const& tail, Bucket&& bucket) {
    KXInteger index = entries.count;
    Bucket* b = entries.Add(std::move(bucket));
    if (tail.last < 0)
      heads[tail.slot] = index;
    else
      entries.items[tail.last].next = index;
    return b;
  }

  void CheckResize() {
    if (collisions + entries.count + 1 < tableSize) return;
    KXInteger size = tableSize == 0 ? 8 : tableSize * 2;
    KXInteger* fresh = static_cast<KXInteger*>(std::malloc(sizeof(KXInteger) * static_cast<size_t>(size)));
    if (!fresh) KXOutOfMemory();
    std::free(heads);
    heads = fresh;
    tableSize = size;
    for (KXInteger i = 0; i < size; ++i) heads[i] = -1;
    collisions = 0;
    for (KXInteger i = 0; i < entries.count; ++i) {
      KXInteger& head = heads[_Slot(entries.items[i].key)];
      if (head >= 0) ++collisions;
      entries.items[i].next = head;
      head = i;
    }
  }

 private:
  void _CopyHeads(KXTHashBase const& other) {
    tableSize = other.tableSize;
    collisions = other.collisions;
    if (other.heads) {
      heads = static_cast<KXInteger*>(std::malloc(sizeof(KXInteger) * static_cast<size_t>(tableSize)));
      if (!heads) KXOutOfMemory();
      std::memcpy(heads, other.heads, sizeof(KXInteger) * static_cast<size_t>(tableSize));
    }
  }
};
