#pragma once
// KXDTransform2: the double-precision affine transform of the plan, a 3×3
// matrix stored row by row (element (r, c) at m[3r + c]). A point (x, y)
// becomes x' = x·m00 + y·m10 + m20, y' = x·m01 + y·m11 + m21: row 2 is the
// translation, m22 is 1, and the product A·B applies A first.

#include "KXDPoint2.h"
#include "KXTransform2.h"

class KXDTransform2 {
 public:
  KXDouble m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

  /// The identity.
  constexpr KXDTransform2() = default;

  KXDouble& operator()(int r, int c) { return m[3 * r + c]; }
  KXDouble operator()(int r, int c) const { return m[3 * r + c]; }

  /// Diagonal (1, −1, 1).
  static void GetXSymmetry(KXDTransform2& out);
  /// Diagonal (−1, 1, 1).
  static void GetYSymmetry(KXDTransform2& out);
  /// The identity with row 2 = (v.x, v.y, 1).
  static void GetTranslation(KXDVector2 const& v, KXDTransform2& out);
  /// Rotation that turns (1, 0) to the unit direction v.
  static void GetRotation(KXDVector2 const& v, KXDTransform2& out);
  /// Diagonal (s.x, s.y, 1).
  static void GetScaling(KXDVector2 const& s, KXDTransform2& out);

  /// m00·m11 − m01·m10.
  KXDouble GetDet2() const { return m[0] * m[4] - m[1] * m[3]; }
  /// The nine elements rounded to single precision.
  void GetTransform(KXTransform2& out) const;

  /// The product this·other: this applies first, then other.
  KXDTransform2 operator*(KXDTransform2 const& other) const;
  /// The transformed point (with the translation).
  KXDPoint2 operator*(KXDPoint2 const& p) const {
    return {p.x * m[0] + p.y * m[3] + m[6], p.x * m[1] + p.y * m[4] + m[7]};
  }
  /// The transformed vector (2×2 part only).
  KXDVector2 operator*(KXDVector2 const& v) const { return {v.x * m[0] + v.y * m[3], v.x * m[1] + v.y * m[4]}; }
  bool operator==(KXDTransform2 const& o) const;
  bool operator!=(KXDTransform2 const& o) const { return !(*this == o); }
};
