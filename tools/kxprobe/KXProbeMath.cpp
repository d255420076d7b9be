// Verbs on the math and numeric helpers: EAN bar codes, numeric formats.

#include <locale.h>
#include <stdlib.h>

#include <charconv>

#include "KXEAN.h"
#include "KXNumericFormat.h"
#include "KXProbe.h"

using namespace KXProbe;

namespace {

// A dimension given by its name ("Length") or its number.
bool DimensionByName(std::string const& name, KXUnits::Dimension& d) {
  static char const* const names[] = {"None", "Length", "Angle", "Time", "Price", "Surface"};
  for (int i = 0; i <= 5; ++i) {
    if (name == names[i] || name == std::to_string(i)) {
      d = static_cast<KXUnits::Dimension>(i);
      return true;
    }
  }
  return false;
}

// The 59 bar and space widths of an EAN-13 code, separated by single blanks.
KXProbeVerb eanBars("ean-bars", "CODE", 1, [](std::vector<std::string> const& a) {
  KXTList<KXInteger> widths;
  if (KXEAN::CreateBarCode(Arg(a[0]), widths)) return 1;
  std::string out;
  for (KXInteger i = 0; i < widths.count; ++i) {
    if (i) out += ' ';
    out += std::to_string(widths[i]);
  }
  WriteStdout(out + "\n");
  return 0;
});

// The text of a stored value (not localized).
KXProbeVerb numericFormat("numeric-format", "VALUE DIMENSION PRECISION UNIT", 4,
                          [](std::vector<std::string> const& a) {
                            KXUnits::Dimension d;
                            if (!DimensionByName(a[1], d)) return Fail("numeric-format.UnknownDimension", a[1]);
                            char* end;
                            double value = strtod_l(a[0].c_str(), &end, CLocale());
                            if (a[0].empty() || *end) return Fail("numeric-format.BadValue", a[0]);
                            KXNumericFormat format(d, Arg(a[2]).ToInt(), Arg(a[3]));
                            WriteStdout(Utf8(format.Format(value, 0)) + "\n");
                            return 0;
                          });

// The stored value of a typed text (not localized), with every digit it needs.
KXProbeVerb numericParse("numeric-parse", "TEXT DIMENSION UNIT", 3, [](std::vector<std::string> const& a) {
  KXUnits::Dimension d;
  if (!DimensionByName(a[1], d)) return Fail("numeric-parse.UnknownDimension", a[1]);
  KXNumericFormat format(d, -1, Arg(a[2]));
  double value;
  if (format.Parse(Arg(a[0]), value, 0)) return 1;
  char text[64];
  auto r = std::to_chars(text, text + sizeof text, value);
  WriteStdout(std::string(text, r.ptr) + "\n");
  return 0;
});

}  // namespace
