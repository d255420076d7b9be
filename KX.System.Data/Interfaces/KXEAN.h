#pragma once
// KXEAN: checks 13-digit EAN article numbers and turns a valid one into the
// widths, in modules, of the bars and spaces of its EAN-13 bar code.

#include "KXString.h"
#include "KXTList.h"

class KXEAN {
 public:
  /// 0 when the code is a valid EAN-13 number; 1 with "CheckCode.BadLength"
  /// (code, length), "CheckCode.BadCharacter" (code) or "CheckCode.BadCRC"
  /// (the correct check digit, code).
  [[nodiscard]] static int CheckCode(KXString const& code);
  /// Checks the code, then appends its 59 bar and space widths (95 modules,
  /// starting with a bar) to widths without emptying it first. 0, or 1 with
  /// CheckCode's errors, nothing appended.
  [[nodiscard]] static int CreateBarCode(KXString const& code, KXTList<KXInteger>& widths);
};
