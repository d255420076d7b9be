// The double-precision 4×4 transform against numpy on thousands of random
// inputs (rotations by Rodrigues' formula, inverses, products), the fixed
// rotation senses, singular inverses and the alignment of two frames.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "KXDTransform3.h"
#include "KXError.h"
#include "KXNumpyOracle.h"
#include "KXTestGeometry.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kCases = 3000;

using KXTest::ExpectNear;

KXDTransform3 RandomAffine(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(-3, 3);
  KXDTransform3 t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) t(r, c) = u(rng);
  return t;
}

KXNumpy::Row Elements(KXDTransform3 const& t) {
  KXNumpy::Row row;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) row.push_back(t(r, c));
  return row;
}

TEST(KXDTransform3Test, RotationsAgreeWithRodrigues) {
  // One case per rotation: the general one about a random axis, and the fixed
  // X and Z rotations, which turn by the opposite angle.
  enum Kind { kGeneral, kFixedX, kFixedZ };
  std::mt19937_64 rng(1);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<KXNumpy::Row> cases;
  std::vector<KXDPoint3> ours;
  for (int i = 0; i < kCases; ++i) {
    Kind kind = static_cast<Kind>(i % 3);
    KXDVector3 axis(u(rng), u(rng), u(rng));
    if (axis.GetLength() < 0.1) axis = KXDVector3(0, 0, 1);
    double const angle = 4 * u(rng);
    KXDPoint3 const p(10 * u(rng), 10 * u(rng), 10 * u(rng));
    KXDTransform3 t;
    if (kind == kGeneral) {
      KXDTransform3::GetRotation(axis, angle, t);
      cases.push_back({axis.x, axis.y, axis.z, angle, p.x, p.y, p.z});
    } else if (kind == kFixedX) {
      KXDTransform3::GetRotationX(angle, t);
      cases.push_back({1, 0, 0, -angle, p.x, p.y, p.z});
    } else {
      KXDTransform3::GetRotationZ(angle, t);
      cases.push_back({0, 0, 1, -angle, p.x, p.y, p.z});
    }
    ours.push_back(t * p);
  }
  std::vector<KXNumpy::Row> expected = KXNumpy::Run("rotate", cases, 3);
  ASSERT_EQ(expected.size(), ours.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectNear(ours[i], KXDPoint3(expected[i][0], expected[i][1], expected[i][2]), 1e-12 * 20);
  }
}

TEST(KXDTransform3Test, InversesAgreeWithNumpy) {
  // General affine transforms through GetInverse3, rigid ones through both
  // GetInverse3 and GetIsoInverse.
  std::mt19937_64 rng(2);
  std::uniform_real_distribution<double> u(-3, 3);
  std::vector<KXNumpy::Row> cases;
  std::vector<KXDTransform3> general, iso;
  while (static_cast<int>(cases.size()) < kCases) {
    KXDTransform3 t;
    bool rigid = cases.size() % 4 == 0;
    if (rigid) {
      KXDTransform3 r, move;
      KXDTransform3::GetRotation(KXDVector3(u(rng), u(rng), u(rng) + 3.5), u(rng), r);
      KXDTransform3::GetTranslation(KXDVector3(u(rng), u(rng), u(rng)), move);
      t = r * move;
    } else {
      t = RandomAffine(rng);
      if (std::fabs(t.GetDet3()) < 0.5) continue;  // keep the condition number sane
    }
    KXDTransform3 inverse, isoInverse;
    ASSERT_EQ(t.GetInverse3(inverse), 0);
    if (rigid) t.GetIsoInverse(isoInverse);
    cases.push_back(Elements(t));
    general.push_back(inverse);
    iso.push_back(rigid ? isoInverse : inverse);
  }
  std::vector<KXNumpy::Row> expected = KXNumpy::Run("inverse", cases, 16);
  ASSERT_EQ(expected.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    for (int k = 0; k < 16; ++k) {
      EXPECT_NEAR(general[i].m[k], expected[i][k], 1e-9 * (1 + std::fabs(expected[i][k])));
      EXPECT_NEAR(iso[i].m[k], expected[i][k], 1e-9 * (1 + std::fabs(expected[i][k])));
    }
  }
}

TEST(KXDTransform3Test, ProductsAgreeWithNumpy) {
  std::mt19937_64 rng(3);
  std::vector<KXNumpy::Row> cases;
  std::vector<KXDTransform3> ours;
  for (int i = 0; i < kCases; ++i) {
    KXDTransform3 a = RandomAffine(rng), b = RandomAffine(rng);
    KXNumpy::Row row = Elements(a), rowB = Elements(b);
    row.insert(row.end(), rowB.begin(), rowB.end());
    cases.push_back(row);
    ours.push_back(a * b);
  }
  std::vector<KXNumpy::Row> expected = KXNumpy::Run("product", cases, 16);
  ASSERT_EQ(expected.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i)
    for (int k = 0; k < 16; ++k) ASSERT_NEAR(ours[i].m[k], expected[i][k], 1e-12) << i << " element " << k;
}

