// Formulas through kxprobe expr-eval against outside oracles: random
// arithmetic against Python's own evaluation, and formulas with "%",
// comparisons, logic and conditionals against a reference evaluator written
// in Python from the grammar; hostile texts end quickly, without a signal.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "KXTestKit.h"

namespace {

std::string const kFormulas = std::string(KX_TEST_DATA) + "/formulas.py";

std::vector<std::string> Split(std::string const& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

double Read(std::string const& text) {
  if (text == "nan") return NAN;
  return std::strtod(text.c_str(), nullptr);
}

TEST(ExpressionProbe, RandomFormulasEqualTheOracles) {
  KX_REQUIRE_PROGRAM("/usr/bin/python3", "python3");
  for (char const* mode : {"arith", "grammar"}) {
    SCOPED_TRACE(mode);
    KXTest::RunResult made = KXTest::Run({"/usr/bin/python3", kFormulas, mode, "400", "20261217"});
    ASSERT_EQ(made.status, 0) << made.err;
    std::vector<std::string> lines = Split(made.out, '\n');
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    ASSERT_EQ(lines.size(), 400u);
    std::string texts;
    std::vector<double> expected;
    for (std::string const& line : lines) {
      std::vector<std::string> fields = Split(line, '\t');
      ASSERT_EQ(fields.size(), 2u) << line;
      texts += fields[0] + "\n";
      expected.push_back(Read(fields[1]));
    }
    KXTest::RunResult evaluated = KXTest::Probe({"expr-eval"}, texts);
    ASSERT_EQ(evaluated.status, 0) << evaluated.err;
    std::vector<std::string> results = Split(evaluated.out, '\n');
    ASSERT_EQ(results.size(), lines.size() + 1);
    int wrong = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      std::vector<std::string> fields = Split(results[i], '\t');
      ASSERT_EQ(fields.size(), 3u) << results[i];
      double got = Read(fields[0]);
      bool same = got == expected[i] || (std::isnan(got) && std::isnan(expected[i]));
      if (!same && ++wrong < 10) ADD_FAILURE() << lines[i] << " gave " << fields[0];
      EXPECT_EQ(fields[2], "-") << lines[i];
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(ExpressionProbe, HostileTextsEndQuickly) {
  struct Case {
    char const* what;
    std::string text;
    char const* key;  // the first key, or "-"
  };
  std::string const deep = std::string(100000, '(') + "1" + std::string(100000, ')');
  std::string plus;
  for (int i = 0; i < 5000; ++i) plus += "1+";
  Case const cases[] = {
      {"100,000 nested parentheses", deep, "Parse.TooComplex"},
      {"1+ 5,000 times", plus, "Parse.TooComplex"},
      {"INT_MIN % -1", "2147483648%(0-1)", "-"},
      {"3,000 unclosed brackets", std::string(3000, '['), "-"},
      {"3,000 quotes", std::string(3000, '"'), "-"},
      {"3,000 unclosed parentheses", std::string(3000, '('), "-"},
      {"3,000 closers", std::string(3000, ')') + std::string(3000, ']') + "+1", "-"},
      {"a self-reference", "E\t[E]+1", "Eval.Cycle"},
      {"longest text allowed, shallow", "1" + std::string(16383, '0'), "-"},
      {"one unit too long", "1" + std::string(16384, '0'), "Parse.TooComplex"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    KXTest::RunResult result = KXTest::Probe({"expr-eval"}, c.text + "\n");
    EXPECT_TRUE(result.status == 0 || result.status == 1) << result.status << result.err;
    // Processor time, not time on the clock: a loaded machine must not fail it.
    EXPECT_LT(result.cpuSeconds, 2.0);
    std::vector<std::string> fields = Split(Split(result.out, '\n')[0], '\t');
    ASSERT_EQ(fields.size(), 3u) << result.out.substr(0, 200);
    EXPECT_EQ(fields[2], c.key);
    if (std::string(c.what) == "INT_MIN % -1") {
      EXPECT_EQ(fields[0], "0");
    }
  }
}

}  // namespace
