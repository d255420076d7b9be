#pragma once
// KX3DDocStreamerJPG: the document streamer of JPEG pictures (".jpg"): saved at quality 0.8.

#include "KX3DDocStreamerPicture.h"

class KX3DDocStreamerJPG : public KX3DDocStreamerPicture {
  KX_DECLARE_TYPE()

 public:
  KX3DDocStreamerJPG() = default;
  ~KX3DDocStreamerJPG() override;

 protected:
  KXInteger Codec() const override;
};
