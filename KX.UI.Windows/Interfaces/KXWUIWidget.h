#pragma once
// KXWUIWidget: the base of the native widgets. For now only what ends the main
// loop: a widget asks the application to exit, normally or on error.

#include "KXEventSource.h"

class KXWUIWidget : public KXEventSource {
  KX_DECLARE_TYPE()

 public:
  /// Ends the main loop at the start of its next turn with the result 0.
  static void Exit();
  /// Ends it with the result 1 and the calling thread's error list.
  static void ExitError();
};
