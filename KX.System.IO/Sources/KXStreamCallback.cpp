#include "KXStreamCallback.h"

KX_DEFINE_TYPE(KXStreamCallback, KXObject)

KXStreamCallback::~KXStreamCallback() = default;

int KXStreamCallback::Continue() { return 0; }
