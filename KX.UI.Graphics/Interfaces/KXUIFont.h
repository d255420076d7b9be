#pragma once
// KXUIFont: the font value that widgets, styles and painters pass around: a
// family name, an em size in painter units and style flags. Its text form is
// "family,size,words", as "Tahoma,12,bold italic".

#include "KXString.h"

class KXUIFont {
 public:
  /// Style flags.
  enum : unsigned { kBold = 1, kItalic = 2, kUnderlined = 4 };

  KXString family;
  KXFloat size = 0;
  unsigned flags = 0;

  KXUIFont() = default;
  KXUIFont(KXString const& aFamily, KXFloat aSize, unsigned aFlags) : family(aFamily), size(aSize), flags(aFlags) {}

  bool operator==(KXUIFont const& o) const { return family == o.family && size == o.size && flags == o.flags; }
  bool operator!=(KXUIFont const& o) const { return !(*this == o); }
  /// (hash of the family × 23 + the size truncated to an integer) × 23 + flags.
  KXUInteger GetHash() const;

  /// Reads the text form, split at commas: the first part is the family, the
  /// second the size, the third blank-separated words "Normal", "bold",
  /// "italic" and "underlined" (case-sensitive) that make the flags; with
  /// fewer parts the other fields keep their values. 0, or 1 with
  /// "FromString.InvalidFormat" (the text) for four parts or more, the font
  /// unchanged, or for an unknown word, after which only the flags of the
  /// words before it are set.
  [[nodiscard]] int FromString(KXString const& text);
};
