// The raster painter: pixels of drawings made through kxprobe paint-png and
// read back by PIL (bounds, colours, the clip's extra unit, line widths,
// image sampling, text inside its measured box), and the painter on its
// other targets: none, a scratch image, a printed page.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "KXPlatPrint.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXUIGraphicsTestFiles.h"
#include "KXUIImage.h"
#include "KXUIPainterGDI_Quartz.h"
#include "KXUIPrintContext.h"

namespace {

// Text in this test program is measured and drawn with the project's fonts
// only, here and in the kxprobe runs it starts.
int const kFonts = setenv("FONTCONFIG_FILE", KX_SOURCE_DIR "/KX.Platform/Sources/Text/fonts.conf", 1);

// The picture that kxprobe paint-png draws from the commands.
KXTest::Picture Paint(KXTest::TempDir const& dir, int w, int h, std::string const& commands) {
  std::string out = dir.File("paint.png");
  KXTest::RunResult r = KXTest::Probe({"paint-png", std::to_string(w), std::to_string(h), out}, commands);
  EXPECT_EQ(r.status, 0) << r.err;
  return KXTest::ReadPicture(out);
}

// Sum of the alpha of one column, in pixels.
double ColumnCoverage(KXTest::Picture const& p, int x) {
  double sum = 0;
  for (int y = 0; y < p.height; ++y) sum += p.Alpha(x, y) / 255.0;
  return sum;
}

}  // namespace

TEST(KXUIPainterGDI_QuartzTest, FillsAndClipsCoverExactlyTheirPixels) {
  ASSERT_EQ(kFonts, 0);
  KXTest::TempDir dir;
  struct Case {
    char const* name;
    char const* commands;
    // The colour of pixel (x, y); the others are transparent.
    bool (*inside)(int x, int y);
    uint32_t colour;
  } const cases[] = {
      {"fill", "color ff336699\nfillrect 2 3 7 8\n", [](int x, int y) { return x >= 2 && x < 7 && y >= 3 && y < 8; },
       0xFF336699u},
      {"black before any colour", "fillrect 0 0 2 2\n", [](int x, int y) { return x < 2 && y < 2; }, 0xFF000000u},
      {"translated", "pushtranslate 5 1\ncolor 80ff0000\nfillrect 0 0 2 2\npop\n",
       [](int x, int y) { return x >= 5 && x < 7 && y >= 1 && y < 3; }, 0x80FF0000u},
      // A clip (0, 0, 9, 9) reaches column 9 but not row 9.
      {"clip", "pushclip 0 0 9 9\ncolor ffff0000\nfillrect -5 -5 30 30\n",
       [](int x, int y) { return x <= 9 && y <= 8; }, 0xFFFF0000u},
      // An empty clip stops the primitives but not Clear.
      {"empty clip", "pushclip 0 0 4 4\npushclip 6 6 8 8\ncolor ffff0000\nfillrect 0 0 12 12\nclear ff00ff00\n",
       [](int, int) { return true; }, 0xFF00FF00u},
      {"clear in a clip, without the matrix", "pushscale 3\npushclip 1 1 2 2\nclear ff0000ff\n",
       [](int x, int y) { return x >= 3 && x <= 6 && y >= 2 && y <= 5; }, 0xFF0000FFu},
  };
  for (Case const& c : cases) {
    KXTest::Picture p = Paint(dir, 12, 12, c.commands);
    ASSERT_EQ(p.width, 12) << c.name;
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x)
        ASSERT_EQ(p.At(x, y), c.inside(x, y) ? c.colour : 0u) << c.name << " at " << x << ", " << y;
  }
}

TEST(KXUIPainterGDI_QuartzTest, LinesAreRootTwoWideAndOutlinesHalfAUnitOff) {
  KXTest::TempDir dir;
  // Width 1 strokes the length of the image of (1, 1): √2 under the
  // identity, 2√2 under a scale by 2.
  KXTest::Picture line = Paint(dir, 40, 20, "line 0 10 40 10 1\n");
  EXPECT_NEAR(ColumnCoverage(line, 20), 1.414, 0.03);
  KXTest::Picture scaled = Paint(dir, 40, 20, "pushscale 2\nline 0 5 20 5 1\n");
  EXPECT_NEAR(ColumnCoverage(scaled, 20), 2.828, 0.03);

  // The outline of (2, 2, 6, 6) is centred on 2.5 and 6.5: column 2 is
  // covered, its neighbours alike and little.
  KXTest::Picture outline = Paint(dir, 10, 10, "drawrect 2 2 6 6\n");
  EXPECT_EQ(outline.Alpha(2, 4), 255);
  EXPECT_EQ(outline.Alpha(6, 4), 255);
  EXPECT_NEAR(outline.Alpha(1, 4), outline.Alpha(3, 4), 2);
  EXPECT_LT(outline.Alpha(1, 4), 80);
  EXPECT_EQ(outline.Alpha(4, 4), 0);
}

