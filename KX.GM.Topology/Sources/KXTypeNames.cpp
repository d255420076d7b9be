#include "KXTypeNames.h"

KXString const KXTypeUnknown(u"Unknown");
