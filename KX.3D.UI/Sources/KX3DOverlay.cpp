#include "KX3DOverlay.h"

KX_DEFINE_TYPE(KX3DOverlay, KX3DOverlayBase)

KX3DOverlay::~KX3DOverlay() = default;
