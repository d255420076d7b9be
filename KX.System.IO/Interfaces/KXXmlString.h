#pragma once
// KXXmlString: a view of UTF-16 text that the XML readers hand to their
// callbacks (names, attribute values, text). It does not own the units: a
// view is valid only during the call that received it. The views the readers
// give are followed by a zero unit.

#include "KXString.h"
#include "KXTypes.h"

class KXXmlString {
 public:
  char16_t const* text;
  KXInteger length;

  KXXmlString(char16_t const* units, KXInteger n) : text(units), length(n) {}
  /// A view of a zero-terminated text (length 0 for null).
  explicit KXXmlString(char16_t const* units) : text(units), length(KXwcslen(units)) {}

  /// Equal lengths and equal units.
  bool operator==(KXXmlString const& other) const;
  bool operator!=(KXXmlString const& other) const { return !(*this == other); }
  /// The first occurrence of c in the zero-terminated text, or null.
  char16_t const* Find(char16_t c) const;
  /// The text read as a number, as KXString::ToDouble reads it.
  double ToDouble() const;
  /// A new string with the units of the view.
  KXString ToString() const { return KXString(text, length); }
};
