#pragma once
// KXTList: the growable array that holds the system's collections.
//
// Elements live in one malloc block and are moved as raw bytes (realloc when
// the block grows, memmove when elements shift). Every element type must
// survive that: the system's strings, references, lists, dictionaries and
// plain records do. Never keep a type that points into itself (std::string
// with its small buffer, std::function, most std:: containers) in a KXTList.

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "KXTypes.h"

class KXObjectRefBase;

/// Minimum capacity of a list's first block.
constexpr KXInteger _ListCountMin = 32;

/// Aborts on an allocation failure: callers never see a half-grown container.
[[noreturn]] void KXOutOfMemory();

template <class T>
class KXTList {
 public:
  /// Comparison used by _QuickSort: positive when a belongs after b.
  typedef int (*Compare)(T const& a, T const& b, KXObjectRefBase const& context);

  KXInteger count = 0;
  KXInteger capacity = 0;
  T* items = nullptr;

  constexpr KXTList() = default;
  KXTList(KXTList const& other) { _CopyFrom(other); }
  KXTList(KXTList&& other) noexcept : count(other.count), capacity(other.capacity), items(other.items) {
    other.count = other.capacity = 0;
    other.items = nullptr;
  }
  ~KXTList() {
    _DestroyAll();
    std::free(items);
  }
  KXTList& operator=(KXTList const& other) {
    if (this != &other) {
      _DestroyAll();
      _CopyFrom(other);
    }
    return *this;
  }
  KXTList& operator=(KXTList&& other) noexcept {
    if (this != &other) {
      _DestroyAll();
      std::free(items);
      count = other.count;
      capacity = other.capacity;
      items = other.items;
      other.count = other.capacity = 0;
      other.items = nullptr;
    }
    return *this;
  }

  /// The element at i; debug builds check that i lies within the count.
  T& operator[](KXInteger i) {
    KX_CHECK(i, <, count);
    KX_CHECK(i, >=, 0);
    return items[i];
  }
  T const& operator[](KXInteger i) const {
    KX_CHECK(i, <, count);
    KX_CHECK(i, >=, 0);
    return items[i];
  }
  T* begin() { return items; }
  T* end() { return items + count; }
  T const* begin() const { return items; }
  T const* end() const { return items + count; }
  KXInteger GetCount() const { return count; }

  /// Appends a copy; returns the new element.
  T* Add(T const& value) {
    if (count < capacity) return ::new (static_cast<void*>(items + count++)) T(value);
    T copy(value);  // value may be an element of this list, which growing moves
    return _AddGrowing(std::move(copy));
  }
  T* Add(T&& value) {
    if (count < capacity) return ::new (static_cast<void*>(items + count++)) T(std::move(value));
    T copy(std::move(value));
    return _AddGrowing(std::move(copy));
  }
  /// Appends a default-constructed element.
  T* Add() {
    _Grow(count + 1);
    return ::new (static_cast<void*>(items + count - 1)) T();
  }
  /// Appends copies of every element of another list.
  void Add(KXTList const& other) {
    if (&other == this) {
      KXTList copy(other);
      Add(copy);
      return;
    }
    KXInteger base = count;
    _Grow(count + other.count);
    for (KXInteger i = 0; i < other.count; ++i) new (&items[base + i]) T(other.items[i]);
  }
  /// Appends n default-constructed elements; returns the first of them.
  T* AddSet(KXInteger n) {
    KXInteger base = count;
    _Grow(count + n);
    for (KXInteger i = 0; i < n; ++i) new (&items[base + i]) T();
    return items + base;
  }
  /// Moves elements i and above up one place and puts a copy at i.
  T* Insert(KXInteger i, T const& value) {
    T copy(value);
    _Grow(count + 1);
    std::memmove(static_cast<void*>(items + i + 1), static_cast<void*>(items + i),
                 sizeof(T) * static_cast<size_t>(count - 1 - i));
    return new (&items[i]) T(std::move(copy));
  }
  /// Destroys element i and moves the elements above it down (order kept).
  void Remove(KXInteger i) {
    items[i].~T();
    std::memmove(static_cast<void*>(items + i), static_cast<void*>(items + i + 1),
                 sizeof(T) * static_cast<size_t>(count - 1 - i));
    --count;
  }
  /// Destroys every element; the block stays.
  void RemoveAll() { _DestroyAll(); }

  bool operator==(KXTList const& other) const {
    if (count != other.count) return false;
    for (KXInteger i = 0; i < count; ++i)
      if (!(items[i] == other.items[i])) return false;
    return true;
  }
  bool operator!=(KXTList const& other) const { return !(*this == other); }

