#include "KX3DBehavior.h"

#include "KX3DBehaviorImmersive.h"

KX_DEFINE_TYPE(KX3DBehavior, KXEventSource)
KX_DEFINE_TYPE(KX3DBehaviorImmersive, KX3DBehavior)

KXString KX3DBehaviorImmersive::GetName() const { return _name; }
