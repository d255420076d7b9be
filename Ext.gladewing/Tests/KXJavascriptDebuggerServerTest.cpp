// The debugger server as an outside client sees it: each scenario of
// Data/kx_debug_scenarios.py runs `kxprobe js-debug` on a script and talks
// to it over the loopback interface (announcements, attach and refusals,
// requests and their answers, stops with their events, steps and runs,
// detach, the port fallback, oversized frames, early closes and another
// user's connection).

#include <gtest/gtest.h>

#include <string>

#include "KXTestKit.h"

namespace {

class KXJavascriptDebuggerServerTest : public testing::TestWithParam<char const*> {};

TEST_P(KXJavascriptDebuggerServerTest, Scenario) {
  KX_REQUIRE_PROGRAM("python3", "python3");
  KXTest::TempDir folder;
  KXTest::RunResult r = KXTest::Run({"/usr/bin/python3", std::string(KX_TEST_DATA) + "/kx_debug_scenarios.py",
                                     KXTest::ProbePath(), folder.Path(), GetParam()});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "ok\n") << r.err;
}

INSTANTIATE_TEST_SUITE_P(Client, KXJavascriptDebuggerServerTest,
                         testing::Values("announce", "attach", "session", "refusals", "limits", "fallback"),
                         [](testing::TestParamInfo<char const*> const& info) { return std::string(info.param); });

// Without a client the verb runs its script at each "run" and tells how it
// ended; the end of the input ends it.
TEST(KXJavascriptDebuggerServerProbeTest, RunsReportTheirOutcome) {
  KXTest::TempDir folder;
  std::string const good = folder.File("good.js"), bad = folder.File("bad.js");
  KXTest::WriteFile(good, "var x = 1;\nx++;\n");
  KXTest::WriteFile(bad, "var x = 1;\nthrow new Error('no');\n");
  KXTest::RunResult r = KXTest::Probe({"js-debug", "--announce-port", "9", good}, "run\nrun\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "ran 0\nran 0\n");
  r = KXTest::Probe({"js-debug", "--announce-port", "9", bad}, "run\nquit\nrun\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "ran 1 KXJSReportError\n");
  EXPECT_EQ(KXTest::Probe({"js-debug", "--announce-port", "0", good}).status, 1);
  EXPECT_EQ(KXTest::Probe({"js-debug", folder.File("missing.js")}, "run\n").status, 1);
}

}  // namespace
