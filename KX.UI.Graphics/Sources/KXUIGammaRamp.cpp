#include "KXUIGammaRamp.h"

#include <cmath>

KXUIGammaRamp::KXUIGammaRamp(KXFloat gamma) {
  for (int i = 0; i < 256; ++i) {
    KXFloat v = static_cast<KXFloat>(i) / 255.0f;
    KXFloat r = static_cast<KXFloat>(std::pow(static_cast<double>(v), 1.0 / gamma) * 255.0);
    ramp[i] = r > 0 ? (r < 255 ? static_cast<unsigned char>(r) : 255) : 0;
  }
}
