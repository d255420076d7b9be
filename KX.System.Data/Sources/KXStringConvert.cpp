// Conversions of KXString: code pages and UTF-8, numbers to and from text
// (never dependent on the C locale), hexadecimal, URL and XML escaping.

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstring>

#include "KXCodePages.h"
#include "KXError.h"
#include "KXExp2Tables.h"
#include "KXString.h"
#include "KXUTF8.h"

namespace {

char const kSource[] = "KX.System.Data/Sources/KXString";

char16_t const* HighTable(KXCP cp) {
  switch (cp) {
    case KXCP_CP1252:
      return kKXCp1252High;
    case KXCP_CP437:
      return kKXCp437High;
    case KXCP_MacRoman:
      return kKXMacRomanHigh;
    default:
      return nullptr;
  }
}

// Unit to byte for the upper half of a page: sorted (unit, byte) pairs, the
// lowest byte kept where several bytes give the same unit.
struct ReverseTable {
  std::array<std::pair<char16_t, unsigned char>, 128> pairs;
  explicit ReverseTable(char16_t const* high) {
    for (int i = 0; i < 128; ++i) pairs[i] = {high[i], static_cast<unsigned char>(0x80 + i)};
    std::sort(pairs.begin(), pairs.end());
  }
  char Lookup(char16_t unit) const {
    if (unit < 0x80) return static_cast<char>(unit);
    auto it = std::lower_bound(pairs.begin(), pairs.end(), std::make_pair(unit, static_cast<unsigned char>(0)));
    if (it != pairs.end() && it->first == unit) return static_cast<char>(it->second);
    return '?';
  }
};

char ToByte(char16_t unit, KXCP cp) {
  static ReverseTable const cp1252(kKXCp1252High), cp437(kKXCp437High), macRoman(kKXMacRomanHigh);
  // ASCII space is the lowest byte giving a space, also where 1252 reads an
  // undefined byte as one.
  switch (cp) {
    case KXCP_CP1252:
      return cp1252.Lookup(unit);
    case KXCP_CP437:
      return cp437.Lookup(unit);
    default:
      return macRoman.Lookup(unit);
  }
}

// Bytes of one character starting at units[i]; a surrogate pair is one
// character of four bytes, a lone surrogate is written as U+FFFD. Returns the
// number of units used.
int EncodeUTF8(char16_t const* units, KXInteger i, KXInteger n, char out[4], int& bytes) {
  KXInteger next = i;
  bytes = KXUTF8::Encode(KXUTF8::NextCodePoint(units, next, n), out);
  return static_cast<int>(next - i);
}

locale_t CLocale() {
  static locale_t const c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// A number text's UTF-8 bytes, zero-terminated, whatever their length: in a
// stack buffer when they surely fit (ASCII, or three bytes at most a unit),
// else on the heap.
class NumberText {
 public:
  explicit NumberText(KXString const& s) {
    KXInteger const n = s.Length(), room = static_cast<KXInteger>(sizeof _stack);
    char16_t const* u = s.Get();
    _text = _stack;
    if (n < room) {
      KXInteger i = 0;
      for (; i < n && u[i] < 0x80; ++i) _stack[i] = static_cast<char>(u[i]);
      if (i == n) {
        _stack[n] = 0;
        return;
      }
    }
    if (3 * n < room) {
      s.ConvertCP(_stack, room, KXCP_UTF8);
      return;
    }
    s.ToUTF8(_heap);
    _heap.Add('\0');
    _text = _heap.items;
  }
  char const* Get() const { return _text; }

 private:
  char _stack[256];
  KXTList<char> _heap;
  char const* _text;
};

KXString FromAscii(char const* text, KXInteger n) {
  KXString s;
  if (n <= 0) return s;
  char16_t* units = s.Write(n);
  for (KXInteger i = 0; i < n; ++i) units[i] = static_cast<unsigned char>(text[i]);
  return s;
}

}  // namespace

// UTF-8 and code pages.

int KXStringUTF8_UTF16(char const* text, KXInteger n, char16_t* out, KXInteger max, KXInteger& count,
                       KXUTF8Mode mode) {
  count = 0;
  if (n < 0) n = text ? static_cast<KXInteger>(std::strlen(text)) : 0;
  auto const* p = reinterpret_cast<unsigned char const*>(text);
  auto const* end = p + n;
  // Never more units than bytes: room for n units needs no check a unit.
  bool const mayOverflow = max < n;
  char16_t* o = out;
  while (p < end) {
    KXUInteger cp;
    int length = KXUTF8::Scan(p, end, cp);
    if (length < 0) {
      if (mode == KXUTF8Strict) {
        KXError::SetNonSystemError(kSource, __LINE__, "KXStringUTF8_UTF16.BadEncoding");
        count = static_cast<KXInteger>(o - out);
        return 1;
      }
      cp = KXUTF8::kReplacement;
      length = -length;
    }
    if (mayOverflow && (o - out) + (cp >= 0x10000 ? 2 : 1) > max) {
      KXError::SetNonSystemError(kSource, __LINE__, "KXStringUTF8_UTF16.Toolong");
      count = static_cast<KXInteger>(o - out);
      return 1;
    }
    if (cp < 0x10000)
      *o++ = static_cast<char16_t>(cp);
    else
      o += KXUTF8::PutUTF16(cp, o);
    p += length;
  }
  count = static_cast<KXInteger>(o - out);
  return 0;
}

void KXString::ToUTF8(KXTList<char>& out) const {
  char16_t const* u = Get();
  KXInteger n = Length();
  if (n == 0) return;
  out._Resize(out.count + 3 * n);  // at most three bytes a unit (four a pair)
  char* w = out.items + out.count;
  // The one- to three-byte forms are written in place; only surrogates (a
  // pair of four bytes, or a lone one written as U+FFFD) go through
  // EncodeUTF8.
  for (KXInteger i = 0; i < n;) {
    char16_t c = u[i];
    if (c < 0x80) {
      *w++ = static_cast<char>(c);
      ++i;
    } else if (c < 0x800) {
      w[0] = static_cast<char>(0xC0 | (c >> 6));
      w[1] = static_cast<char>(0x80 | (c & 0x3F));
      w += 2;
      ++i;
    } else if (c < 0xD800 || c > 0xDFFF) {
      w[0] = static_cast<char>(0xE0 | (c >> 12));
      w[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      w[2] = static_cast<char>(0x80 | (c & 0x3F));
      w += 3;
      ++i;
    } else {
      int len;
      i += EncodeUTF8(u, i, n, w, len);
      w += len;
    }
  }
  out.count = static_cast<KXInteger>(w - out.items);
}

KXString::UTF8::UTF8(KXString const& s) {
  s.ToUTF8(_bytes);
  _bytes.Add('\0');
}

void KXString::ConvertCP(char* buffer, KXInteger size, KXCP cp) const {
  if (size <= 0) return;
  char16_t const* u = Get();
  KXInteger n = Length();
  KXInteger w = 0;
  if (cp == KXCP_UTF8) {
    for (KXInteger i = 0; i < n;) {
      char bytes[4];
      int len;
      int used = EncodeUTF8(u, i, n, bytes, len);
      if (w + len + 1 > size) break;
      std::memcpy(buffer + w, bytes, static_cast<size_t>(len));
      w += len;
      i += used;
    }
  } else if (HighTable(cp)) {
    for (KXInteger i = 0; i < n && w + 1 < size; ++i) buffer[w++] = ToByte(u[i], cp);
  }
  buffer[w] = 0;
}

KXString KXString::ConvertCP(char const* text, KXCP cp) {
  return FromBytes(text, text ? static_cast<KXInteger>(std::strlen(text)) : 0, cp);
}

int KXString::FromUTF8(char const* text, KXInteger n, KXString& out, KXUTF8Mode mode) {
  if (!text || n <= 0) {
    out = Null;
    return 0;
  }
  // At most one unit per byte; short texts stay on the stack.
  char16_t stack[1024];
  KXTList<char16_t> heap;
  char16_t* units = n <= 1024 ? stack : heap.AddSet(n);
  KXInteger count;
  if (KXStringUTF8_UTF16(text, n, units, n, count, mode)) return 1;
  out = KXString(units, count);
  return 0;
}

KXString KXString::FromBytes(char const* text, KXInteger n, KXCP cp) {
  if (!text || n <= 0) return Null;
  if (cp == KXCP_UTF8) {
    KXString s;
    return FromUTF8(text, n, s) ? Null : s;
  }
  char16_t const* high = HighTable(cp);
  if (!high) return Null;
  KXString s;
  char16_t* u = s.Write(n);
  for (KXInteger i = 0; i < n; ++i) {
    auto b = static_cast<unsigned char>(text[i]);
    u[i] = b < 0x80 ? b : high[b - 0x80];
  }
  if (u[0] == 0) return Null;
  return s;
}

// Numbers.

double KXString::ToDouble() const {
  if (!_buffer) return 0;
  NumberText t(*this);
  return strtod_l(t.Get(), nullptr, CLocale());
}

float KXString::ToFloat() const { return static_cast<float>(ToDouble()); }

int KXString::ToInt() const {
  if (!_buffer) return 0;
  NumberText t(*this);
  long v = strtol_l(t.Get(), nullptr, 10, CLocale());
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

bool KXString::ToBool() const {
  if (*this == u"true" || *this == u"TRUE") return true;
  return ToInt() != 0;
}

int KXString::ParseHex(KXUInteger& value) const {
  KXUInteger v = 0;
  KXInteger n = Length();
  char16_t const* u = Get();
  for (KXInteger i = 0; i < n; ++i) {
    char16_t c = u[i];
    KXUInteger d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else
      d = 16;
    if (d == 16 || i >= 8) {
      KXError::SetNonSystemError(kSource, __LINE__, "ParseHex.BadFormat") << *this;
      return 1;
    }
    v = (v << 4) | d;
  }
  value = v;
  return 0;
}

KXString KXString::Format(int value) {
  char text[16];
  auto r = std::to_chars(text, text + sizeof text, value);
  return FromAscii(text, static_cast<KXInteger>(r.ptr - text));
}

KXString KXString::Format(unsigned int value) {
  char text[16];
  auto r = std::to_chars(text, text + sizeof text, value);
  return FromAscii(text, static_cast<KXInteger>(r.ptr - text));
}

KXString KXString::Format(double value) {
  // As printf's "%g" in the "C" locale: six significant digits.
  char text[48];
  auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
  return FromAscii(text, static_cast<KXInteger>(r.ptr - text));
}

KXString KXString::Format(float value) { return Format(static_cast<double>(value)); }

KXString KXString::FormatShortest(float value) {
  char text[32];
  auto r = std::to_chars(text, text + sizeof text, value);
  return FromAscii(text, static_cast<KXInteger>(r.ptr - text));
}

KXString KXString::FormatHex(KXUInteger value) {
  static char const digits[] = "0123456789abcdef";
  char16_t text[8];
  for (int i = 7; i >= 0; --i, value >>= 4) text[i] = static_cast<char16_t>(digits[value & 15]);
  return KXString(text, 8);
}

namespace {

// A decimal buffer that receives rows of powers-of-two digits without
// carrying: a position receives at most 24 digits, so it holds at most 216
// until Carry normalises the positions used. The decimal sum is the same as
// with a carry after every row.
struct DigitSums {
  uint8_t digits[61] = {};
  int first = 61;  // the leftmost position a row touched
  int last = -1;   // the rightmost one

  void AddRow(KXExp2Row const& row) {
    for (int pos = row.first; pos <= row.last; ++pos)
      digits[pos] = static_cast<uint8_t>(digits[pos] + (row.digits[pos - row.first] - '0'));
    if (row.first < first) first = row.first;
    if (row.last > last) last = row.last;
  }
  void Carry() {
    int carry = 0;
    for (int pos = last; pos >= 0 && (pos >= first || carry); --pos) {
      int sum = digits[pos] + carry;
      digits[pos] = static_cast<uint8_t>(sum % 10);
      carry = sum / 10;
    }
  }
};

}  // namespace

void ftoa(float value, char* out, int) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  bool negative = bits >> 31;
  int e = static_cast<int>((bits >> 23) & 0xFF);
  uint32_t m = bits & 0x7FFFFF;
  if (e == 255) {
    std::strcpy(out, m ? "NaN" : negative ? "-infini" : "+infini");
    return;
  }
  if (e == 0 && m == 0) {
    std::strcpy(out, "0");
    return;
  }
  DigitSums integer, fraction;  // integer: 39 digits, the units at 38
  if (e >= 127) {
    int exponent = e - 127;
    integer.AddRow(exp2Pos[exponent]);
    for (int i = 0; i < 23; ++i) {
      if (!((m >> (22 - i)) & 1)) continue;
      int weight = exponent - 1 - i;
      if (weight >= 0)
        integer.AddRow(exp2Pos[weight]);
      else
        fraction.AddRow(exp2Neg[-weight]);
    }
  } else if (e >= 1) {
    int k0 = 127 - e;
    fraction.AddRow(exp2Neg[k0]);
    for (int i = 0; i < 23; ++i)
      if ((m >> (22 - i)) & 1) fraction.AddRow(exp2Neg[k0 + 1 + i]);
  } else {
    for (int i = 1; i <= 23; ++i)
      if ((m >> (23 - i)) & 1) fraction.AddRow(exp2Neg[126 + i]);
  }
  integer.Carry();
  fraction.Carry();
  char* w = out;
  if (negative) *w++ = '-';
  int first = 0;
  while (first < 38 && integer.digits[first] == 0) ++first;
  for (int i = first; i < 39; ++i) *w++ = static_cast<char>('0' + integer.digits[i]);
  int last = fraction.last;
  while (last >= 0 && fraction.digits[last] == 0) --last;
  if (last >= 0) {
    *w++ = '.';
    for (int i = 0; i <= last; ++i) *w++ = static_cast<char>('0' + fraction.digits[i]);
  }
  *w = 0;
}

KXString KXString::FormatExact(double value, int unused) {
  char text[128];
  ftoa(static_cast<float>(value), text, unused);
  return FromAscii(text, static_cast<KXInteger>(std::strlen(text)));
}

// URL and XML escaping.

KXString KXString::EncodeURL() const {
  if (!_buffer) return Null;
  static char const hex[] = "0123456789abcdef";
  KXTList<char16_t> out;
  char16_t const* u = Get();
  for (KXInteger i = 0, n = Length(); i < n; ++i) {
    auto b = static_cast<unsigned char>(ToByte(u[i], KXCP_CP1252));
    bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                 std::strchr("-_.!~*'()", b) != nullptr;
    if (plain && b) {
      out.Add(b);
    } else {
      out.Add(u'%');
      out.Add(static_cast<char16_t>(hex[b >> 4]));
      out.Add(static_cast<char16_t>(hex[b & 15]));
    }
  }
  return KXString(out.items, out.count);
}

int KXString::DecodeURL(KXString& out) const {
  char16_t const* u = Get();
  KXInteger n = Length();
  KXTList<char> bytes;
  for (KXInteger i = 0; i < n; ++i) {
    char16_t c = u[i];
    if (c == u'+') {
      bytes.Add(' ');
    } else if (c == u'%') {
      if (i + 2 >= n) return 0;  // fewer than two characters follow: nothing decoded
      int value = 0;
      for (int k = 1; k <= 2; ++k) {
        char16_t h = u[i + k];
        int d = h >= u'0' && h <= u'9' ? h - u'0' : h >= u'a' && h <= u'f' ? h - u'a' + 10
                                                  : h >= u'A' && h <= u'F' ? h - u'A' + 10
                                                                           : -1;
        if (d < 0) break;
        value = value * 16 + d;
      }
      bytes.Add(static_cast<char>(value));
      i += 2;
    } else {
      bytes.Add(static_cast<char>(c & 0xFF));
    }
  }
  out = FromBytes(bytes.items, bytes.count, KXCP_CP1252);
  return 0;
}

KXString KXString::EncodeXML() const {
  KXString s(*this);
  s.Replace(KXString(u"&"), KXString(u"&amp;"));
  s.Replace(KXString(u"<"), KXString(u"&lt;"));
  s.Replace(KXString(u">"), KXString(u"&gt;"));
  s.Replace(KXString(u"\""), KXString(u"&quot;"));
  s.Replace(KXString(u"'"), KXString(u"&apos;"));
  return s;
}

int KXString::DecodeXML(KXString& out) const {
  KXString s(*this);
  s.Replace(KXString(u"&lt;"), KXString(u"<"));
  s.Replace(KXString(u"&gt;"), KXString(u">"));
  s.Replace(KXString(u"&quot;"), KXString(u"\""));
  s.Replace(KXString(u"&apos;"), KXString(u"'"));
  s.Replace(KXString(u"&amp;"), KXString(u"&"));
  out = s;
  return 0;
}
