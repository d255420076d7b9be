// The dictionary of the enumeration constants offered to scripts.

#include "KXScriptInterface.h"

KXTDictionary<KXString, KXInteger>& KXScriptInvokerGetEnums() {
  // Never destroyed: engines read it up to the end of the run.
  static auto* enums = new KXTDictionary<KXString, KXInteger>;
  return *enums;
}