TEST(KXUIPainterGDI_QuartzTest, ImagesAreSampledNearestOrBilinear) {
  KXTest::TempDir dir;
  std::string source = dir.File("two.png");
  KXTest::RunResult made = KXTest::Run(
      {"/usr/bin/python3", "-c",
       "import sys\nfrom PIL import Image\nim = Image.new('RGBA', (2, 1))\n"
       "im.putdata([(0, 0, 0, 255), (255, 255, 255, 255)])\nim.save(sys.argv[1])\n",
       source});
  ASSERT_EQ(made.status, 0) << made.err;
  KXTest::Picture nearest = Paint(dir, 8, 1, "image " + source + " 0 0 8 1 0\n");
  KXTest::Picture smooth = Paint(dir, 8, 1, "image " + source + " 0 0 8 1 1\n");
  for (int x = 0; x < 8; ++x) EXPECT_EQ(nearest.At(x, 0), x < 4 ? 0xFF000000u : 0xFFFFFFFFu) << x;
  int grey = static_cast<int>(smooth.At(3, 0) & 0xFF);
  EXPECT_GT(grey, 20);
  EXPECT_LT(grey, 235);
  EXPECT_LT(smooth.At(2, 0) & 0xFF, smooth.At(3, 0) & 0xFF);

  // While animations run, smooth scaling falls back to the nearest pixel.
  KXUIImage from, onto;
  ASSERT_EQ(from.Load(KXFilePath(KXTest::FromUtf8(source))), 0);
  ASSERT_EQ(onto.Create(KXVector2(8, 1)), 0);
  KXUIPainterGDIDisableScaleNice = 1;
  {
    KXUIPainterGDI_Quartz painter{R<KXUIImage>(&onto)};
    painter.DrawImage(R<KXUIImage>(&from), KXRect(0, 0, 2, 1), KXRect(0, 0, 8, 1), KXUIPainter::ScaleSmooth);
  }
  KXUIPainterGDIDisableScaleNice = 0;
  KXUIImageData pixels;
  ASSERT_EQ(onto.GetImageData(pixels), 0);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(pixels.At(x, 0).value, nearest.At(x, 0)) << x;
}

TEST(KXUIPainterGDI_QuartzTest, TextInkStaysInsideItsMeasuredBox) {
  KXTest::TempDir dir;
  KXTest::RunResult measured = KXTest::Probe({"text-size", "Tahoma,14,bold", "Quick gJ\\nWaves yq"});
  ASSERT_EQ(measured.status, 0) << measured.err;
  double w = 0, h = 0;
  ASSERT_EQ(std::sscanf(measured.out.c_str(), "%lf %lf", &w, &h), 2);
  EXPECT_GT(h, 2 * 14);

  int const margin = 10;
  char rect[96];
  std::snprintf(rect, sizeof rect, "%d %d %.3f %.3f", margin, margin, margin + w, margin + h);
  KXTest::Picture p = Paint(dir, static_cast<int>(w) + 2 * margin, static_cast<int>(h) + 2 * margin,
                            std::string("font Tahoma,14,bold\ntext ") + rect + " 5 0 Quick gJ\\nWaves yq\n");
  int left = p.width, right = -1, top = p.height, bottom = -1;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (p.Alpha(x, y)) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  ASSERT_GE(right, 0) << "no ink";
  EXPECT_GE(left, margin);
  EXPECT_GE(top, margin);
  EXPECT_LE(right, margin + w + 1);
  EXPECT_LE(bottom, margin + h);
  EXPECT_GT(bottom - top, h / 2);  // two lines
}

