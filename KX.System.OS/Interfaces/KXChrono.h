#pragma once
// KXChrono: a stopwatch in seconds on the process clock (times), with the
// clock's tick resolution.

#include "KXTypes.h"

class KXChrono {
 public:
  /// Starts the stopwatch.
  KXChrono() { Start(); }
  /// Restarts it.
  void Start();
  /// Seconds since the start.
  float Get() const;
  /// The smallest non-zero reading: one tick, in seconds.
  static float GetResolution();

 private:
  KXUInteger _start = 0;  // ticks; differences are taken unsigned, so a wrap is harmless
};
