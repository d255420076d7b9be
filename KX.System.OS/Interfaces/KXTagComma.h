#pragma once
// KXTagComma: the process-wide text "," with which lists are joined.

#include "KXString.h"

extern KXString const KXTagComma;
