#pragma once
// Near-equality checks for geometry tests: one routine for every point or
// vector type with x and y (and z) members, and one for 4x4 matrices, with a
// default tolerance that suits the coordinates' precision.

#include <type_traits>

#include <gtest/gtest.h>

namespace KXTest {

template <class T>
concept Coordinates2 = requires(T const& t) {
  t.x;
  t.y;
};
template <class T>
concept Coordinates3 = Coordinates2<T> && requires(T const& t) { t.z; };
template <class T>
concept Matrix4x4 = requires(T const& t) { t.m[15]; };

/// 1e-5 for single-precision coordinates, 1e-12 for double precision.
template <class Scalar>
constexpr double NearTolerance() {
  return std::is_same_v<std::remove_cvref_t<Scalar>, float> ? 1e-5 : 1e-12;
}

template <Coordinates2 T>
void ExpectNear(T const& a, T const& b, double tolerance = NearTolerance<decltype(T::x)>()) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
}

template <Coordinates3 T>
void ExpectNear(T const& a, T const& b, double tolerance = NearTolerance<decltype(T::x)>()) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

template <Matrix4x4 T>
void ExpectNear(T const& a, T const& b, double tolerance = NearTolerance<std::remove_extent_t<decltype(T::m)>>()) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

}  // namespace KXTest
