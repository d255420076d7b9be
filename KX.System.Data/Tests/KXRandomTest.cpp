// The process-wide generator is MT19937: it agrees with std::mt19937.

#include <gtest/gtest.h>

#include <random>

#include "KXUnits.h"

namespace {

TEST(KXRandomTest, TheFirstOutputForTheReferenceSeed) {
  KXUIntegerRandomSeed(5489);
  EXPECT_EQ(KXUIntegerRandom(), 3499211612u);
}

TEST(KXRandomTest, LongRunsAgreeWithTheStandardGenerator) {
  for (KXUInteger seed : {5489u, 0u, 1u, 0xFFFFFFFFu, 123456789u}) {
    KXUIntegerRandomSeed(seed);
    std::mt19937 reference(seed);
    int mismatches = 0;
    for (int i = 0; i < 5000; ++i)  // several regenerations of the state
      if (KXUIntegerRandom() != reference()) ++mismatches;
    EXPECT_EQ(mismatches, 0) << "seed " << seed;
  }
}

TEST(KXRandomTest, ReseedingRestartsTheSequence) {
  KXUIntegerRandomSeed(42);
  KXUInteger first[3] = {KXUIntegerRandom(), KXUIntegerRandom(), KXUIntegerRandom()};
  for (int i = 0; i < 1000; ++i) KXUIntegerRandom();
  KXUIntegerRandomSeed(42);
  for (KXUInteger f : first) EXPECT_EQ(KXUIntegerRandom(), f);
  // Seed 0 is a seed like any other, not "never seeded".
  KXUIntegerRandomSeed(0);
  std::mt19937 zero(0);
  EXPECT_EQ(KXUIntegerRandom(), zero());
}

}  // namespace
