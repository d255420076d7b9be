#include "KX3DDocStreamerPNG.h"

#include "KXFactories.h"
#include "KXUIImageData.h"

KX_DEFINE_TYPE(KX3DDocStreamerPNG, KX3DDocStreamerPicture)

namespace {

KX3DDocStreamer* Create() { return new KX3DDocStreamerPNG; }
int const registered = KXRegister3DDocStreamer(KXString(u"KX3DDocStreamerPNG"), &Create);

}  // namespace

KX3DDocStreamerPNG::~KX3DDocStreamerPNG() { (void)registered; }

KXInteger KX3DDocStreamerPNG::Codec() const { return KXUIImageData::PNG; }
