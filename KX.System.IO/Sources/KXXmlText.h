#pragma once
// Text conversions shared by the XML readers: UTF-8 bytes to UTF-16 units,
// read leniently (KXUTF8.h: characters above U+FFFF become surrogate pairs,
// each maximal ill-formed subpart becomes U+FFFD, and so does a zero byte,
// so a text is never dropped or cut), the namespace prefix of a name, and
// the "&#NN;" compatibility pass of the reader.

#include "KXTList.h"
#include "KXTypes.h"
#include "KXUTF8.h"

namespace KXXmlText {

/// Appends the UTF-16 form of n UTF-8 bytes to out, then a zero unit that is
/// not counted (out.count excludes it), so that views over out are
/// zero-terminated. Returns whether the text holds an ampersand.
inline bool AppendUTF16(char const* text, KXInteger n, KXTList<char16_t>& out) {
  bool ampersand = false;
  // At most one unit per byte, plus the terminator.
  out._Resize(out.count + n + 1);
  char16_t* o = out.items + out.count;
  unsigned char const* p = reinterpret_cast<unsigned char const*>(text);
  unsigned char const* end = p + n;
  while (p < end) {
    unsigned c = *p;
    if (c >= 0x01 && c < 0x80) {
      ampersand |= c == '&';
      *o++ = static_cast<char16_t>(c);
      ++p;
      continue;
    }
    KXUInteger cp;
    int length = KXUTF8::Scan(p, end, cp);
    if (length < 0 || cp == 0) {
      cp = KXUTF8::kReplacement;
      length = length < 0 ? -length : 1;
    }
    o += KXUTF8::PutUTF16(cp, o);
    p += length;
  }
  out.count = static_cast<KXInteger>(o - out.items);
  *o = 0;
  return ampersand;
}

/// The name without its namespace prefix: what follows the first ":".
inline char const* StripPrefix(char const* name) {
  for (char const* p = name; *p; ++p)
    if (*p == ':') return p + 1;
  return name;
}

inline unsigned DigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return 0;
}

/// libxml2 hands an attribute value over with every ampersand written as
/// "&#38;" (the value is meant to be parsed again); this gives the value.
inline void UnescapeAmpersands(KXTList<char16_t>& units) {
  char16_t* u = units.items;
  KXInteger n = units.count, r = 0, w = 0;
  while (r < n) {
    if (u[r] == u'&' && r + 4 < n && u[r + 1] == u'#' && u[r + 2] == u'3' && u[r + 3] == u'8' && u[r + 4] == u';') {
      u[w++] = u'&';
      r += 5;
      continue;
    }
    u[w++] = u[r++];
  }
  if (w == n) return;
  units.count = w;
  u[w] = 0;
}

/// The compatibility pass over a whole text: every run of the five units
/// "&", "#", c1, c2, ";" becomes the one unit (10 * d(c1) + d(c2)) modulo
/// 256, so that line breaks and other characters that older writers escaped
/// twice ("&amp;#10;") read back as themselves. A run that would give the
/// zero unit is left as it is. The zero terminator moves with the text.
inline void DecodeCompatibility(KXTList<char16_t>& units) {
  char16_t* u = units.items;
  KXInteger n = units.count;
  if (n < 5) return;
  KXInteger r = 0, w = 0;
  bool changed = false;
  while (r < n) {
    if (u[r] == u'&' && r + 4 < n && u[r + 1] == u'#' && u[r + 4] == u';') {
      unsigned value = (10 * DigitValue(u[r + 2]) + DigitValue(u[r + 3])) % 256;
      if (value != 0) {
        u[w++] = static_cast<char16_t>(value);
        r += 5;
        changed = true;
        continue;
      }
    }
    u[w++] = u[r++];
  }
  if (!changed) return;
  units.count = w;
  u[w] = 0;
}

}  // namespace KXXmlText
