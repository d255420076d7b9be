#pragma once
// KXPoint3Script: the reference-counted 3D point that scripts hold. Its
// method table ("Finalize", "GetX", "GetY", "GetZ", "SetX", "SetY", "SetZ",
// "Set"; coordinates of type "float") is registered by the generated script
// interface.

#include "KXObject.h"
#include "KXPoint3.h"
#include "KXType.h"

class KXPoint3Script : public KXObject {
  KX_DECLARE_TYPE()

 public:
  KXFloat x = 0;
  KXFloat y = 0;
  KXFloat z = 0;

  /// (0, 0, 0).
  KXPoint3Script() = default;
  explicit KXPoint3Script(KXPoint3 const& p) : x(p.x), y(p.y), z(p.z) {}

  KXPoint3 GetPoint() const { return {x, y, z}; }

  /// Each getter and setter returns 0.
  int GetX(KXFloat& v) const { v = x; return 0; }
  int GetY(KXFloat& v) const { v = y; return 0; }
  int GetZ(KXFloat& v) const { v = z; return 0; }
  int SetX(KXFloat v) { x = v; return 0; }
  int SetY(KXFloat v) { y = v; return 0; }
  int SetZ(KXFloat v) { z = v; return 0; }
  int Set(KXFloat ax, KXFloat ay, KXFloat az) {
    x = ax;
    y = ay;
    z = az;
    return 0;
  }
  /// Deletes this object (the script's way to free it); returns 0. The object
  /// must not be used afterwards.
  int Finalize();
};
