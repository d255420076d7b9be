#pragma once
// KX3DOverlay: the root of painted widgets drawn over the 3D view. Its
// rectangle, paint call and repaint flag come from KX3DOverlayBase, through
// which the painters below the user interface see it.

#include "KX3DOverlayBase.h"

class KX3DOverlay : public KX3DOverlayBase {
  KX_DECLARE_TYPE()

 public:
  KX3DOverlay() = default;
  ~KX3DOverlay() override;
};