  /// Makes the capacity at least n; never shrinks.
  void _Resize(KXInteger n) {
    if (capacity >= n) return;
    if (!items) {
      KXInteger cap = n > _ListCountMin ? n : _ListCountMin;
      void* block = std::malloc(sizeof(T) * static_cast<size_t>(cap));
      if (!block) KXOutOfMemory();
      items = static_cast<T*>(block);
      capacity = cap;
      return;
    }
    int64_t cap = capacity > 0 ? capacity : 1;
    while (cap < n) cap *= 2;
    if (cap > INT32_MAX) cap = INT32_MAX;
    void* block = std::realloc(static_cast<void*>(items), sizeof(T) * static_cast<size_t>(cap));
    if (!block) KXOutOfMemory();
    items = static_cast<T*>(block);
    capacity = static_cast<KXInteger>(cap);
  }

  /// Like _Resize, but a list with no block gets exactly n slots: for owners
  /// that know a list stays small, where 32 slots would be mostly waste.
  void _ResizeExact(KXInteger n) {
    if (items || n <= 0) {
      _Resize(n);
      return;
    }
    void* block = std::malloc(sizeof(T) * static_cast<size_t>(n));
    if (!block) KXOutOfMemory();
    items = static_cast<T*>(block);
    capacity = n;
  }

  /// Swaps the raw contents of two elements through a scratch area.
  static void _SwapContent(void* a, void* b, void* scratch) {
    std::memcpy(scratch, a, sizeof(T));
    std::memcpy(a, b, sizeof(T));
    std::memcpy(b, scratch, sizeof(T));
  }
  void _Swap(KXInteger i, KXInteger j) {
    alignas(T) unsigned char scratch[sizeof(T)];
    _SwapContent(items + i, items + j, scratch);
  }

  void ReverseOrder() {
    for (KXInteger i = 0; i < count / 2; ++i) _Swap(i, count - 1 - i);
  }
  /// Shuffles the elements with the process-wide generator, seeded anew.
  void MixUp();

  /// Sorts elements low to high inclusive (not stable). The pivot of each
  /// partition is the element at high (the median of low, middle and high is
  /// moved there first). The smaller side is sorted recursively and the
  /// larger one in a loop, so the depth stays logarithmic.
  void _QuickSort(Compare compare, KXObjectRefBase const& context, KXInteger low, KXInteger high);

 private:
  T* _AddGrowing(T&& value) {
    _Grow(count + 1);
    return ::new (static_cast<void*>(items + count - 1)) T(std::move(value));
  }
  void _Grow(KXInteger n) {
    _Resize(n);
    count = n;
  }
  void _DestroyAll() {
    for (KXInteger i = 0; i < count; ++i) items[i].~T();
    count = 0;
  }
  void _CopyFrom(KXTList const& other) {
    _Resize(other.count);
    for (KXInteger i = 0; i < other.count; ++i) new (&items[i]) T(other.items[i]);
    count = other.count;
  }
};

void KXUIntegerRandomSeed(KXUInteger seed);
KXUInteger KXUIntegerRandom();
KXUInteger GetTickCount();

template <class T>
void KXTList<T>::MixUp() {
  if (count < 2) return;
  KXUIntegerRandomSeed(GetTickCount());
  for (KXInteger k = 0; k < count / 2; ++k) {
    KXInteger a = static_cast<KXInteger>(KXUIntegerRandom() % static_cast<KXUInteger>(count));
    KXInteger b = static_cast<KXInteger>(KXUIntegerRandom() % static_cast<KXUInteger>(count));
    if (a != b) _Swap(a, b);
  }
}

template <class T>
void KXTList<T>::_QuickSort(Compare compare, KXObjectRefBase const& context, KXInteger low, KXInteger high) {
  while (low < high) {
    // Median of three into high, so that sorted and reversed input split evenly.
    KXInteger mid = low + (high - low) / 2;
    if (compare(items[mid], items[low], context) < 0) _Swap(mid, low);
    if (compare(items[high], items[low], context) < 0) _Swap(high, low);
    if (compare(items[mid], items[high], context) < 0) _Swap(mid, high);

    // Both scans stop on elements equal to the pivot, so runs of equal
    // elements are split evenly instead of all falling on one side.
    KXInteger i = low, j = high;  // the pivot stands at j
    for (;;) {
      while (i < j && compare(items[i], items[j], context) < 0) ++i;
      if (i == j) break;
      _Swap(i, j);  // the pivot now stands at i, element j is in place
      --j;
      while (j > i && compare(items[i], items[j], context) < 0) --j;
      if (j == i) break;
      _Swap(i, j);  // the pivot now stands at j, element i is in place
      ++i;
    }
    // The pivot is in its final place at i == j.
    if (i - low < high - j) {
      _QuickSort(compare, context, low, i - 1);
      low = j + 1;
    } else {
      _QuickSort(compare, context, j + 1, high);
      high = i - 1;
    }
  }
}