TEST(KXDTransform3Test, ConventionsOfLayoutAndOrder) {
  KXDTransform3 move, turn;
  KXDTransform3::GetTranslation(KXDVector3(1, 0, 0), move);
  KXDTransform3::GetRotationZ(kPi / 2, turn);
  ExpectNear((move * turn) * KXDPoint3(0, 0, 0), KXDPoint3(0, -1, 0));
  ExpectNear(turn * KXDVector3(1, 0, 0), KXDVector3(0, -1, 0));
  KXDTransform3::GetRotationX(kPi / 2, turn);
  ExpectNear(turn * KXDPoint3(0, 1, 0), KXDPoint3(0, 0, -1));
  KXDTransform3::GetRotation(KXDVector3(0, 0, 2), kPi / 2, turn);
  ExpectNear(turn * KXDPoint3(1, 0, 0), KXDPoint3(0, 1, 0));
  EXPECT_EQ((move * turn) * KXDVector3(1, 0, 0), turn * KXDVector3(1, 0, 0));  // vectors ignore row 3

  KXDTransform3 const built(KXDVector3(0, 1, 0), KXDVector3(-1, 0, 0), KXDVector3(0, 0, 1), KXDVector3(5, 0, 0));
  EXPECT_EQ(built.m[3], 0);
  EXPECT_EQ(built.m[12], 5);
  EXPECT_EQ(built.m[15], 1);
  KXDTransform3 inverse;
  ASSERT_EQ(built.GetInverse3(inverse), 0);
  ExpectNear(inverse * KXDPoint3(5, 0, 0), KXDPoint3(0, 0, 0));
  ExpectNear(inverse * (built * KXDPoint3(1, 2, 3)), KXDPoint3(1, 2, 3));

  KXDTransform3 s;
  KXDTransform3::GetScaling(KXDVector3(2, 3, 4), s);
  EXPECT_EQ(s * KXDPoint3(1, 1, 1), KXDPoint3(2, 3, 4));
  EXPECT_EQ(s, s);
  EXPECT_NE(s, KXDTransform3());
}

TEST(KXDTransform3Test, SingularInverseIsTheIdentityAndReported) {
  KXDTransform3 flat;
  KXDTransform3::GetScaling(KXDVector3(1, 1, 0), flat);
  flat(3, 2) = 4;
  KXDTransform3 tiny;
  KXDTransform3::GetScaling(KXDVector3(1e-110, 1e-110, 1e-110), tiny);  // det 1e-330 underflows
  KXDTransform3 huge;
  KXDTransform3::GetScaling(KXDVector3(1e-105, 1e-105, 1e-105), huge);  // 1/det overflows
  for (KXDTransform3 const* t : {&flat, &tiny, &huge}) {
    KXDTransform3 inverse;
    inverse.m[0] = 42;
    EXPECT_EQ(t->GetInverse3(inverse), 1);
    EXPECT_EQ(inverse, KXDTransform3());
    EXPECT_STREQ(KXError::GetLastError().GetFirstKey(), "GetInverse3.Null");
  }
}

TEST(KXDTransform3Test, FrameAlignment) {
  KXDTransform3 t;
  t.m[12] = 99;  // left untouched when nothing turns
  int rotated = 7;
  KXDTransform3::GetRotation(KXDAxes3(), KXDAxes3(KXDPoint3(5, 5, 5), KXDVector3(0, 1, 0), KXDVector3(0, 0, 1)), t,
                             rotated);
  EXPECT_EQ(rotated, 0);
  EXPECT_EQ(t.m[12], 99);

  // Y flipped: a half turn about (−1, 0, 0) then one about (0, −1, 0).
  KXDAxes3 const flipped(KXDPoint3(), KXDVector3(0, -1, 0), KXDVector3(0, 0, 1));
  KXDTransform3::GetRotation(KXDAxes3(), flipped, t, rotated);
  EXPECT_EQ(rotated, 1);
  ExpectNear(t * KXDVector3(0, 1, 0), KXDVector3(0, -1, 0));
  ExpectNear(t * KXDVector3(0, 0, 1), KXDVector3(0, 0, 1));
  KXDTransform3 halfX, halfY;
  KXDTransform3::GetRotation(KXDVector3(-1, 0, 0), kPi, halfX);
  KXDTransform3::GetRotation(KXDVector3(0, -1, 0), kPi, halfY);
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(t.m[k], (halfX * halfY).m[k], 1e-15);

  // Only Z differs: a turn about Z's cross product.
  KXDTransform3::GetRotation(KXDAxes3(), KXDAxes3(KXDPoint3(), KXDVector3(0, 1, 0), KXDVector3(1, 0, 0)), t, rotated);
  EXPECT_EQ(rotated, 1);
  ExpectNear(t * KXDVector3(0, 0, 1), KXDVector3(1, 0, 0));

  // Random frames: both axes land on the target's.
  std::mt19937_64 rng(4);
  std::uniform_real_distribution<double> u(-1, 1);
  auto frame = [&]() {
    KXDVector3 y(u(rng), u(rng), u(rng)), z(u(rng), u(rng), u(rng));
    y.Normalize();
    z = y.Cross(z);
    z.Normalize();
    return KXDAxes3(KXDPoint3(u(rng), u(rng), u(rng)), y, z);
  };
  for (int i = 0; i < 500; ++i) {
    KXDAxes3 const from = frame(), to = frame();
    KXDTransform3 r;
    KXDTransform3::GetRotation(from, to, r, rotated);
    ASSERT_EQ(rotated, 1);
    ExpectNear(r * from.y, to.y, 1e-6);
    ExpectNear(r * from.z, to.z, 1e-6);
  }
}

}  // namespace
