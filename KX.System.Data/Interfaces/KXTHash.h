#pragma once
// How the hashed containers hash and compare keys, chosen per key type.
// A key type that is not specialised here provides GetHash() and operator==.

#include <cstring>

#include "KXTypes.h"

template <class K>
struct KXTHash {
  static KXUInteger Hash(K const& k) { return k.GetHash(); }
  static bool Equal(K const& a, K const& b) { return a == b; }
};

template <>
struct KXTHash<KXInteger> {
  static KXUInteger Hash(KXInteger k) { return static_cast<KXUInteger>(k); }
  static bool Equal(KXInteger a, KXInteger b) { return a == b; }
};

template <>
struct KXTHash<KXUInteger> {
  static KXUInteger Hash(KXUInteger k) { return k; }
  static bool Equal(KXUInteger a, KXUInteger b) { return a == b; }
};

template <>
struct KXTHash<KXPointer> {
  static KXUInteger Hash(KXPointer const& k) { return (KXPointerBits(k.p) >> 3) * 23u; }
  static bool Equal(KXPointer const& a, KXPointer const& b) { return a.p == b.p; }
};

template <>
struct KXTHash<KXDouble> {
  /// Over the eight bytes in memory order: h = byte 0, then h = h * 24 + next.
  /// Negative zero hashes as zero, since the two compare equal.
  static KXUInteger Hash(KXDouble k) {
    if (k == 0) k = 0;
    unsigned char bytes[8];
    std::memcpy(bytes, &k, 8);
    KXUInteger h = bytes[0];
    for (int i = 1; i < 8; ++i) h = h * 24u + bytes[i];
    return h;
  }
  static bool Equal(KXDouble a, KXDouble b) { return a == b; }
};
