#include "KXNumericFormat.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "KXError.h"

namespace {

char const kSource[] = "KX.System.Data/Sources/KXNumericFormat";
char16_t const kDictionary[] = u"KXUnits";

char16_t const* const kDimensionNames[] = {u"None", u"Length", u"Angle", u"Time", u"Price", u"Surface"};

bool IsBlank(char16_t c) { return c >= 1 && c <= 32; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The largest number of fraction digits accumulated; later ones lie below a
// double's precision and are skipped.
constexpr int kMaxFractionDigits = 18;

}  // namespace

KXString KXNumericFormat::ToString() const {
  KXString text;
  if (dimension >= 0 && dimension <= 5) text = kDimensionNames[dimension];
  return text + u"," + KXString::Format(static_cast<int>(precision)) + u"," + unit;
}

int KXNumericFormat::Create(KXString const& text, KXNumericFormat& format) {
  format = KXNumericFormat(KXUnits::None, -1, KXString());
  KXTList<KXString> fields;
  text.Split(fields, u',');
  if (fields.count == 0) return 0;

  int found = -1;
  for (int d = 0; d <= 5; ++d)
    if (fields[0] == kDimensionNames[d]) found = d;
  if (found < 0) {
    KXError::SetNonSystemError(kSource, __LINE__, "Create.UnknownDimension") << fields[0];
    return 1;
  }
  format.dimension = static_cast<KXUnits::Dimension>(found);
  if (fields.count >= 2) format.precision = fields[1].ToInt();
  // An empty unit field is what ToString writes for the default unit.
  if (fields.count >= 3 && !fields[2].IsEmpty()) {
    KXTList<KXString> units;
    if (KXUnits::GetUnits(format.dimension, units)) return 1;
    for (KXString const& u : units) {
      if (u == fields[2]) {
        format.unit = u;
        return 0;
      }
    }
    KXError::SetNonSystemError(kSource, __LINE__, "Create.UnknownUnit") << fields[2];
    return 1;
  }
  return 0;
}

KXString KXNumericFormat::GetAbreviation(KXString const& u) {
  if (u.IsEmpty()) return KXString();
  return KXString::GetNLS(kDictionary, u + u"/Abreviation");
}

char16_t KXNumericFormat::GetSeparator(int localized) {
  if (!localized) return u'.';
  static KXString const fallback(u".");
  return KXString::GetNLS(kDictionary, KXString(u"DecimalSeparator"), fallback).Get()[0];
}

char16_t KXNumericFormat::GetThousandSeparator(int localized) {
  if (!localized) return 0;
  static KXString const fallback(u",");
  return KXString::GetNLS(kDictionary, KXString(u"ThousandSeparator"), fallback).Get()[0];
}

KXString KXNumericFormat::GetUnit(KXString const& abbreviation) const {
  if (dimension == KXUnits::None) return KXString();  // no units to look at
  KXTList<KXString> units;
  if (KXUnits::GetUnits(dimension, units)) return KXString();
  for (KXString const& u : units) {
    KXString a = GetAbreviation(u);
    a.Trim();
    if (a == abbreviation) return u;
  }
  return KXString();
}

KXString KXNumericFormat::Format(KXDouble value, int localized) const {
  KXString const u = unit.IsEmpty() ? KXUnits::GetDefaultUnit(dimension) : unit;
  KXDouble const v = value / KXUnits::GetMagnitude(dimension, u);
  KXString const suffix = GetAbreviation(u);

  // The digits in the "C" form "[-]int[.fraction]": precision 0 truncates
  // towards zero (in floating point, so that no whole part overflows);
  // otherwise rounding to the decimals as fcvt does.
  int const decimals = precision == 0 ? 0 : precision < 0 ? 12 : precision > 1100 ? 1100 : precision;
  std::string digits(340 + static_cast<size_t>(decimals), '\0');
  char* const begin = digits.data();
  std::to_chars_result r;
  bool negative;
  if (!std::isfinite(v)) {
    r = std::to_chars(begin, begin + digits.size(), v);
    return KXString::FromBytes(begin, static_cast<KXInteger>(r.ptr - begin), KXCP_UTF8) + suffix;
  }
  if (precision == 0) {
    negative = v < 0;
    r = std::to_chars(begin, begin + digits.size(), std::trunc(std::fabs(v)), std::chars_format::fixed, 0);
  } else {
    r = std::to_chars(begin, begin + digits.size(), v, std::chars_format::fixed, decimals);
    negative = begin[0] == '-';
  }
  char const* p = begin + (begin[0] == '-' ? 1 : 0);
  char const* const end = r.ptr;
  char const* point = static_cast<char const*>(std::memchr(p, '.', static_cast<size_t>(end - p)));
  if (!point) point = end;

  KXString text;
  if (negative) text += u'-';
  char16_t const thousand = GetThousandSeparator(localized);
  for (char const* q = p; q < point; ++q) {
    text += static_cast<char16_t>(*q);
    auto const after = point - q - 1;
    if (thousand && after > 0 && after % 3 == 0) text += thousand;
  }
  if (precision != 0) {
    text += GetSeparator(localized);
    for (char const* q = point + 1; q < end; ++q) text += static_cast<char16_t>(*q);
  }
  if (precision < 0) {
    KXInteger n = text.Length();
    char16_t const* t = text.Get();
    while (n > 0 && t[n - 1] == u'0') --n;
    if (n > 0 && t[n - 1] == GetSeparator(localized)) --n;
    text = text.SubKXString(0, n);
  }
  return text + suffix;
}

int KXNumericFormat::Parse(KXString const& text, KXDouble& value, int localized) const {
  value = 0;
  if (text.IsEmpty()) {
    KXError::SetNonSystemError(kSource, __LINE__, "Parse.SyntaxError") << text;
    return 1;
  }
  char16_t const* u = text.Get();
  KXInteger const n = text.Length();
  KXInteger i = 0;
  while (i < n && IsBlank(u[i])) ++i;
  bool negative = false;
  if (i < n && u[i] == u'-') {
    negative = true;
    ++i;
  } else if (i < n && u[i] == u'+') {
    ++i;
  }
  if (i >= n) {
    KXError::SetNonSystemError(kSource, __LINE__, "Parse.SyntaxError") << text;
    return 1;
  }

  char16_t const thousand = GetThousandSeparator(localized);
  int64_t whole = 0;
  for (; i < n; ++i) {
    char16_t const c = u[i];
    if (IsBlank(c) || (thousand && c == thousand)) continue;
    if (!IsDigit(c)) break;
    int const d = c - u'0';
    if (whole > (INT64_MAX - d) / 10) {
      KXError::SetNonSystemError(kSource, __LINE__, "Parse.Overflow") << text;
      return 1;
    }
    whole = whole * 10 + d;
  }
  KXDouble result = static_cast<KXDouble>(whole);

  if (i < n && u[i] == GetSeparator(localized)) {
    ++i;
    KXInteger zeros = 0;
    if (whole == 0)
      for (; i < n && u[i] == u'0'; ++i) ++zeros;
    int64_t digits = 0, power = 1;
    int count = 0;
    for (; i < n; ++i) {
      char16_t const c = u[i];
      if (IsBlank(c)) continue;
      if (!IsDigit(c)) break;
      if (count < kMaxFractionDigits) {
        digits = digits * 10 + (c - u'0');
        power *= 10;
        ++count;
      }
    }
    KXDouble fraction = static_cast<KXDouble>(digits) / static_cast<KXDouble>(power);
    for (KXInteger z = 0; z < zeros; ++z) fraction /= 10;
    result += fraction;
  }

  while (i < n && IsBlank(u[i])) ++i;
  KXDouble factor;
  if (i >= n) {
    KXString const un = unit.IsEmpty() ? KXUnits::GetDefaultUnit(dimension) : unit;
    factor = un.IsEmpty() ? 1 : KXUnits::GetMagnitude(dimension, un);
  } else {
    KXInteger const start = i;
    while (i < n && u[i] > 32) ++i;
    KXString const abbreviation = text.SubKXString(start, i - start);
    KXString const un = GetUnit(abbreviation);
    if (un.IsEmpty()) {
      KXError::SetNonSystemError(kSource, __LINE__, "Parse.UnknownUnitAbreviation") << abbreviation;
      return 1;
    }
    factor = KXUnits::GetMagnitude(dimension, un);
  }
  value = factor * result;
  if (negative) value = -value;
  return 0;
}

int KXFloatIsInvalid(KXFloat value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return (bits & 0x7F800000u) == 0x7F800000u;
}
