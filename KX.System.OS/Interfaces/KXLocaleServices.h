#pragma once
// KXLocaleServices: the locale dictionaries of user-visible texts, one per
// name and language, read on first use and cached.

#include "KXString.h"
#include "KXTDictionary.h"

class KXLocaleServices {
 public:
  /// The dictionary of that name (never null; empty when no file is found).
  static KXTDictionary<KXString, KXString>& GetDico(KXString const& name);
};
