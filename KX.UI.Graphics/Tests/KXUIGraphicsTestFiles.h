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

#include <charconv>
#include <cstdint>
#include <vector>

#include "KXTestKit.h"

namespace KXTest {

/// A picture decoded by PIL (an outside decoder): 0xAARRGGBB words, top row
/// first; width 0 when it could not be read.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
  int Alpha(int x, int y) const { return static_cast<int>(At(x, y) >> 24); }
};

/// Reads a PNG or PPM file with PIL.
inline Picture ReadPicture(std::string const& path) {
  char const* script =
      "import sys\n"
      "from PIL import Image\n"
      "im = Image.open(sys.argv[1]).convert('RGBA')\n"
      "w, h = im.size\n"
      "print(w, h)\n"
      "print(' '.join('%02x%02x%02x%02x' % (a, r, g, b) for r, g, b, a in im.getdata()))\n";
  RunResult r = Run({"/usr/bin/python3", "-c", script, path});
  Picture p;
  EXPECT_EQ(r.status, 0) << r.err << " (PIL is the Debian package python3-pil)";
  if (r.status != 0) return p;
  char const* at = r.out.data();
  char const* end = at + r.out.size();
  auto next = [&](auto& value, int base) {
    while (at < end && (*at == ' ' || *at == '\n')) ++at;
    auto parsed = std::from_chars(at, end, value, base);
    at = parsed.ptr;
    return parsed.ec == std::errc();
  };
  if (!next(p.width, 10) || !next(p.height, 10)) return Picture();
  p.pixels.reserve(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
  for (uint32_t word; next(word, 16);) p.pixels.push_back(word);
  EXPECT_EQ(p.pixels.size(), static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
  return p;
}

}  // namespace KXTest
