#pragma once
// The semantic type names that the kernel's items carry and that the
// catalogue's semantic-type services build on.

#include "KXString.h"

/// The name that stands for every type ("Unknown").
extern KXString const KXTypeUnknown;
