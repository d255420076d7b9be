#pragma once

#include "KXString.h"

/// Whether a model element is named by its whole class name: a class
/// without the "KX" prefix, or one whose name after the prefix begins with
/// a digit, which no XML name may. Every other class's element is its name
/// without the prefix.
bool KXIsWholeClassElementName(KXString const& name);
