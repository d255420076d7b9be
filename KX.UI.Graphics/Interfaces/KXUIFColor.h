#pragma once
// KXUIFColor: a floating-point colour without alpha (red, green, blue as
// 32-bit floats). 1.0 is the full intensity of a KXUIColor channel; larger
// values are allowed (light intensities, summed radiance, over-exposed HDR
// pixels). Channels are never negative.

#include "KXTypes.h"
#include "KXUIColor.h"

class KXUIFColor {
 public:
  KXFloat r = 0;
  KXFloat g = 0;
  KXFloat b = 0;

  constexpr KXUIFColor() = default;
  constexpr KXUIFColor(KXFloat red, KXFloat green, KXFloat blue) : r(red), g(green), b(blue) {}
  /// Red, green and blue byte / 255; the alpha is dropped.
  static KXUIFColor FromColor(KXUIColor c) {
    KXFloat a, red, green, blue;
    c.GetRGBA(a, red, green, blue);
    return KXUIFColor(red, green, blue);
  }
  /// Each channel limited to 0 to 1, times 255, truncated; alpha 255.
  KXUIColor ToColor() const { return KXUIColor::FromARGB(255, Byte(r), Byte(g), Byte(b)); }

 private:
  // Values read from files may be negative or not numbers: they give 0.
  static KXUInteger Byte(KXFloat v) { return v > 0 ? static_cast<KXUInteger>((v < 1 ? v : 1) * 255) : 0; }
};

static_assert(sizeof(KXUIFColor) == 12, "three single-precision floats");
