#include "KXDesktop.h"

#include "KXPlatScreen.h"

KXRect KXDesktop::GetRect() {
  int x = 0, y = 0, width = 0, height = 0;
  // A failing presenter still leaves its fallback area in the four values.
  (void)KXPlatScreen::WorkArea(x, y, width, height);
  return KXRect(static_cast<KXFloat>(x), static_cast<KXFloat>(y), static_cast<KXFloat>(x + width),
                static_cast<KXFloat>(y + height));
}
