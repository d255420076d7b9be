#pragma once
// KXTransform2: the single-precision affine transform of the 2D side (painted
// widgets, 2D containers), a 3×3 matrix stored row by row (element (r, c) at
// m[3r + c]). A point (x, y) becomes x' = x·m00 + y·m10 + m20,
// y' = x·m01 + y·m11 + m21: row 2 is the translation, m22 is 1, and the
// product A·B applies A first.

#include "KXPoint2.h"
#include "KXRect.h"

class KXTransform2 {
 public:
  KXFloat m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

  /// The identity.
  constexpr KXTransform2() = default;

  KXFloat& operator()(int r, int c) { return m[3 * r + c]; }
  KXFloat operator()(int r, int c) const { return m[3 * r + c]; }

  /// Diagonal (1, −1, 1).
  static void GetXSymmetry(KXTransform2& out);
  /// Diagonal (−1, 1, 1).
  static void GetYSymmetry(KXTransform2& out);
  /// The identity with row 2 = (v.x, v.y, 1).
  static void GetTranslation(KXVector2 const& v, KXTransform2& out);
  /// Rotation that turns (1, 0) to the unit direction v (counter-clockwise by
  /// the angle of v): m00 = v.x, m01 = v.y, m10 = −v.y, m11 = v.x.
  static void GetRotation(KXVector2 const& v, KXTransform2& out);
  /// Diagonal (s.x, s.y, 1).
  static void GetScaling(KXVector2 const& s, KXTransform2& out);

  /// Inverts the 2×2 part into out's m00, m01, m10, m11 and negates the
  /// translation into out's m20, m21; m02, m12 and m22 of out are left as the
  /// caller set them (callers pass an identity, and recompute the translation
  /// of a full inverse from the result). 0 on success; 1 with "GetInverse.Null"
  /// and out untouched when the 2×2 part is singular (determinant 0, or an
  /// inverse that is not finite).
  [[nodiscard]] int GetInverse(KXTransform2& out) const;
  /// The bounding rectangle of the four transformed corners of the rectangle.
  KXRect GetBounding(KXRect const& rect) const;

  /// The product this·other: this applies first, then other.
  KXTransform2 operator*(KXTransform2 const& other) const;
  /// The transformed point (with the translation).
  KXPoint2 operator*(KXPoint2 const& p) const {
    return {p.x * m[0] + p.y * m[3] + m[6], p.x * m[1] + p.y * m[4] + m[7]};
  }
  /// The transformed vector (2×2 part only).
  KXVector2 operator*(KXVector2 const& v) const { return {v.x * m[0] + v.y * m[3], v.x * m[1] + v.y * m[4]}; }
  bool operator==(KXTransform2 const& o) const;
  bool operator!=(KXTransform2 const& o) const { return !(*this == o); }
};
