#pragma once
// KX3DObjectPainted: a scene object drawn by its own code through the 3D
// painter instead of holding a mesh (grids, pick planes, polylines, the sky,
// manipulator representations). It may answer ray picks.

#include "KX3DObject.h"
#include "KXPoint3.h"
#include "KXVector3.h"

class KX3DPainter;

class KX3DObjectPainted : public KX3DObject {
  KX_DECLARE_TYPE()

 public:
  ~KX3DObjectPainted() override;

  /// Ray against the object. distance comes in holding the nearest hit so
  /// far (negative for none); a hit counts at a ray parameter of 0 or more
  /// nearer than that. 0 for a hit, with distance and normal set; 1
  /// otherwise, both untouched. The base is never hit.
  [[nodiscard]] virtual int Intersect(KXPoint3 const& origin, KXVector3 const& direction, KXFloat& distance,
                                      KXVector3& normal);
  /// Draws the object through the painter; the result is not used.
  virtual int Paint(KX3DPainter& painter) = 0;
};
