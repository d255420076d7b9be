#include "KX3DOverlay.h"

KX_DEFINE_TYPE(KX3DOverlay, KXObject)

KX3DOverlay::~KX3DOverlay() = default;
