#pragma once
// Runs Tests/Data/numpy_oracle.py under Debian's python3 on a batch of cases
// and reads back its answers, one row of doubles per case.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "KXTestKit.h"

namespace KXNumpy {

typedef std::vector<double> Row;

inline std::string Text(double v) {
  char buffer[32];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, r.ptr);
}

/// The oracle's answers to the cases in the given mode, each of width
/// numbers; empty (with a test failure) when python3 or numpy is missing or an
/// answer has another width, so that callers that check the count never read
/// past a row.
inline std::vector<Row> Run(std::string const& mode, std::vector<Row> const& cases, size_t width) {
  std::string input = mode + "\n";
  for (Row const& row : cases) {
    for (size_t i = 0; i < row.size(); ++i) input += (i ? " " : "") + Text(row[i]);
    input += "\n";
  }
  KXTest::RunResult r =
      KXTest::Run({"/usr/bin/python3", std::string(KX_TEST_DATA) + "/numpy_oracle.py"}, input);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<Row> answers;
  char const* p = r.out.data();
  char const* end = p + r.out.size();
  Row row;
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

}  // namespace KXNumpy
