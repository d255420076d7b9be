#pragma once
// KXTransform3: the single-precision affine transform of the 3D side, a 4×4
// matrix stored row by row (element (r, c) at m[4r + c]).
//
// Points are row vectors multiplied on the left: p' = (x, y, z, 1)·M, so row 3
// is the translation and column 3 is (0, 0, 0, 1) for every transform built
// here; directions use the 3×3 part only. The product A·B therefore applies A
// first and then B. The memory layout equals that of a column-vector matrix
// stored column by column.
//
// The fixed rotations GetRotationX and GetRotationZ turn the opposite way of
// GetRotation about +X and +Z, while GetRotationY agrees with GetRotation
// about +Y: callers throughout the system depend on these senses.

#include "KXPlane.h"
#include "KXPoint3.h"
#include "KXSphere.h"

class KXTransform3 {
 public:
  KXFloat m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  /// The identity.
  constexpr KXTransform3() = default;

  KXFloat& operator()(int r, int c) { return m[4 * r + c]; }
  KXFloat operator()(int r, int c) const { return m[4 * r + c]; }

  /// Diagonal (s.x, s.y, s.z, 1).
  static void GetScaling(KXVector3 const& s, KXTransform3& out);
  /// The identity with row 3 = (v.x, v.y, v.z, 1).
  static void GetTranslation(KXVector3 const& v, KXTransform3& out);
  /// Right-handed rotation by the angle about an axis through the origin (the
  /// axis is normalised here, a zero axis is not supported). Always 0.
  static int GetRotation(KXVector3 const& axis, KXFloat angle, KXTransform3& out);
  /// The rotation R above with row 3 = o·R − o: a point becomes (p + o)·R − o,
  /// the rotation about the point −o. Always 0.
  static int GetRotation(KXVector3 const& offset, KXVector3 const& axis, KXFloat angle, KXTransform3& out);
  /// As the previous one with row 3 = o·R − o + t. Always 0.
  static int GetRotation(KXVector3 const& offset, KXVector3 const& axis, KXFloat angle, KXVector3 const& translation,
                         KXTransform3& out);
  /// m11 = c, m12 = −s, m21 = s, m22 = c: (0, 1, 0) turns to (0, c, −s). Always 0.
  static int GetRotationX(KXFloat angle, KXTransform3& out);
  /// m00 = c, m02 = −s, m20 = s, m22 = c: (1, 0, 0) turns to (c, 0, −s). Always 0.
  static int GetRotationY(KXFloat angle, KXTransform3& out);
  /// m00 = c, m01 = −s, m10 = s, m11 = c: (1, 0, 0) turns to (c, −s, 0). Always 0.
  static int GetRotationZ(KXFloat angle, KXTransform3& out);
  /// The mirror symmetry across the plane, whatever the length of its normal
  /// n: the 3×3 part is I − 2·n·nᵀ/|n|² and row 3 is −2·(d/|n|²)·n. Always 0.
  static int GetSymetry(KXPlane const& plane, KXTransform3& out);

  /// The determinant of the 3×3 part.
  KXFloat GetDet3() const;
  /// The inverse of the affine transform (cofactor inverse of the 3×3 part,
  /// row 3 = −t·M⁻¹). 0 on success; 1 when the 3×3 part is singular (its
  /// determinant is 0 or the inverse is not finite), with out the identity and
  /// the error "GetInverse3.Null".
  [[nodiscard]] int GetInverse3(KXTransform3& out) const;
  /// The inverse of a rigid transform: the 3×3 part transposed, row 3 = −t·Mᵀ.
  void GetIsoInverse(KXTransform3& out) const;

  /// True when all 16 elements are exactly equal.
  bool operator==(KXTransform3 const& o) const;
  bool operator!=(KXTransform3 const& o) const { return !(*this == o); }

  /// The product this·other: this applies first, then other.
  KXTransform3 operator*(KXTransform3 const& other) const;
  /// The transformed point (with the translation).
  KXPoint3 operator*(KXPoint3 const& p) const {
    return {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
            p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
  }
  /// The transformed direction (3×3 part only).
  KXVector3 operator*(KXVector3 const& v) const {
    return {v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
            v.x * m[2] + v.y * m[6] + v.z * m[10]};
  }
  /// The homogeneous product: the transformed point divided by
  /// w = x·m03 + y·m13 + z·m23 + m33.
  KXPoint3 Projection(KXPoint3 const& p) const;
};

/// The plane through a transform: the normal as a direction (not
/// renormalised), the plane's point −d·n as a point; correct for rigid
/// transforms of planes with unit normals.
KXPlane operator*(KXTransform3 const& t, KXPlane const& plane);
/// The sphere through a transform: the centre as a point, the radius times the
/// largest axis scale of the 3×3 part; an empty sphere stays empty.
KXSphere operator*(KXTransform3 const& t, KXSphere const& sphere);
