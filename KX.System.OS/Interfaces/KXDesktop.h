#pragma once
// KXDesktop: the usable rectangle of the main screen, in screen pixels,
// without the desktop's panels and docks.

#include "KXRect.h"

class KXDesktop {
 public:
  /// left = x, top = y, right = x + width, bottom = y + height of the work area.
  static KXRect GetRect();
};
