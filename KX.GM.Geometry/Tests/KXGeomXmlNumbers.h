#pragma once
// A check of the numbers that the geometry writes to kernel XML: each one,
// read back, is the single-precision value of what was written.

#include <gtest/gtest.h>

#include <initializer_list>

#include "KXString.h"
#include "KXTList.h"

namespace KXGeomTest {

/// Whether the ","-joined numbers of text read back as the single-precision
/// values, in order.
inline ::testing::AssertionResult ReadsBackAsFloats(KXString const& text, std::initializer_list<double> values) {
  KXTList<KXString> parts;
  text.Split(parts, u',');
  if (parts.count != static_cast<KXInteger>(values.size()))
    return ::testing::AssertionFailure() << parts.count << " numbers instead of " << values.size();
  KXInteger i = 0;
  for (double v : values) {
    if (parts[i].ToFloat() != static_cast<float>(v))
      return ::testing::AssertionFailure() << "number " << i << " reads back as " << parts[i].ToFloat() << ", not "
                                           << static_cast<float>(v);
    ++i;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace KXGeomTest
