#pragma once
// KX3DCurve: a chain of cubic segments through key points with tangents, in
// double precision (tree branches, guided tours, falls, gutters, positions
// along walls). Each key ends a segment of its own duration; the control
// points lie half the chord along the key tangents, and the tangent given
// back is the blend of the key tangents, not the curve's derivative.

#include "KXDPoint3.h"
#include "KXDVector3.h"
#include "KXTList.h"

class KX3DCurve {
 public:
  struct KeyFrame {
    KXDPoint3 point;
    KXDVector3 tangent;
    KXDouble duration = 0;
  };

  /// The curve at time 0 and its direction (unit length); callers set them.
  KXDPoint3 startPoint;
  KXDVector3 startTangent;
  /// The sum of the keys' durations.
  KXDouble totalTime = 0;
  KXTList<KeyFrame> keys;

  /// Appends a key ending a segment of that duration.
  void AddKey(KXDouble duration, KXDPoint3 const& point, KXDVector3 const& tangent);
  /// Removes every key. Always 0.
  int Reset();
  KXDouble GetTotalTime() const { return totalTime; }
  /// The point and unit tangent at that time; the last key (or the start)
  /// from the total time on; nothing written before the first segment.
  /// Always 0.
  int GetPoint(KXDouble time, KXDPoint3& point, KXDVector3& tangent) const;
  /// The length of the curve between times 0 and 1, summed over 3 chords per
  /// key; 0 without keys.
  KXDouble GetLength() const;
};
