#include "KX3DDocStreamerPNG.h"

#include "KXUIImageData.h"

KX_DEFINE_TYPE(KX3DDocStreamerPNG, KX3DDocStreamerPicture)

KX3DDocStreamerPNG::~KX3DDocStreamerPNG() = default;

KXInteger KX3DDocStreamerPNG::Codec() const { return KXUIImageData::PNG; }
