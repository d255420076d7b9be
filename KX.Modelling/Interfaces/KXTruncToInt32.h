#pragma once
// KXTruncToInt32: the one conversion of a double to a 32-bit integer in the
// design model (integer properties defined by values, activation values,
// integer variables, the remainder of expressions). It truncates toward
// zero like a C cast, but is defined for every input: a NaN gives 0 and a
// value beyond the 32-bit range gives the nearest bound, where the cast is
// undefined behaviour.

#include <cstdint>

#include "KXTypes.h"

/// The value truncated toward zero; NaN gives 0; out of range saturates at
/// INT32_MIN or INT32_MAX.
constexpr KXInteger KXTruncToInt32(double value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<KXInteger>(value);
}