TEST(KXUIPainterGDI_QuartzTest, WithoutWrapAWideTextBreaksUpwardsFromABoxOneLineHigh) {
  KXUIImage image;
  ASSERT_EQ(image.Create(KXVector2(120, 200)), 0);
  {
    KXUIPainterGDI_Quartz painter{R<KXUIImage>(&image)};
    painter.SetFont(KXUIFont(KXString(u"Tahoma"), 12, 0));
    painter.DrawText(KXString(u"many words that do not fit"), KXRect(0, 150, 60, 200), 5, 0);
  }
  KXUIImageData pixels;
  ASSERT_EQ(image.GetImageData(pixels), 0);
  int top = -1;
  for (int y = 0; y < 200 && top < 0; ++y)
    for (int x = 0; x < 120; ++x)
      if (pixels.At(x, y).GetAlpha()) {
        top = y;
        break;
      }
  ASSERT_GE(top, 0);
  EXPECT_LT(top, 150 - 12);  // lines above the rectangle's top
}

TEST(KXUIPainterGDI_QuartzTest, PaintersWithoutASurfaceDoNothing) {
  KXUIPainterGDI_Quartz none{R<KXUIImage>()};
  KXVector2 size(7, 8);
  none.GetTextSize(KXUIFont(KXString(u"Tahoma"), 12, 0), KXString(u"text"), size);
  EXPECT_EQ(size, KXVector2(7, 8));
  none.FillRect(KXRect(0, 0, 10, 10));
  none.DrawText(KXString(u"text"), KXRect(0, 0, 10, 10), 5, 1);
  none.Clear(KXUIColor::White);
  EXPECT_EQ(none.ApplyClipping(KXRect(0, 0, 1, 1)), 0);

  // The measuring painter: 0.2 × the size of margin, 0.5 × the size below
  // each line and the whole.
  KXUIPainterGDI_Quartz measurer;
  KXVector2 empty(10000, 10000), one(10000, 10000), two(10000, 10000);
  measurer.GetTextSize(KXUIFont(KXString(u"Tahoma"), 20, 0), KXString(), empty);
  measurer.GetTextSize(KXUIFont(KXString(u"Tahoma"), 20, 0), KXString(u"Hg"), one);
  measurer.GetTextSize(KXUIFont(KXString(u"Tahoma"), 20, 0), KXString(u"Hg\nHg"), two);
  EXPECT_FLOAT_EQ(empty.x, 4);
  EXPECT_GT(one.x, 4);
  EXPECT_FLOAT_EQ(two.x, one.x);
  EXPECT_NEAR(two.y - one.y, one.y - 10, 1e-3);  // one more line, with its half size
}

TEST(KXUIPrintContextTest, PagesGoToTheJobsFileAtItsPaperSize) {
  KX_REQUIRE_PROGRAM("pdfinfo", "poppler-utils");
  KXTest::TempDir dir;
  std::string out = dir.File("printed.pdf");
  KXPlatPrintJob* job = nullptr;
  ASSERT_EQ(KXPlatPrintJob::Create(out, KXPlatPrintJob::kA4Width, KXPlatPrintJob::kA4Height, job), 0);
  {
    KXUIPrintContext context(job);
    EXPECT_EQ(context.GetResolution(), KXVector2(72, 72));
    EXPECT_NEAR(context.GetPageSize().x, 209.9f, 0.05f);
    EXPECT_NEAR(context.GetPageSize().y, 297.0f, 0.05f);
    for (int page = 0; page < 3; ++page) {
      ASSERT_EQ(context.StartPage(), 0);
      ASSERT_NE(context.GetPageContext(), nullptr);
      {
        KXUIPainterGDI_Quartz painter(context);
        painter.SetColor(KXUIColor(0xFFFF0000u));
        painter.FillRect(KXRect(100, 100, 200, 200));
      }
      ASSERT_EQ(context.EndPage(), 0);
      EXPECT_EQ(context.GetPageContext(), nullptr);
      KXUIPainterGDI_Quartz outside(context);  // nothing to draw on
      outside.FillRect(KXRect(0, 0, 10, 10));
    }
    ASSERT_EQ(context.EndDocument(), 0);
  }
  KXTest::RunResult info = KXTest::Run({"pdfinfo", out});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("Pages:           3\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("595 x 842"), std::string::npos) << info.out;

  // A job into a folder that does not exist fails at once; without a named
  // file a headless job is cancelled.
  EXPECT_EQ(KXPlatPrintJob::Create(dir.File("no/such/folder.pdf"), 595, 842, job), 1);
  KXPlatPrintJob::SetHeadlessFile("");
  EXPECT_EQ(KXPlatPrintJob::CreateHeadless(job), 1);
  KXUIPrintContext nothing(nullptr);
  EXPECT_FAILS_WITH(nothing.StartPage(), "StartPage.Failed");
}
