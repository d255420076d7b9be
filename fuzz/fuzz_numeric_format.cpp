// Typed quantities and stored format texts on any input: parsing never fails
// other than with its errors, a parsed number formats and parses back to
// itself, a format text that reads writes back to a text that reads the
// same, and an EAN code that checks gives 59 widths of 95 modules.

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "KXEAN.h"
#include "KXNumericFormat.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size < 1 || size > 1 << 12) return 0;
  int const selector = data[0];
  KXString const text = KXString::FromBytes(reinterpret_cast<char const*>(data + 1), static_cast<KXInteger>(size - 1),
                                            KXCP_UTF8);

  KXNumericFormat const format(static_cast<KXUnits::Dimension>(selector % 6), selector / 6 % 4 - 1, KXString());
  double value = 0;
  int const localized = selector & 0x80;
  if (format.Parse(text, value, localized) == 0 && format.dimension == KXUnits::None && std::fabs(value) < 1e15) {
    KXNumericFormat const exact(-1);
    double again = 0;
    if (exact.Parse(exact.Format(value, localized), again, localized)) std::abort();
    if (std::fabs(again - value) > 1e-12 + 1e-12 * std::fabs(value)) std::abort();
  } else {
    (void)format.Format(value, localized);
  }

  KXNumericFormat read;
  if (KXNumericFormat::Create(text, read) == 0) {
    KXNumericFormat back;
    if (KXNumericFormat::Create(read.ToString(), back) != 0 || back != read) std::abort();
  }

  KXTList<KXInteger> widths;
  if (KXEAN::CreateBarCode(text, widths) == 0) {
    KXInteger modules = 0;
    for (KXInteger w : widths) modules += w;
    if (widths.count != 59 || modules != 95) std::abort();
  }
  return 0;
}
