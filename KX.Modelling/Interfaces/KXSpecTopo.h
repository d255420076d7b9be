#pragma once
// KXSpecTopo: a face of the model's geometry remembered by a point on it
// ("x", "y", "z") and its normal ("nx", "ny", "nz"), so that the same face
// can be found again after the geometry was rebuilt. The face itself is a
// passing pointer into the current geometry, not stored in files.

#include "KXDPoint3.h"
#include "KXDVector3.h"
#include "KXModelObject.h"

class KXTop1Face;

class KXSpecTopo : public KXSpecification {
  KX_DECLARE_TYPE()
  KX_SCHEMA_MEMBERS(KXSpecTopo)

 public:
  static constexpr double kPointTolerance = 0.1;
  static constexpr double kNormalTolerance = 1e-5;

  KXSpecTopo();
  ~KXSpecTopo() override;

  /// Sets the point and the normal, x, y, z, nx, ny, nz in that order.
  void SetSpecTopo(KXDPoint3 const& point, KXDVector3 const& normal);
  /// Takes the face, its centre (the kernel factory's; (-999, -999, -999)
  /// when it has none) and its plane's normal ((0, 0, 0) when it is not
  /// planar). 0, or 1 with "SetSpecTopo.iFaceNULL" for an empty or deleted
  /// face, the properties unchanged.
  [[nodiscard]] int SetSpecTopo(R<KXTop1Face> const& face);
  void GetSpecTopo(KXDPoint3& point, KXDVector3& normal) const;
  R<KXTop1Face> GetFace() const;
  /// Component by component (x, y, z within kPointTolerance, then nx, ny,
  /// nz within kNormalTolerance): 1 when the stored one is larger, -1 when
  /// the given one is, 0 when all agree.
  int Compare(KXDPoint3& point, KXDVector3& normal) const;
  int Compare(R<KXSpecTopo> const& other) const;
  /// For a candidate face of compatible orientation (normal less than 60
  /// degrees from the stored one) nearer than best (squared distance,
  /// strictly): best takes its distance and the result is 1; otherwise 0.
  int Analyze(KXDPoint3 const& point, KXDVector3 const& normal, double& best) const;

 private:
  R<KXTop1Face> _face;
};
