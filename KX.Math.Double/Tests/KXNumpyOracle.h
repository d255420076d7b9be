#pragma once
// Runs Tests/Data/numpy_oracle.py under Debian's python3 on a batch of cases
// and reads back its answers, one row of doubles per case.

#include <string>
#include <vector>

#include "KXPythonOracle.h"

namespace KXNumpy {

typedef KXTest::OracleRow Row;

inline std::string Text(double v) { return KXTest::OracleText(v); }

/// The oracle's answers to the cases in the given mode, each of width
/// numbers (see KXTest::RunOracle).
inline std::vector<Row> Run(std::string const& mode, std::vector<Row> const& cases, size_t width) {
  return KXTest::RunOracle(std::string(KX_TEST_DATA) + "/numpy_oracle.py", mode, cases, width);
}

}  // namespace KXNumpy
