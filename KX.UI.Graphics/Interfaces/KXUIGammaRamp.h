#pragma once
// KXUIGammaRamp: the 256-entry table that maps a colour byte through a gamma
// curve, entry i = truncate(pow(i / 255, 1 / gamma) x 255).

#include "KXTypes.h"

class KXUIGammaRamp {
 public:
  explicit KXUIGammaRamp(KXFloat gamma);
  unsigned char operator[](unsigned i) const { return ramp[i]; }

  unsigned char ramp[256];
};
