#include "KX3DDocStreamerJPG.h"

#include "KXUIImageData.h"

KX_DEFINE_TYPE(KX3DDocStreamerJPG, KX3DDocStreamerPicture)

KX3DDocStreamerJPG::~KX3DDocStreamerJPG() = default;

KXInteger KX3DDocStreamerJPG::Codec() const { return KXUIImageData::JPEG80; }
