#include "KXInitReleaseObject.h"

KX_DEFINE_TYPE(KXInitReleaseObject, KXObject)

KXInitReleaseObject::~KXInitReleaseObject() = default;

void KXInitReleaseObject::_Destroy() { _created = false; }
