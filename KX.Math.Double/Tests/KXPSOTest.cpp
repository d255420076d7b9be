// The particle-swarm optimiser: deterministic runs, convergence on standard
// functions, bounds, the iteration and time limits, and arrays that follow
// the dimension and the particle count.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "KXPSO.h"

namespace {

// A solver whose objective and bounds are given by the test.
class Solver : public KXPSO {
 public:
  std::function<double(KXDouble const*)> objective;
  KXInteger evaluations = 0;

  void Evaluate(KXDouble const* position, KXDouble& value) override {
    ++evaluations;
    value = objective(position);
  }
  void SetBounds(KXInteger k, KXDouble low, KXDouble high) {
    while (_lowerBounds.count <= k) _lowerBounds.Add(0.0);
    while (_upperBounds.count <= k) _upperBounds.Add(0.0);
    _lowerBounds[k] = low;
    _upperBounds[k] = high;
  }
  KXInteger GetPositionsSize() const { return _positions.count; }
};

double Shifted(KXDouble const* p) { return (p[0] - 0.5) * (p[0] - 0.5) + (p[1] + 0.25) * (p[1] + 0.25); }

TEST(KXPSOTest, KissGeneratorRestartsAtItsSeeds) {
  KXRandKissReset();
  double first[100];
  for (double& v : first) {
    v = KXRandKissRatio();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 1);
  }
  KXRandKissReset();
  for (double v : first) ASSERT_EQ(KXRandKissRatio(), v);
  // J = 69070, S = 3 after three xorshifts, n = 5 + 18 + 0: the first draw.
  KXUInteger s = 3;
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  EXPECT_EQ(first[0], static_cast<double>(static_cast<KXUInteger>(69070u + s + 23u)) / 4294967295.0);
}

TEST(KXPSOTest, DefaultsConvergeAndRunsAreBitIdentical) {
  Solver solver;
  solver.objective = Shifted;
  solver.SetDimension(2);
  KXTList<KXDouble> a, b;
  EXPECT_EQ(solver.Minimize(a), 0);
  EXPECT_EQ(solver.evaluations, 30 + 30 * 500);  // 30 particles, 500 iterations
  EXPECT_EQ(solver.Minimize(b), 0);
  ASSERT_EQ(a.count, 2);
  ASSERT_EQ(b.count, 2);
  EXPECT_EQ(std::memcmp(a.items, b.items, 2 * sizeof(double)), 0);
  EXPECT_NEAR(a[0], 0.5, 1e-6);
  EXPECT_NEAR(a[1], -0.25, 1e-6);

  // Another solver object gives the same bits: the generator restarts.
  Solver other;
  other.objective = Shifted;
  other.SetDimension(2);
  KXTList<KXDouble> c;
  other.Minimize(c);
  EXPECT_EQ(std::memcmp(a.items, c.items, 2 * sizeof(double)), 0);
}

TEST(KXPSOTest, StandardFunctions) {
  struct Case {
    char const* what;
    KXInteger dimension;
    double range;
    std::function<double(KXDouble const*)> f;
    double expected;
    double tolerance;
  } const cases[] = {
      {"sphere 3D", 3, 5,
       [](KXDouble const* p) { return p[0] * p[0] + p[1] * p[1] + p[2] * p[2]; }, 0, 1e-4},
      {"Rosenbrock 2D", 2, 2,
       [](KXDouble const* p) { return 100 * std::pow(p[1] - p[0] * p[0], 2) + std::pow(1 - p[0], 2); }, 1, 1e-2},
      {"Booth", 2, 10,
       [](KXDouble const* p) { return std::pow(p[0] + 2 * p[1] - 7, 2) + std::pow(2 * p[0] + p[1] - 5, 2); },
       1, 1e-3},
  };
  for (Case const& c : cases) {
    Solver solver;
    solver.objective = c.f;
    solver.SetDimension(c.dimension);
    for (KXInteger k = 0; k < c.dimension; ++k) solver.SetBounds(k, -c.range, c.range);
    KXTList<KXDouble> best;
    EXPECT_EQ(solver.Minimize(best), 0) << c.what;
    if (std::strcmp(c.what, "Booth") == 0) {
      EXPECT_NEAR(best[0], 1, c.tolerance) << c.what;
      EXPECT_NEAR(best[1], 3, c.tolerance) << c.what;
    } else {
      for (KXInteger k = 0; k < c.dimension; ++k) EXPECT_NEAR(best[k], c.expected, c.tolerance) << c.what;
    }
  }
}

