#include "KX3DDocStreamer.h"

KX_DEFINE_TYPE(KX3DDocStreamer, KXObject)

KX3DDocStreamer::~KX3DDocStreamer() = default;

int KX3DDocStreamer::IsDevStage() { return 0; }
