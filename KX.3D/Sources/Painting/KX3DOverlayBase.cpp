#include "KX3DOverlayBase.h"

KX_DEFINE_TYPE(KX3DOverlayBase, KXObject)

KX3DOverlayBase::~KX3DOverlayBase() = default;
