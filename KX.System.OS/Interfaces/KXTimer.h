#pragma once
// The process tick clock and the progress curves.

#include "KXTypes.h"

/// Milliseconds of a monotonic clock counted from process start. The value
/// wraps after 49 days: compare ticks by their difference, never by <.
KXUInteger GetTickCount();

class KXTimer {
 public:
  /// The tick clock, set when the module loads, at every turn of the main
  /// loop and at every delivery of posted events.
  static KXInteger _now;

  /// Progress curves from [0, 1] to [0, 1].
  static float Linear(float x);
  /// The first 80 % of the progress takes the first half of the time.
  static float TwoSpeeds(float x);
  static float Exponential(float x);
};
