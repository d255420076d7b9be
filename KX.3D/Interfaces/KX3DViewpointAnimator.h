#pragma once
// KX3DViewpointAnimator: moves a viewpoint from a start through key
// viewpoints. Each key ends a segment of its own duration; inside a segment
// the eye follows a cubic curve or a straight line (by mode), the sight turns
// by azimuth and elevation the shorter way round, the up and the field of
// view blend. In Automatic mode a camera travelling forwards turns its sight
// late, and one arriving backwards turns early (Ramp).
//
// A segment whose two eyes coincide (a turn on the spot) has no travel
// direction: it is passed over, and the turn shows only once the time reaches
// the end, where the last key is taken whole.

#include "KX3DViewpoint.h"
#include "KXObject.h"
#include "KXTList.h"
#include "KXType.h"

class KX3DViewpointAnimator : public KXObject {
  KX_DECLARE_TYPE()

 public:
  enum Mode {
    Automatic = 0,  // curved when both sights point along the travel, ramped sight
    Traveling = 1,  // always curved, linear sight
    Panorama = 2,   // always straight, linear sight (also any other value)
  };

  struct KeyFrame {
    KX3DViewpoint viewpoint;
    KXFloat duration = 0;  // of the segment that ends at this key
  };

  /// The viewpoint at time 0; callers set it directly.
  KX3DViewpoint start;
  Mode mode = Automatic;
  /// The sum of the keys' durations.
  KXFloat totalTime = 0;
  KXTList<KeyFrame> keys;

  KX3DViewpointAnimator() = default;

  /// Always 0.
  int SetMode(Mode m);
  /// Removes every key (start and mode stay). Always 0.
  int Reset();
  /// Appends a key ending a segment of that duration.
  void AddKey(KXFloat duration, KX3DViewpoint const& viewpoint);
  KXFloat GetTotalTime() const { return totalTime; }
  /// Writes the viewpoint at that time into out: eye, sight, up and field of
  /// view inside a segment; the whole last key (or start) from the total time
  /// less 0.0001 on; nothing before the first segment. Always 0.
  int GetViewpoint(KXFloat time, KX3DViewpoint& out) const;
};

/// The weight of the end sight at fraction t of a travel of distance D:
/// t² for travels under 12500; otherwise a slow creep to 0.2 until the last
/// 10000 units, then the rest of the turn quadratically.
KXFloat Ramp(KXFloat t, KXFloat distance);
