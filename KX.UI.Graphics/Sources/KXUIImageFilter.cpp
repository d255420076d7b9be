#include "KXUIImageFilter.h"

KX_DEFINE_TYPE(KXUIImageFilter, KXObject)
