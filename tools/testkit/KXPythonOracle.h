#pragma once
// Runs a Python oracle script under Debian's python3 on a batch of cases and
// reads back its answers, one row of doubles per case. The script reads the
// mode on its first line and one case per further line.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "KXTestKit.h"

namespace KXTest {

typedef std::vector<double> OracleRow;

/// The shortest text that reads back to the same double.
inline std::string OracleText(double v) {
  char buffer[32];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, r.ptr);
}

/// The numbers of a line of words from the given word on; a word that is not
/// a number (such as "-") reads as NaN.
inline std::vector<double> Words(std::string const& line, size_t first = 0) {
  std::vector<double> out;
  std::istringstream in(line);
  std::string w;
  for (size_t i = 0; in >> w; ++i) {
    if (i < first) continue;
    double v = NAN;
    if (std::from_chars(w.data(), w.data() + w.size(), v).ec != std::errc()) v = NAN;
    out.push_back(v);
  }
  return out;
}

/// The script's answers to the cases in the given mode, each of width
/// numbers; empty (with a test failure) when python3 or a module the script
/// needs is missing or an answer has another width, so that callers that
/// check the count never read past a row.
inline std::vector<OracleRow> RunOracle(std::string const& script, std::string const& mode,
                                        std::vector<OracleRow> const& cases, size_t width) {
  std::string input = mode + "\n";
  for (OracleRow const& row : cases) {
    for (size_t i = 0; i < row.size(); ++i) input += (i ? " " : "") + OracleText(row[i]);
    input += "\n";
  }
  RunResult r = Run({"/usr/bin/python3", script}, input);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<OracleRow> answers;
  char const* p = r.out.data();
  char const* end = p + r.out.size();
  OracleRow row;
  while (p < end) {
    if (*p == '\n') {
      if (row.size() != width) {
        ADD_FAILURE() << "oracle answer " << answers.size() << " has " << row.size() << " numbers, not " << width;
        return {};
      }
      answers.push_back(row);
      row.clear();
      ++p;
    } else if (*p == ' ') {
      ++p;
    } else {
      double v = 0;
      auto q = std::from_chars(p, end, v);
      if (q.ec != std::errc()) {
        ADD_FAILURE() << "bad oracle output near: " << std::string(p, std::min<size_t>(40, size_t(end - p)));
        return {};
      }
      row.push_back(v);
      p = q.ptr;
    }
  }
  EXPECT_EQ(answers.size(), cases.size());
  return answers;
}

}  // namespace KXTest
