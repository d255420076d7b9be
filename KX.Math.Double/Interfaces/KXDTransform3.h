#pragma once
// KXDTransform3: the double-precision affine transform of the modelling side,
// a 4×4 matrix stored row by row (element (r, c) at m[4r + c]).
//
// Points are row vectors multiplied on the left, p' = (x, y, z, 1)·M: row 3 is
// the translation, column 3 is (0, 0, 0, 1), and vectors use the 3×3 part
// only. The product A·B applies A first, then B. This is the layout and the
// sense of KXTransform3; GetRotationX and GetRotationZ turn the opposite way
// of GetRotation about +X and +Z, as their single-precision twins do.

#include "KXDAxes3.h"
#include "KXDPoint3.h"

class KXDTransform3 {
 public:
  KXDouble m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  /// The identity.
  constexpr KXDTransform3() = default;
  /// Rows 0 to 2 are the images of the X, Y and Z unit vectors, row 3 the
  /// translation.
  KXDTransform3(KXDVector3 const& v0, KXDVector3 const& v1, KXDVector3 const& v2, KXDVector3 const& v3)
      : m{v0.x, v0.y, v0.z, 0, v1.x, v1.y, v1.z, 0, v2.x, v2.y, v2.z, 0, v3.x, v3.y, v3.z, 1} {}

  KXDouble& operator()(int r, int c) { return m[4 * r + c]; }
  KXDouble operator()(int r, int c) const { return m[4 * r + c]; }

  /// The product this·other: this applies first, then other.
  KXDTransform3 operator*(KXDTransform3 const& other) const;
  /// The transformed point (with the translation).
  KXDPoint3 operator*(KXDPoint3 const& p) const {
    return {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
            p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
  }
  /// The transformed vector (3×3 part only).
  KXDVector3 operator*(KXDVector3 const& v) const {
    return {v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
            v.x * m[2] + v.y * m[6] + v.z * m[10]};
  }
  /// True when all 16 elements are exactly equal.
  bool operator==(KXDTransform3 const& o) const;
  bool operator!=(KXDTransform3 const& o) const { return !(*this == o); }

  /// Diagonal (s.x, s.y, s.z, 1).
  static void GetScaling(KXDVector3 const& s, KXDTransform3& out);
  /// The identity with row 3 = (v.x, v.y, v.z, 1).
  static void GetTranslation(KXDVector3 const& v, KXDTransform3& out);
  /// Right-handed rotation by the angle about an axis through the origin (the
  /// axis is divided by its length; a zero axis is not supported).
  static void GetRotation(KXDVector3 const& axis, KXDouble angle, KXDTransform3& out);
  /// m11 = cos, m12 = −sin, m21 = sin, m22 = cos.
  static void GetRotationX(KXDouble angle, KXDTransform3& out);
  /// m00 = cos, m01 = −sin, m10 = sin, m11 = cos.
  static void GetRotationZ(KXDouble angle, KXDTransform3& out);
  /// The rotation that turns the first frame's Y and Z axes onto the second's
  /// (origins ignored). rotated is 1 when out was written; when the frames
  /// already coincide nothing is written and rotated is 0, so callers set out
  /// to the identity first.
  static void GetRotation(KXDAxes3 const& from, KXDAxes3 const& to, KXDTransform3& out, int& rotated);

  /// The determinant of the 3×3 part.
  KXDouble GetDet3() const;
  /// The inverse of the affine transform (cofactor inverse of the 3×3 part,
  /// row 3 = −t·M⁻¹). 0 on success; 1 when the 3×3 part is singular (its
  /// determinant is 0 or the inverse is not finite), with out the identity and
  /// the error "GetInverse3.Null".
  [[nodiscard]] int GetInverse3(KXDTransform3& out) const;
  /// The inverse of a rigid transform: the 3×3 part transposed, row 3 = −t·Mᵀ.
  void GetIsoInverse(KXDTransform3& out) const;
};
