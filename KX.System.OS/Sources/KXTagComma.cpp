#include "KXTagComma.h"

KXString const KXTagComma(u",");
