#pragma once
// KXSpecKey: the identifiers that model objects receive when they have none:
// the text of a new 128-bit key with each "-" replaced by "_", so 8, 4, 4, 4
// and 12 lowercase hexadecimal digits joined by "_" (36 characters).

#include "KXString.h"

class KXSpecKey {
 public:
  /// A new identifier.
  static KXString Create();
};
