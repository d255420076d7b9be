#pragma once
// KXTPointer: a raw pointer wrapped so that it can be a container element or
// key where identity, not ownership, is meant.

#include "KXTypes.h"

template <class T>
class KXTPointer {
 public:
  T* p = nullptr;
  constexpr KXTPointer() = default;
  constexpr KXTPointer(T* q) : p(q) {}
  T* operator->() const { return p; }
  T& operator*() const { return *p; }
  operator T*() const { return p; }
  bool operator==(KXTPointer const& o) const { return p == o.p; }
  bool operator!=(KXTPointer const& o) const { return p != o.p; }
  /// (pointer / 4) * 23, cut to 32 bits.
  KXUInteger GetHash() const { return (KXPointerBits(p) >> 2) * 23u; }
};
