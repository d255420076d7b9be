#pragma once
// Printers GoogleTest uses to show the 3D value types in a failed
// comparison (points, vectors, matrices and viewpoints, every float to the
// digits that tell it apart), and the check of a type that defines only
// operator!=, which prints both values when they differ.

#include <gtest/gtest.h>

#include <ios>
#include <limits>
#include <ostream>

#include "KX3DViewpoint.h"
#include "KXPoint3.h"
#include "KXTransform3.h"
#include "KXVector3.h"

namespace KXTest {

/// Writes the floats as "(a, b, ...)" with the digits that tell floats apart.
inline void PrintFloats(std::ostream& os, float const* values, int count) {
  std::ios_base::fmtflags const flags = os.flags();
  std::streamsize const precision = os.precision(std::numeric_limits<float>::max_digits10);
  os << '(';
  for (int i = 0; i < count; ++i) os << (i ? ", " : "") << values[i];
  os << ')';
  os.precision(precision);
  os.flags(flags);
}

/// Succeeds when a != b is false; otherwise fails showing both values. For
/// EXPECT_PRED_FORMAT2 on types that define != but not ==.
template <class A, class B>
::testing::AssertionResult NotDifferent(char const* aText, char const* bText, A const& a, B const& b) {
  if (!(a != b)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << aText << " differs from " << bText << "\n  " << aText << ": "
                                       << ::testing::PrintToString(a) << "\n  " << bText << ": "
                                       << ::testing::PrintToString(b);
}

}  // namespace KXTest

inline void PrintTo(KXPoint3 const& p, std::ostream* os) {
  float const v[3] = {p.x, p.y, p.z};
  KXTest::PrintFloats(*os, v, 3);
}

inline void PrintTo(KXVector3 const& p, std::ostream* os) {
  float const v[3] = {p.x, p.y, p.z};
  KXTest::PrintFloats(*os, v, 3);
}

/// The matrix's 16 floats in memory order.
inline void PrintTo(KXTransform3 const& t, std::ostream* os) { KXTest::PrintFloats(*os, t.m, 16); }

inline void PrintTo(KX3DViewpoint const& v, std::ostream* os) {
  *os << "eye ";
  PrintTo(v.eye, os);
  *os << " sight ";
  PrintTo(v.sight, os);
  *os << " up ";
  PrintTo(v.up, os);
  float const rest[2] = {v.fov, v.refDistance};
  *os << " fov, reference distance ";
  KXTest::PrintFloats(*os, rest, 2);
}
