#pragma once
// KXDVector2: a 2D direction or displacement in double precision, the
// modelling side's plan vector. Angles are radians, positive
// counter-clockwise; the angle operations expect unit vectors.

#include <cmath>

#include "KXTypes.h"

class KXDVector2 {
 public:
  KXDouble x = 0;
  KXDouble y = 0;

  constexpr KXDVector2() = default;
  constexpr KXDVector2(KXDouble ax, KXDouble ay) : x(ax), y(ay) {}

  KXDVector2 operator+(KXDVector2 const& o) const { return {x + o.x, y + o.y}; }
  KXDVector2 operator-(KXDVector2 const& o) const { return {x - o.x, y - o.y}; }
  KXDVector2 operator-() const { return {-x, -y}; }
  KXDVector2 operator*(KXDouble f) const { return {x * f, y * f}; }
  KXDVector2 operator/(KXDouble f) const { return {x / f, y / f}; }
  KXDVector2& operator+=(KXDVector2 const& o) { x += o.x; y += o.y; return *this; }
  KXDVector2& operator-=(KXDVector2 const& o) { x -= o.x; y -= o.y; return *this; }
  KXDVector2& operator*=(KXDouble f) { x *= f; y *= f; return *this; }
  KXDVector2& operator/=(KXDouble f) { x /= f; y /= f; return *this; }
  bool operator==(KXDVector2 const& o) const { return x == o.x && y == o.y; }
  bool operator!=(KXDVector2 const& o) const { return !(*this == o); }

  /// The dot product.
  KXDouble Dot(KXDVector2 const& o) const { return x * o.x + y * o.y; }
  /// x·o.y − y·o.x: positive when o lies counter-clockwise from this vector.
  KXDouble Cross(KXDVector2 const& o) const { return x * o.y - y * o.x; }
  KXDouble GetSquareLength() const { return x * x + y * y; }
  KXDouble GetLength() const { return std::sqrt(GetSquareLength()); }

  /// Divides by the length; a zero vector is not tested.
  void Normalize() {
    KXDouble l = GetLength();
    x /= l;
    y /= l;
  }
  /// A normalised copy, or (1, 0) when the length is below 1e−5.
  KXDVector2 SafeNormalized() const;
  /// Normalises in place and returns 1 when the squared length is at least
  /// 1e−10; otherwise leaves the vector and returns 0.
  int SafeNormalizedDone();
  /// Normalises, then snaps to (±1, 0) or (0, ±1) when a coordinate lies
  /// beyond ±0.999999999999.
  void NormalizeAndAjust();

  /// Signed angle from this unit vector to the other in (−π, π]; a dot
  /// product at or below −1 gives π when within 0.1 of −1, else 0.
  KXDouble GetAngle(KXDVector2 const& other) const;
  /// GetAngle with the threshold 1e−5 instead of 0.1 at −1.
  KXDouble GetAngle_MPI_PI(KXDVector2 const& other) const;
  /// The counter-clockwise angle from this unit vector to the other in [0, 2π).
  KXDouble GetAngle_0_2PI(KXDVector2 const& other) const;
  /// The unsigned angle between unit vectors in [0, π].
  KXDouble GetAbsoluteAngle(KXDVector2 const& other) const;
  /// The bisector of two unit vectors: this one turned by half of GetAngle.
  KXDVector2 GetMedian(KXDVector2 const& other) const;
  /// The unit vector at this unit vector's polar angle plus the angle.
  KXDVector2 Rotate(KXDouble angle) const;

  /// (1, 0) and (0, 1).
  static KXDVector2 const DirX;
  static KXDVector2 const DirY;
};

inline KXDVector2 operator*(KXDouble f, KXDVector2 const& v) { return v * f; }

inline KXDVector2 const KXDVector2::DirX{1, 0};
inline KXDVector2 const KXDVector2::DirY{0, 1};
