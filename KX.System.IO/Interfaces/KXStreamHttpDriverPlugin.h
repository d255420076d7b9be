#pragma once
// KXStreamHttpDriverPlugin: passes an event name to a page that hosts the
// program. Nothing hosts it here, so the call does nothing.

#include "KXString.h"

class KXStreamHttpDriverPlugin {
 public:
  /// Tells the hosting page of an event. Returns 0.
  static int SendEvent(KXString const& name);
};
