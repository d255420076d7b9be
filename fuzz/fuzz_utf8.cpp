// The UTF-8 reader on any bytes: it never reads or writes out of bounds,
// whatever it reads is written back and read again unchanged, a text the
// strict reader takes is exactly the UTF-8 of what it read (so no overlong
// form or surrogate gets through), and the lenient reader agrees with it on
// such texts and gives well-formed UTF-16 on any other.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "KXError.h"
#include "KXString.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > 1 << 16) return 0;
  auto const* text = reinterpret_cast<char const*>(data);
  KXInteger n = static_cast<KXInteger>(size);

  // Into an output array exactly as large as the first byte asks, so that
  // the "Toolong" path runs too; guard units after it must stay untouched.
  KXInteger max = size ? data[0] % 64 : 0;
  std::vector<char16_t> out(static_cast<size_t>(max) + 4, u'#');
  KXInteger count = -1;
  int rc = KXStringUTF8_UTF16(text, n, out.data(), max, count);
  if (count < 0 || count > max) std::abort();
  for (size_t i = static_cast<size_t>(max); i < out.size(); ++i)
    if (out[i] != u'#') std::abort();
  if (rc) KXError::GetLastError().Clear();

  // A zero-terminated copy read with n < 0, and the string reader.
  std::vector<char> zero(text, text + size);
  zero.push_back('\0');
  std::vector<char16_t> all(size + 1);
  (void)KXStringUTF8_UTF16(zero.data(), -1, all.data(), n + 1, count);
  KXString s = KXString::FromBytes(text, n, KXCP_UTF8);
  KXError::GetLastError().Clear();

  // Strict and lenient readings of a text without zero bytes.
  if (!std::memchr(text, 0, size)) {
    std::vector<char16_t> strict(size + 1), lenient(size + 1);
    KXInteger strictCount = 0, lenientCount = 0;
    bool wellFormed = KXStringUTF8_UTF16(text, n, strict.data(), n, strictCount, KXUTF8Strict) == 0;
    KXError::GetLastError().Clear();
    if (KXStringUTF8_UTF16(text, n, lenient.data(), n, lenientCount, KXUTF8Lenient)) std::abort();
    for (KXInteger i = 0; i < lenientCount; ++i) {
      char16_t u = lenient[static_cast<size_t>(i)];
      bool high = u >= 0xD800 && u <= 0xDBFF, low = u >= 0xDC00 && u <= 0xDFFF;
      if (low) std::abort();
      if (high && (i + 1 >= lenientCount || lenient[static_cast<size_t>(i) + 1] < 0xDC00 ||
                   lenient[static_cast<size_t>(i) + 1] > 0xDFFF))
        std::abort();
      if (high) ++i;
    }
    if (wellFormed) {
      if (lenientCount != strictCount || !std::equal(strict.begin(), strict.begin() + strictCount, lenient.begin()))
        std::abort();
      KXTList<char> again;
      KXString(strict.data(), strictCount).ToUTF8(again);
      if (again.count != n || (n && std::memcmp(again.items, text, size) != 0)) std::abort();
    }
  }

  // Round trip of what was read.
  KXTList<char> bytes;
  s.ToUTF8(bytes);
  KXString back = KXString::FromBytes(bytes.items, bytes.count, KXCP_UTF8);
  if (!(back == s)) std::abort();

  // Into a buffer of every small size: whole characters only, terminated.
  char buffer[80];
  for (KXInteger limit = 1; limit < 12; ++limit) {
    std::memset(buffer, '#', sizeof buffer);
    s.ConvertCP(buffer, limit, KXCP_UTF8);
    if (std::strlen(buffer) >= static_cast<size_t>(limit) || buffer[limit] != '#') std::abort();
  }
  return 0;
}
