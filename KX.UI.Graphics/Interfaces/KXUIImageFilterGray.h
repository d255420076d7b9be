#pragma once
// KXUIImageFilterGray: the pale grey look of disabled icons. Each pixel's
// red, green and blue become (R + G + B) / 6 + 127 (127 to 254); alpha stays.

#include "KXUIImageFilter.h"

class KXUIImageFilterGray : public KXUIImageFilter {
  KX_DECLARE_TYPE()

 public:
  /// Returns 0; an empty buffer is left alone.
  [[nodiscard]] int Filter(KXUIImageData& data) override;
};