TEST(KXPSOTest, MinimumOutsideTheBoundsEndsOnTheNearestBound) {
  Solver solver;
  solver.objective = [](KXDouble const* p) { return (p[0] - 5) * (p[0] - 5) + (p[1] + 7) * (p[1] + 7); };
  solver.SetDimension(2);
  solver.SetBounds(0, -1, 2);
  solver.SetBounds(1, -3, 3);
  KXTList<KXDouble> best;
  solver.Minimize(best);
  EXPECT_EQ(best[0], 2);
  EXPECT_EQ(best[1], -3);
}

TEST(KXPSOTest, ZeroIterationsKeepTheBestInitialParticle) {
  Solver solver;
  std::vector<double> seen;
  solver.objective = [&](KXDouble const* p) {
    seen.push_back(p[0]);
    return std::fabs(p[0] - 0.1);
  };
  solver.SetDimension(1);
  solver.SetParticules(10);
  solver.SetMaxNumberOfIteration(0);
  KXTList<KXDouble> best;
  EXPECT_EQ(solver.Minimize(best), 0);
  ASSERT_EQ(seen.size(), 10u);
  double expected = seen[0];
  for (double v : seen)
    if (std::fabs(v - 0.1) < std::fabs(expected - 0.1)) expected = v;
  EXPECT_EQ(best[0], expected);
}

TEST(KXPSOTest, TimeLimitStopsBetweenIterations) {
  Solver solver;
  solver.objective = [](KXDouble const* p) {
    usleep(1000);
    return p[0] * p[0];
  };
  solver.SetDimension(1);
  solver.SetParticules(5);
  solver.SetTimeLimit(0.05f);
  KXTList<KXDouble> best;
  EXPECT_EQ(solver.Minimize(best), 1);
  EXPECT_LT(solver.evaluations, 5 + 5 * 500);
  EXPECT_GT(solver.evaluations, 5 + 5);  // the first iteration always runs
  ASSERT_EQ(best.count, 1);
  EXPECT_LE(std::fabs(best[0]), 1);
}

TEST(KXPSOTest, ArraysFollowTheDimensionAndTheParticles) {
  Solver solver;
  solver.objective = [](KXDouble const* p) { return p[0] * p[0] + p[4] * p[4]; };
  // Bounds given for two variables only; the dimension then grows to five.
  solver.SetDimension(2);
  solver.SetBounds(0, -1, 1);
  solver.SetBounds(1, -1, 1);
  solver.SetParticules(10);
  EXPECT_EQ(solver.GetPositionsSize(), 20);
  solver.SetDimension(5);
  KXTList<KXDouble> best;
  EXPECT_EQ(solver.Minimize(best), 0);
  ASSERT_EQ(best.count, 5);
  for (KXInteger k = 2; k < 5; ++k) {
    EXPECT_GE(best[k], -1);
    EXPECT_LE(best[k], 1);
  }
  EXPECT_NEAR(best[4], 0, 1e-3);

  // Shrinking the dimension, recreating the particles, then growing it back
  // within the size once allocated: the run makes its arrays again.
  solver.SetDimension(1);
  solver.SetParticules(40);
  EXPECT_EQ(solver.GetPositionsSize(), 40);
  solver.SetDimension(5);
  EXPECT_EQ(solver.Minimize(best), 0);
  EXPECT_EQ(solver.GetPositionsSize(), 200);
  EXPECT_NEAR(best[0], 0, 1e-3);
}

}  // namespace
