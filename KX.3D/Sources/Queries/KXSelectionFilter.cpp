#include "KXSelectionFilter.h"

KX_DEFINE_TYPE(KXSelectionFilter, KXObject)
