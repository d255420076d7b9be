// The engine through kxprobe, as outside checks use it: values printed as
// text, failures as one tab-separated line (key, arguments) with status 1,
// the time limit, files compiled by name; and the compile check of every
// script the program ships under Resources/.

#include <algorithm>
#include <filesystem>

#include "GWTestWorld.h"
#include "KXTestKit.h"

namespace {

TEST(GWProbeTest, VerbsPrintValuesAndFailures) {
  struct Case {
    std::vector<std::string> args;
    int status;
    char const* out;
  } const cases[] = {
      {{"js-eval", "[1, 2].map(function (x) { return echo.EchoInt(x * 7.5); }).join()"}, 0, "7,15\n"},
      {{"js-eval", "echo.EchoTwo()"}, 0, "two\n"},
      {{"js-eval", "var a;\n\n  a +* 1;"},
       1,
       "KXJSReportError\tSyntaxError: expected expression, got '*'\teval.js\tline 3\ta +* 1;\n"},
      {{"js-eval", "echo.Fail()"}, 1, "Echo.Failed\n"},
      {{"js-eval", "--timeout", "1", "while (true) {}"}, 1, "Execute.TimeOut\t1\n"},
      {{"js-call", "EchoInt", "[3.9, -3.9, \"0x10\", true, 4294967297]"}, 0, "[3,-3,16,1,1]\n"},
      {{"js-call", "EchoStrings", "[[1, null]]"}, 0, "[[\"1\",\"null\"]]\n"},
      {{"js-call", "EchoInts", "[5]"}, 1, "KXJSReportError\tError: Unhandled type [KXTList<int>]\teval.js\tline 1\t"},
  };
  for (Case const& c : cases) {
    KXTest::RunResult r = KXTest::Probe(c.args);
    EXPECT_EQ(r.status, c.status) << c.args.back() << "\n" << r.err;
    if (c.status == 0)
      EXPECT_EQ(r.out, c.out) << c.args.back();
    else
      EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << c.args.back() << ": " << r.out;
  }
}

TEST(GWProbeTest, FilesRunAndCompileUnderTheirNames) {
  KXTest::TempDir dir;
  std::string const good = dir.File("good.js"), bad = dir.File("bad.js"), missing = dir.File("missing.js");
  KXTest::WriteFile(good, "var seen = echo.EchoString('\xc3\xa9');\nif (seen !== '\\u00e9') throw new Error(seen);\n");
  KXTest::WriteFile(bad, "var x = 1;\nvar = 2;\n");

  KXTest::RunResult r = KXTest::Probe({"js-run", good});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "ok\n");
  r = KXTest::Probe({"js-run", bad});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.rfind("KXJSReportError\tSyntaxError: ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\t" + bad + "\tline 2\tvar = 2;\n"), std::string::npos) << r.out;

  r = KXTest::Probe({"js-compile", good, bad, missing});
  EXPECT_EQ(r.status, 1);
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(r.out.substr(start, end - start));
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_EQ(lines[0], good + " ok");
  EXPECT_EQ(lines[1].rfind(bad + " line 2: SyntaxError: ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind(missing + " line 0: ", 0), 0u) << lines[2];
  EXPECT_EQ(KXTest::Probe({"js-compile", good}).status, 0);
}

TEST(GWProbeTest, EveryShippedScriptCompiles) {
  std::vector<std::string> scripts;
  for (auto const& entry : std::filesystem::recursive_directory_iterator(std::string(KX_SOURCE_DIR) + "/Resources"))
    if (entry.is_regular_file() && entry.path().extension() == ".js") scripts.push_back(entry.path().string());
  if (scripts.empty()) return;  // none shipped yet
  std::sort(scripts.begin(), scripts.end());
  std::vector<std::string> args = {"js-compile"};
  args.insert(args.end(), scripts.begin(), scripts.end());
  KXTest::RunResult r = KXTest::Probe(args);
  EXPECT_EQ(r.status, 0) << r.out;
}

}  // namespace
