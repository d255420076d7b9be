// The single-byte code-page readers and writers on any bytes: every byte
// reads as one unit, and writing that unit gives the lowest byte that reads
// as the same unit.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "KXString.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size < 1 || size > 1 << 16) return 0;
  KXCP const cp = static_cast<KXCP>(data[0] % 5);  // includes UTF-8 and an unknown page
  auto const* text = reinterpret_cast<char const*>(data + 1);
  KXInteger n = static_cast<KXInteger>(size - 1);

  KXString s = KXString::FromBytes(text, n, cp);
  std::vector<char> zero(text, text + n);
  zero.push_back('\0');
  KXString z = KXString::ConvertCP(zero.data(), cp);
  if (!(z == s) && cp != KXCP_UTF8) std::abort();
  if (cp == KXCP_UTF8 || cp > KXCP_MacRoman) return 0;

  KXInteger length = s.Length();
  for (KXInteger i = 0; i < n && text[i]; ++i)
    if (i >= length) std::abort();

  std::vector<char> out(static_cast<size_t>(length) + 1, '#');
  s.ConvertCP(out.data(), static_cast<KXInteger>(out.size()), cp);
  if (out[static_cast<size_t>(length)] != 0) std::abort();
  KXString again = KXString::FromBytes(out.data(), length, cp);
  if (!(again == s)) std::abort();
  for (KXInteger i = 0; i < length; ++i)
    if (static_cast<unsigned char>(out[i]) > static_cast<unsigned char>(text[i])) std::abort();

  // Any UTF-16 written to the page and read back keeps every unit the page
  // can hold.
  KXString units;
  KXInteger m = n / 2;
  if (m > 0) {
    char16_t* u = units.Write(m);
    for (KXInteger i = 0; i < m; ++i) {
      u[i] = static_cast<char16_t>(static_cast<unsigned char>(text[2 * i]) | (static_cast<unsigned char>(text[2 * i + 1]) << 8));
      if (!u[i]) u[i] = 1;
    }
    std::vector<char> bytes(static_cast<size_t>(m) + 1);
    units.ConvertCP(bytes.data(), static_cast<KXInteger>(bytes.size()), cp);
    KXString read = KXString::FromBytes(bytes.data(), m, cp);
    if (read.Length() != m) std::abort();
    for (KXInteger i = 0; i < m; ++i)
      if (read.Get()[i] != units.Get()[i] && bytes[static_cast<size_t>(i)] != '?') std::abort();
  }
  return 0;
}
