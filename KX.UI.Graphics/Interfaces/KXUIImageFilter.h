#pragma once
// KXUIImageFilter: a change made in place to a decoded picture, named in
// image addresses after a "#" by the part of its class name that follows
// "KXUIImageFilter" (so "#Gray" selects KXUIImageFilterGray). Filters are
// made by class name through the image-filter registry.

#include "KXObject.h"
#include "KXType.h"

class KXUIImageData;

class KXUIImageFilter : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// Changes the buffer: 0, or 1 with the reason recorded.
  [[nodiscard]] virtual int Filter(KXUIImageData& data) = 0;
};
