#pragma once
// KXNumericFormat: how a quantity is shown and typed: its dimension, the unit
// it is shown in (the dimension's default unit when empty) and its number of
// decimals. Format turns a value stored in the dimension's internal unit into
// text with the unit's abbreviation; Parse reads such text back, accepting a
// unit abbreviation typed after the number. Separators are "." and none, or
// the localized ones of the "KXUnits" dictionary. A format is stored as the
// text "Dimension,precision,unit".
//
// Also KXFloatIsInvalid, which tells infinite and not-a-number floats apart.

#include "KXString.h"
#include "KXTypes.h"
#include "KXUnits.h"

class KXNumericFormat {
 public:
  KXUnits::Dimension dimension = KXUnits::None;
  /// A unit name of the dimension ("meter", "inch"...); empty for the
  /// dimension's default unit.
  KXString unit;
  /// The number of decimals; 0 for a whole number (truncated); −1 for up to 12
  /// decimals without trailing zeros.
  KXInteger precision = -1;

  KXNumericFormat() = default;
  KXNumericFormat(KXUnits::Dimension d, KXInteger p, KXString const& u) : dimension(d), unit(u), precision(p) {}
  /// Dimension none, empty unit.
  explicit KXNumericFormat(KXInteger p) : precision(p) {}

  bool operator!=(KXNumericFormat const& o) const {
    return dimension != o.dimension || precision != o.precision || unit != o.unit;
  }
  bool operator==(KXNumericFormat const& o) const { return !(*this != o); }

  /// The text form: the dimension's name ("None", "Length", "Angle", "Time",
  /// "Price", "Surface"; empty for an unknown number), ",", the precision,
  /// ",", the unit.
  KXString ToString() const;
  /// Reads a text form into format (dimension none, precision −1 and an empty
  /// unit when the text is empty; an empty unit field keeps the default
  /// unit). 0, or 1 with "Create.UnknownDimension", "Create.UnknownUnit" or
  /// "GetUnits.NoUnitDefined" (a unit named for a dimension without units).
  [[nodiscard]] static int Create(KXString const& text, KXNumericFormat& format);

  /// The text of a stored value: in the format's unit with its decimals and
  /// separators, followed directly by the unit's abbreviation.
  KXString Format(KXDouble value, int localized) const;
  /// The stored value of a typed text. 0; or 1 with "Parse.SyntaxError" (no
  /// number), "Parse.Overflow" (a whole part beyond 64 bits) or
  /// "Parse.UnknownUnitAbreviation" (the abbreviation), value then 0.
  [[nodiscard]] int Parse(KXString const& text, KXDouble& value, int localized) const;

  /// The unit of the format's dimension whose abbreviation, trimmed, equals
  /// the argument; empty when none does.
  KXString GetUnit(KXString const& abbreviation) const;
  /// The text of unit + "/Abreviation" in "KXUnits" (that key itself when
  /// missing); empty for an empty unit.
  static KXString GetAbreviation(KXString const& unit);
  /// "." or, localized, the first character of "DecimalSeparator" in "KXUnits"
  /// (default ".").
  static char16_t GetSeparator(int localized);
  /// None (0) or, localized, the first character of "ThousandSeparator" in
  /// "KXUnits" (default ",").
  static char16_t GetThousandSeparator(int localized);
};

/// 1 when the float is infinite or not a number (its 8 exponent bits all
/// ones, either sign), else 0.
int KXFloatIsInvalid(KXFloat value);
