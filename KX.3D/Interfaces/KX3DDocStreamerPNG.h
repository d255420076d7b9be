#pragma once
// KX3DDocStreamerPNG: the document streamer of PNG pictures (".png"): saved losslessly.

#include "KX3DDocStreamerPicture.h"

class KX3DDocStreamerPNG : public KX3DDocStreamerPicture {
  KX_DECLARE_TYPE()

 public:
  KX3DDocStreamerPNG() = default;
  ~KX3DDocStreamerPNG() override;

 protected:
  KXInteger Codec() const override;
};
