// The cache and the graphs against a repository service written in Python
// from the exchange's tables alone, with its own repository hash: the
// program and its own test service cannot share a misreading there.

#include <gtest/gtest.h>

#include "KXTestKit.h"

namespace {

TEST(KXCMFakeServiceTest, CacheAndGraphsAgainstAnIndependentService) {
  KX_REQUIRE_PROGRAM("/usr/bin/python3", "python3");
  KXTest::TempDir dir;
  KXTest::RunResult run = KXTest::Run(
      {"/usr/bin/python3", std::string(KX_TEST_DATA) + "/cm_fake_service.py", KXTest::ProbePath(), dir.Path()});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
}

}  // namespace
