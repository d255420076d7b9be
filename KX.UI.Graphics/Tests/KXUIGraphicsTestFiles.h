#pragma once
// Picture files for the graphics tests.

#include <gtest/gtest.h>

#include <string>

#include "KXStreamFile.h"
#include "KXTestText.h"
#include "KXUIImageData.h"

namespace KXTest {

/// Writes a w x h PNG file of one colour.
inline void WritePng(std::string const& path, KXInteger w, KXInteger h, KXUIColor color) {
  KXUIImageData data;
  ASSERT_EQ(data.Create(w, h), 0);
  data.Fill(color);
  KXStreamFile file;
  ASSERT_EQ(file.OpenWrite(KXFilePath(FromUtf8(path))), 0);
  ASSERT_EQ(data.SavePNG(file), 0);
  ASSERT_EQ(file.Close(), 0);
}

}  // namespace KXTest
