#include "KXUIColor.h"

#include <cmath>

namespace {

// A component in 0..1 (limited above) as a byte, truncated; values below 0
// give 0.
KXUInteger ToByte(KXFloat v) {
  if (!(v > 0)) return 0;
  return static_cast<KXUInteger>((v < 1 ? v : 1) * 255);
}

}  // namespace

void KXUIColor::GetRGBA(KXFloat& alpha, KXFloat& red, KXFloat& green, KXFloat& blue) const {
  alpha = static_cast<KXFloat>(GetAlpha()) / 255.0f;
  red = static_cast<KXFloat>(GetRed()) / 255.0f;
  green = static_cast<KXFloat>(GetGreen()) / 255.0f;
  blue = static_cast<KXFloat>(GetBlue()) / 255.0f;
}

KXUIColor KXUIColor::GetTextColor() const {
  KXFloat a, r, g, b;
  GetRGBA(a, r, g, b);
  return r + g + b > 1.5f ? Black : White;
}

KXUIColor KXUIColor::Mix(KXUIColor const& other, KXFloat w) const {
  int c = static_cast<int>((1 - w) * 256);
  int d = static_cast<int>(w * 256);
  KXUInteger result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    int mine = static_cast<int>((value >> shift) & 0xFF);
    int theirs = static_cast<int>((other.value >> shift) & 0xFF);
    result |= (static_cast<KXUInteger>((c * mine + d * theirs) / 256) & 0xFF) << shift;
  }
  return KXUIColor(result);
}

void KXUIColor::Blend(KXUIColor const& other) {
  KXUInteger a = other.GetAlpha();
  KXUInteger result = (GetAlpha() > a ? GetAlpha() : a) << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    KXUInteger mine = (value >> shift) & 0xFF;
    KXUInteger theirs = (other.value >> shift) & 0xFF;
    result |= ((mine * (256 - a) + theirs * a) >> 8) << shift;
  }
  value = result;
}

int KXUIColor::FromString(KXString const& text) {
  value = 0;
  KXUInteger word = 0;
  if (text.ParseHex(word)) return 1;
  value = word;
  return 0;
}

KXString KXUIColor::ToString() const { return KXString::FormatHex(value); }

KXUIColor KXUIColor::FromHSL(KXFloat alpha, KXFloat hue, KXFloat saturation, KXFloat lightness) {
  if (!std::isfinite(hue)) hue = 0;
  while (hue < 0) hue += 360;
  while (hue > 360) hue -= 360;
  KXFloat c[3];
  if (hue < 120) {
    c[0] = (120 - hue) / 60;
    c[1] = hue / 60;
    c[2] = 0;
  } else if (hue < 240) {
    c[0] = 0;
    c[1] = (240 - hue) / 60;
    c[2] = (hue - 120) / 60;
  } else {
    c[0] = (hue - 240) / 60;
    c[1] = 0;
    c[2] = (360 - hue) / 60;
  }
  for (KXFloat& x : c) {
    if (x > 1) x = 1;
    x = x * 2 * saturation + (1 - saturation);
    x = lightness < 0.5f ? lightness * x : (1 - lightness) * x + 2 * lightness - 1;
  }
  // Alpha is not limited: only its low byte reaches the word.
  KXFloat a255 = alpha * 255;
  KXUInteger a = a255 > 0 && a255 < 4294967296.0f ? static_cast<KXUInteger>(a255) : 0;
  return KXUIColor(a << 24 | ToByte(c[0]) << 16 | ToByte(c[1]) << 8 | ToByte(c[2]));
}

void KXUIColor::GetHSL(KXFloat& alpha, KXFloat& hue, KXFloat& saturation, KXFloat& lightness) const {
  KXFloat r, g, b;
  GetRGBA(alpha, r, g, b);
  KXFloat max = std::fmax(r, std::fmax(g, b));
  KXFloat min = std::fmin(r, std::fmin(g, b));
  KXFloat delta = max - min;
  lightness = (max + min) * 0.5f;
  saturation = 0;
  if (lightness > 0 && lightness < 1) {
    saturation = delta / (lightness < 0.5f ? 2 * lightness : 2 - 2 * lightness);
    if (saturation > 1) saturation = 1;
  }
  hue = 0;
  if (delta > 0) {
    if (max == r && max != g) hue += (g - b) / delta;
    if (max == g && max != b) hue += (b - r) / delta + 2;
    if (max == b && max != r) hue += (r - g) / delta + 4;
    hue *= 60;
  }
}

KXUIColor KXUIColor::FromCMYK(KXUInteger cmyk) {
  KXFloat k = static_cast<KXFloat>(cmyk >> 24) / 255.0f;
  KXUInteger channel[3];
  for (int i = 0; i < 3; ++i) {
    KXFloat c = static_cast<KXFloat>((cmyk >> (8 * i)) & 0xFF) / 255.0f;
    channel[i] = static_cast<KXUInteger>((1 - (c * (1 - k) + k)) * 255 + 0.5f);
  }
  return FromARGB(255, channel[0], channel[1], channel[2]);
}
