#include "KXUIImageFilterGray.h"

#include "KXUIImageData.h"

KX_DEFINE_TYPE(KXUIImageFilterGray, KXUIImageFilter)

int KXUIImageFilterGray::Filter(KXUIImageData& data) {
  KXInteger n = data.GetWidth() * data.GetHeight();
  KXUIColor* pixels = data.GetPixels();
  for (KXInteger i = 0; i < n; ++i) {
    KXUIColor c = pixels[i];
    KXUInteger g = (c.GetRed() + c.GetGreen() + c.GetBlue()) / 6 + 127;
    pixels[i] = KXUIColor::FromARGB(c.GetAlpha(), g, g, g);
  }
  return 0;
}
