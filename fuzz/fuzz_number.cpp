// Number text and escapes on any text: ToDouble, ToFloat, ToInt, ToBool,
// ParseHex, DecodeURL and DecodeXML never fail unsafely, and the exact
// number text of what was read reads back as the same float.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "KXError.h"
#include "KXString.h"

namespace {

// The input as UTF-16LE (a zero unit ends it), or as Windows-1252 bytes when
// the first byte is even, so that short ASCII texts are easy to reach.
KXString TextOf(uint8_t const* data, size_t size) {
  if (size == 0) return KXString();
  if (data[0] % 2 == 0)
    return KXString::FromBytes(reinterpret_cast<char const*>(data + 1), static_cast<KXInteger>(size - 1), KXCP_CP1252);
  KXInteger n = static_cast<KXInteger>((size - 1) / 2);
  KXString s;
  if (n == 0) return s;
  char16_t* u = s.Write(n);
  for (KXInteger i = 0; i < n; ++i) u[i] = static_cast<char16_t>(data[1 + 2 * i] | (data[2 + 2 * i] << 8));
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > 1 << 14) return 0;
  KXString s = TextOf(data, size);

  double d = s.ToDouble();
  float f = s.ToFloat();
  (void)s.ToInt();
  (void)s.ToBool();
  if (!std::isnan(f) && !std::isinf(f)) {
    KXString exact = KXString::FormatExact(f);
    if (exact.ToFloat() != f) std::abort();
  }
  (void)KXString::Format(d);
  (void)KXString::Format(f);

  KXUInteger value = 0;
  if (s.ParseHex(value)) {
    if (!KXError::GetLastError().HasKey("ParseHex.BadFormat")) std::abort();
    KXError::GetLastError().Clear();
  } else if (s.Length() > 8) {
    std::abort();
  }

  KXString url(u"unchanged");
  if (s.DecodeURL(url) != 0) std::abort();
  KXString encoded = s.EncodeURL();
  KXString decoded;
  if (encoded.DecodeURL(decoded) != 0) std::abort();
  if (decoded.Length() != s.Length()) std::abort();

  KXString xml;
  if (s.DecodeXML(xml) != 0) std::abort();
  if (xml.Length() > s.Length()) std::abort();
  KXString back;
  if (s.EncodeXML().DecodeXML(back) != 0 || !(back == s)) std::abort();
  return 0;
}
