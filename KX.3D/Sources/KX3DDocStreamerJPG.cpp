#include "KX3DDocStreamerJPG.h"

#include "KXFactories.h"
#include "KXUIImageData.h"

KX_DEFINE_TYPE(KX3DDocStreamerJPG, KX3DDocStreamerPicture)

namespace {

KX3DDocStreamer* Create() { return new KX3DDocStreamerJPG; }
int const registered = KXRegister3DDocStreamer(KXString(u"KX3DDocStreamerJPG"), &Create);

}  // namespace

KX3DDocStreamerJPG::~KX3DDocStreamerJPG() { (void)registered; }

KXInteger KX3DDocStreamerJPG::Codec() const { return KXUIImageData::JPEG80; }
