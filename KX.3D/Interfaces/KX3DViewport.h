#pragma once
// KX3DViewport: the pixel surface a view projects into: the width and height
// of the whole view, then the rectangle (left, top, right, bottom, y down)
// inside it where the picture goes. A view showing one picture over its
// whole surface uses (width, height, 0, 0, width, height).

#include "KXTypes.h"

class KX3DViewport {
 public:
  KXFloat width = 0;
  KXFloat height = 0;
  KXFloat left = 1;
  KXFloat top = 1;
  KXFloat right = -1;
  KXFloat bottom = -1;

  constexpr KX3DViewport() = default;
  constexpr KX3DViewport(KXFloat w, KXFloat h, KXFloat l, KXFloat t, KXFloat r, KXFloat b)
      : width(w), height(h), left(l), top(t), right(r), bottom(b) {}
  /// The whole view of that size as the rectangle.
  static constexpr KX3DViewport Whole(KXFloat w, KXFloat h) { return {w, h, 0, 0, w, h}; }
};
