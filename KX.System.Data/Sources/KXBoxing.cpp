#include "KXBoxing.h"

KX_DEFINE_TYPE(KXBoxingBase, KXObject)
