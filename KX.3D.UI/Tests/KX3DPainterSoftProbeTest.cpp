// The kxprobe verbs of scene pictures and drawings on a probe scene: render
// writes an RGBA PNG of the asked size and fails with the key of a bad
// argument or an unknown painter; vectorize prints the triangle's surface
// and its rectangle.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "KXTestKit.h"

namespace {

uint32_t BigEndian(std::string const& bytes, size_t at) {
  return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
         uint32_t(uint8_t(bytes[at + 2])) << 8 | uint8_t(bytes[at + 3]);
}

TEST(KX3DPainterSoftProbeTest, RenderAndVectorize) {
  KXTest::TempDir dir;
  std::string const scene = dir.File("scene.txt"), png = dir.File("out.png");
  // A red triangle filling the middle of the view, seen from above.
  std::ofstream(scene) << "view 0 0 1000 0 0 -1 0 1 0 1.0\n"
                          "material 0 1 1 1\n"
                          "tri -1000 -1000 0 1000 -1000 0 0 1000 0\n";

  KXTest::RunResult ok = KXTest::Probe({"render", scene, "KX3DPainterSoft", "-1", "64", "48", png});
  ASSERT_EQ(ok.status, 0) << ok.err;
  std::ifstream in(png, std::ios::binary);
  std::string const bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 26u);
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  EXPECT_EQ(BigEndian(bytes, 16), 64u);
  EXPECT_EQ(BigEndian(bytes, 20), 48u);
  EXPECT_EQ(bytes[25], 6) << "RGBA";

  struct Case {
    std::vector<std::string> args;
    char const* key;
  };
  Case const cases[] = {
      {{"render", scene, "KX3DPainterNone", "0", "8", "8", png}, "CreateImage.UnknownPainter"},
      {{"render", scene, "KX3DPainterSoft", "0", "0", "8", png}, "render.BadSize"},
      {{"render", scene, "KX3DPainterSoft", "high", "8", "8", png}, "render.BadQuality"},
      {{"render", dir.File("none.txt"), "KX3DPainterSoft", "0", "8", "8", png}, ""},
  };
  for (Case const& c : cases) {
    KXTest::RunResult failed = KXTest::Probe(c.args);
    EXPECT_EQ(failed.status, 1) << c.key;
    EXPECT_NE(failed.err.find(c.key), std::string::npos) << failed.err;
  }

  KXTest::RunResult drawing = KXTest::Probe({"vectorize", scene});
  ASSERT_EQ(drawing.status, 0) << drawing.err;
  EXPECT_EQ(drawing.out.rfind("surface ", 0), 0u) << drawing.out;
  EXPECT_NE(drawing.out.find("\nrect "), std::string::npos) << drawing.out;
}

}  // namespace
