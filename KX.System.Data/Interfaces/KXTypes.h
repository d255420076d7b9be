#pragma once
// The system's fixed-width value types and a few helpers every module uses.
// Stored, hashed and sent values use these types, never long or size_t.

#include <cstddef>
#include <cstdint>

typedef int32_t KXInteger;
typedef uint32_t KXUInteger;
typedef float KXFloat;
typedef double KXDouble;

static_assert(sizeof(KXInteger) == 4, "KXInteger is 32-bit");
static_assert(sizeof(KXUInteger) == 4, "KXUInteger is 32-bit");
static_assert(sizeof(KXFloat) == 4, "KXFloat is single precision");
static_assert(sizeof(KXDouble) == 8, "KXDouble is double precision");
static_assert(sizeof(char16_t) == 2, "UTF-16 code units are 16-bit");

/// A raw address kept as a container element or key where identity is meant.
struct KXPointer {
  void* p = nullptr;
  KXPointer() = default;
  KXPointer(void const* q) : p(const_cast<void*>(q)) {}
  bool operator==(KXPointer const& o) const { return p == o.p; }
  bool operator!=(KXPointer const& o) const { return p != o.p; }
  operator void*() const { return p; }
};

/// Cuts a pointer to 32 bits for hashing.
inline KXUInteger KXPointerBits(void const* p) {
  return static_cast<KXUInteger>(reinterpret_cast<uintptr_t>(p));
}

/// Invariant check for programmer errors: prints both operands and aborts.
/// Compiled out of release builds (NDEBUG).
#ifndef NDEBUG
#include <cstdio>
#include <cstdlib>
#define KX_CHECK(a, op, b)                                                         \
  do {                                                                             \
    if (!((a)op(b))) {                                                             \
      std::fprintf(stderr, "%s:%d: check failed: %s %s %s\n", __FILE__, __LINE__, \
                   #a, #op, #b);                                                   \
      std::abort();                                                                \
    }                                                                              \
  } while (0)
#else
#define KX_CHECK(a, op, b) \
  do {                     \
  } while (0)
#endif
