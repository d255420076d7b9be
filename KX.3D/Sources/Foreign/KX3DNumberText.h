#pragma once
// Number text of the foreign-format readers, on 8-bit or UTF-16 text. Reads
// what strtod and strtol read in the "C" locale, whatever the process locale:
// blanks (codes 1 to 32) skipped, an optional sign, decimal digits with an
// optional point and exponent. Hexadecimal, "inf" and "nan" are not numbers
// here, and a value beyond the double range reads as 0, so what the readers
// store stays finite.

#include <charconv>
#include <climits>
#include <string>

#include "KXTypes.h"

namespace KX3DNumberText {

template <class C>
inline bool IsDigit(C c) {
  return c >= C('0') && c <= C('9');
}

/// Skips blanks (codes 1 to 32).
template <class C>
inline void SkipBlanks(C const*& p, C const* end) {
  while (p < end && *p >= C(1) && *p <= C(32)) ++p;
}

/// The length of the decimal number at p (sign, digits, point, exponent), 0
/// when no digit is there.
template <class C>
inline long NumberLength(C const* p, C const* end) {
  C const* q = p;
  if (q < end && (*q == C('+') || *q == C('-'))) ++q;
  bool digits = false;
  while (q < end && IsDigit(*q)) ++q, digits = true;
  if (q < end && *q == C('.')) {
    ++q;
    while (q < end && IsDigit(*q)) ++q, digits = true;
  }
  if (!digits) return 0;
  if (q < end && (*q == C('e') || *q == C('E'))) {
    C const* e = q + 1;
    if (e < end && (*e == C('+') || *e == C('-'))) ++e;
    if (e < end && IsDigit(*e)) {
      while (e < end && IsDigit(*e)) ++e;
      q = e;
    }
  }
  return q - p;
}

/// Converts n characters of a number that NumberLength accepted.
template <class C>
inline double Convert(C const* p, long n) {
  char stack[96];
  std::string heap;
  char* text = stack;
  if (n >= static_cast<long>(sizeof stack)) {
    heap.resize(static_cast<size_t>(n));
    text = heap.data();
  }
  long k = 0;
  for (long i = 0; i < n; ++i)
    if (!(i == 0 && p[0] == C('+'))) text[k++] = static_cast<char>(p[i]);
  double value = 0;
  auto r = std::from_chars(text, text + k, value);
  return r.ec == std::errc() ? value : 0.0;
}

/// Reads a number at p (blanks first skipped) and moves p past it; 0 with p
/// after the blanks when there is none.
template <class C>
inline double ScanDouble(C const*& p, C const* end) {
  SkipBlanks(p, end);
  long const n = NumberLength(p, end);
  if (!n) return 0;
  double const value = Convert(p, n);
  p += n;
  return value;
}

/// Reads an integer at p (blanks first skipped: an optional sign and digits)
/// and moves p past it, clamped to the int range; 0 when there is none.
template <class C>
inline KXInteger ScanInt(C const*& p, C const* end) {
  SkipBlanks(p, end);
  C const* q = p;
  bool negative = false;
  if (q < end && (*q == C('+') || *q == C('-'))) negative = *q++ == C('-');
  if (q >= end || !IsDigit(*q)) return 0;
  long long value = 0;
  for (; q < end && IsDigit(*q); ++q)
    if (value <= INT_MAX) value = value * 10 + (*q - C('0'));
  p = q;
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<KXInteger>(value);
}

}  // namespace KX3DNumberText
