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

/// Invariant check for programmer errors: prints the expression and both
/// operands' values, then aborts. Compiled out of release builds (NDEBUG);
/// each operand is evaluated once.
#ifndef NDEBUG
#include <cstdio>
#include <cstdlib>
#include <type_traits>

/// The text of one operand of a failed check: numbers, characters, enums,
/// booleans and pointers print their value, other types "(value)".
struct KXCheckOperand {
  char text[48];

  template <class T>
  explicit KXCheckOperand(T const& value) {
    using V = std::remove_cv_t<std::remove_reference_t<T>>;
    if constexpr (std::is_same_v<V, bool>) {
      std::snprintf(text, sizeof text, "%s", value ? "true" : "false");
    } else if constexpr (std::is_enum_v<V>) {
      std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    } else if constexpr (std::is_integral_v<V> && std::is_signed_v<V>) {
      std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    } else if constexpr (std::is_integral_v<V>) {
      std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
    } else if constexpr (std::is_floating_point_v<V>) {
      std::snprintf(text, sizeof text, "%.17g", static_cast<double>(value));
    } else if constexpr (std::is_pointer_v<V> || std::is_array_v<V>) {
      std::snprintf(text, sizeof text, "%p", static_cast<void const*>(value));
    } else if constexpr (std::is_null_pointer_v<V>) {
      std::snprintf(text, sizeof text, "nullptr");
    } else {
      std::snprintf(text, sizeof text, "(value)");
    }
  }
};

[[noreturn]] inline void KXCheckFailed(char const* file, int line, char const* expression, KXCheckOperand const& a,
                                       KXCheckOperand const& b) {
  std::fprintf(stderr, "%s:%d: check failed: %s (%s vs %s)\n", file, line, expression, a.text, b.text);
  std::abort();
}

#define KX_CHECK(a, op, b)                                                          \
  do {                                                                              \
    auto const& kx_check_a_ = (a);                                                  \
    auto const& kx_check_b_ = (b);                                                  \
    if (!(kx_check_a_ op kx_check_b_))                                              \
      KXCheckFailed(__FILE__, __LINE__, #a " " #op " " #b, KXCheckOperand(kx_check_a_), \
                    KXCheckOperand(kx_check_b_));                                   \
  } while (0)
#else
#define KX_CHECK(a, op, b) \
  do {                     \
  } while (0)
#endif
