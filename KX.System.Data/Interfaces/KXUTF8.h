#pragma once
// The rules of UTF-8, in one place for every reader and writer of the system.
//
// A reader accepts exactly Unicode's well-formed byte sequences: an overlong
// form, a surrogate (even one half of a pair written as its own three-byte
// sequence) or a code point above U+10FFFF is never read as a character, and
// "C0 AF" never becomes "/". What happens to ill-formed bytes is the caller's
// choice: a strict reader refuses the text; a lenient one puts one U+FFFD for
// each maximal subpart (a well-formed but cut-short prefix is one U+FFFD, and
// so is each byte that can neither start nor continue a sequence) and goes on
// at the next byte, as Unicode recommends and Python's errors="replace" does.
// Writers never produce what a strict reader refuses: a lone surrogate unit
// goes out as U+FFFD.

#include "KXTypes.h"

/// How a reader treats ill-formed UTF-8.
enum KXUTF8Mode : KXInteger {
  KXUTF8Strict = 0,   // the text is refused
  KXUTF8Lenient = 1,  // each maximal ill-formed subpart becomes U+FFFD
};

namespace KXUTF8 {

constexpr KXUInteger kReplacement = 0xFFFD;

/// Reads one character at p (p < end): the length (1 to 4) of a well-formed
/// sequence, with its code point in cp; or, for ill-formed bytes, minus the
/// length (1 to 3) of their maximal subpart, which one U+FFFD replaces.
/// Inlined always: it is the inner step of every decoding loop.
[[gnu::always_inline]] inline int Scan(unsigned char const* p, unsigned char const* end, KXUInteger& cp) {
  unsigned const c = p[0];
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  if (c < 0xC2 || c > 0xF4) return -1;  // a continuation byte, C0, C1 or F5 to FF: never a lead
  auto const left = end - p;
  if (c < 0xE0) {
    if (left < 2 || (p[1] & 0xC0) != 0x80) return -1;
    cp = ((c & 0x1Fu) << 6) | (p[1] & 0x3Fu);
    return 2;
  }
  // The second byte's range is narrower after E0, ED, F0 and F4: no overlong
  // form, no surrogate, nothing above U+10FFFF.
  if (c < 0xF0) {
    unsigned const low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
    if (left < 2 || p[1] < low || p[1] > high) return -1;
    if (left < 3 || (p[2] & 0xC0) != 0x80) return -2;
    cp = ((c & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    return 3;
  }
  unsigned const low = c == 0xF0 ? 0x90 : 0x80, high = c == 0xF4 ? 0x8F : 0xBF;
  if (left < 2 || p[1] < low || p[1] > high) return -1;
  if (left < 3 || (p[2] & 0xC0) != 0x80) return -2;
  if (left < 4 || (p[3] & 0xC0) != 0x80) return -3;
  cp = ((c & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
  return 4;
}

/// Writes the UTF-16 form of a code point up to U+10FFFF (one unit, or a
/// surrogate pair) at out and returns the number of units.
inline int PutUTF16(KXUInteger cp, char16_t* out) {
  if (cp < 0x10000) {
    out[0] = static_cast<char16_t>(cp);
    return 1;
  }
  cp -= 0x10000;
  out[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
  out[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  return 2;
}

/// Writes the UTF-8 form of a code point (1 to 4 bytes) to out and returns
/// the number of bytes; a surrogate or a value above U+10FFFF is written as
/// U+FFFD.
inline int Encode(KXUInteger cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacement;
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

/// Reads one character of UTF-16 at units[i] (i < n): its code point, a
/// surrogate pair giving one character; a lone surrogate gives itself (which
/// Encode writes as U+FFFD). Advances i.
inline KXUInteger NextCodePoint(char16_t const* units, KXInteger& i, KXInteger n) {
  KXUInteger cp = units[i++];
  if (cp >= 0xD800 && cp <= 0xDBFF && i < n && units[i] >= 0xDC00 && units[i] <= 0xDFFF)
    cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i++] - 0xDC00u);
  return cp;
}

}  // namespace KXUTF8
