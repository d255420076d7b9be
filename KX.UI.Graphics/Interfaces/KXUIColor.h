#pragma once
// KXUIColor: the colour value of the whole system, one 32-bit word
// 0xAARRGGBB (alpha in the top byte, blue in the low byte), never
// premultiplied; alpha 255 is opaque. Image buffers are arrays of it. Its
// text form is eight lowercase hexadecimal digits, alpha first.

#include "KXString.h"
#include "KXTypes.h"

class KXUIColor {
 public:
  KXUInteger value = 0;

  constexpr KXUIColor() = default;
  constexpr KXUIColor(KXUInteger word) : value(word) {}
  /// The word of the four channel bytes.
  static constexpr KXUIColor FromARGB(KXUInteger a, KXUInteger r, KXUInteger g, KXUInteger b) {
    return KXUIColor(a << 24 | r << 16 | g << 8 | b);
  }

  constexpr KXUInteger GetAlpha() const { return value >> 24; }
  constexpr KXUInteger GetRed() const { return (value >> 16) & 0xFF; }
  constexpr KXUInteger GetGreen() const { return (value >> 8) & 0xFF; }
  constexpr KXUInteger GetBlue() const { return value & 0xFF; }

  /// Each channel byte / 255, alpha first.
  void GetRGBA(KXFloat& alpha, KXFloat& red, KXFloat& green, KXFloat& blue) const;
  /// Black when red + green + blue (as 0..1) exceeds 1.5, else white.
  KXUIColor GetTextColor() const;
  /// Channel-wise interpolation toward other by weight w (0 gives this
  /// colour, 1 the other), alpha included.
  KXUIColor Mix(KXUIColor const& other, KXFloat w) const;
  /// Paints other over this colour with other's alpha (integer source-over);
  /// this alpha becomes the greater of the two.
  void Blend(KXUIColor const& other);

  bool operator==(KXUIColor const& o) const { return value == o.value; }
  bool operator!=(KXUIColor const& o) const { return value != o.value; }

  /// Reads one to eight hexadecimal digits (the empty text gives 0): 0, or 1
  /// with "ParseHex.BadFormat" and the colour 0.
  [[nodiscard]] int FromString(KXString const& text);
  /// Eight lowercase hexadecimal digits.
  KXString ToString() const;

  /// The colour of alpha, hue (degrees, wrapped), saturation and lightness.
  static KXUIColor FromHSL(KXFloat alpha, KXFloat hue, KXFloat saturation, KXFloat lightness);
  /// Alpha, hue (−60 to 300), saturation and lightness of this colour.
  void GetHSL(KXFloat& alpha, KXFloat& hue, KXFloat& saturation, KXFloat& lightness) const;
  /// The opaque colour of a CMYK sample whose bytes in memory order (cyan,
  /// magenta, yellow, black) make the word's bytes from the lowest up.
  static KXUIColor FromCMYK(KXUInteger cmyk);

  static KXUIColor const White;
  static KXUIColor const Black;
};

inline constexpr KXUIColor KXUIColor::White{0xFFFFFFFFu};
inline constexpr KXUIColor KXUIColor::Black{0xFF000000u};

static_assert(sizeof(KXUIColor) == 4, "an image buffer is an array of 32-bit colour words");
