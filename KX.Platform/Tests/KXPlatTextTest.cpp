// Text layout invariants with the project's fonts (FONTCONFIG_FILE names
// them when the tests run), the canvas's paths, fill rules and gradients,
// and file-backed print jobs.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "KXPlatBitmap.h"
#include "KXPlatCanvas.h"
#include "KXPlatPrint.h"
#include "KXPlatText.h"

namespace {

// Text is measured with the project's fonts only.
int const kFonts = setenv("FONTCONFIG_FILE", KX_FONTCONFIG_FILE, 1);

KXPlatFont Font(char const* family, double size) { return KXPlatFont{family, size, false, false, false}; }

double LineWidth(KXPlatTextLayout const& layout, int i) {
  KXPlatTextLayout::Bounds b = layout.LineBounds(i);
  return b.after - b.before;
}

std::string ReadAll(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(KXPlatTextTest, MeasuresScaleWithTheSizeAndLinesCoverTheText) {
  std::u16string text = u"Kitchen planning, walls and doors\nsecond paragraph";
  KXPlatTextLayout small(text, Font("Tahoma", 12), 10000, KXPlatTextLayout::Left);
  KXPlatTextLayout large(text, Font("Tahoma", 24), 10000, KXPlatTextLayout::Left);
  ASSERT_EQ(small.LineCount(), 2);
  EXPECT_NEAR(LineWidth(large, 0), 2 * LineWidth(small, 0), 1e-3);  // no hinting
  EXPECT_NEAR(large.LineBounds(0).ascent, 2 * small.LineBounds(0).ascent, 1e-3);
  EXPECT_LT(small.LineBounds(0).descent, 0);
  EXPECT_GT(small.LineBounds(0).ascent, 0);

  // Broken at 80 pixels: every line fits, and the lines cover the text in
  // order, the line feed between the paragraphs excepted.
  KXPlatTextLayout narrow(text, Font("Tahoma", 12), 80, KXPlatTextLayout::Left);
  EXPECT_GT(narrow.LineCount(), 3);
  size_t next = 0;
  for (int i = 0; i < narrow.LineCount(); ++i) {
    auto [start, end] = narrow.LineRange(i);
    if (start == next + 1 && text[next] == u'\n') ++next;
    EXPECT_EQ(start, next) << i;
    next = end;
    EXPECT_LE(LineWidth(narrow, i), 80.01) << i;
  }
  EXPECT_EQ(next, text.size());

  // Ranges count UTF-16 units, a surrogate pair as two.
  KXPlatTextLayout pair(u"a\U0001F600b", Font("Tahoma", 12), 10000, KXPlatTextLayout::Left);
  EXPECT_EQ(pair.LineRange(0).second, 4u);
  KXPlatTextLayout lone(u"a\xD800" u"b", Font("Tahoma", 12), 10000, KXPlatTextLayout::Left);
  EXPECT_EQ(lone.LineRange(0).second, 3u);
}

TEST(KXPlatTextTest, AlignmentPlacesEachLineInTheWidth) {
  std::u16string text = u"short";
  double width = LineWidth(KXPlatTextLayout(text, Font("Arial", 12), 200, KXPlatTextLayout::Left), 0);
  struct Case {
    KXPlatTextLayout::Align align;
    double before;
  } const cases[] = {{KXPlatTextLayout::Left, 0},
                     {KXPlatTextLayout::Right, 200 - width},
                     {KXPlatTextLayout::Center, (200 - width) / 2}};
  for (Case const& c : cases) {
    KXPlatTextLayout layout(text, Font("Arial", 12), 200, c.align);
    EXPECT_NEAR(layout.LineBounds(0).before, c.before, 1e-3) << c.align;
    EXPECT_NEAR(LineWidth(layout, 0), width, 1e-3) << c.align;
  }
  // With the project's fonts, Arial and Helvetica are one face, Tahoma
  // another.
  ASSERT_EQ(kFonts, 0);
  EXPECT_NEAR(LineWidth(KXPlatTextLayout(text, Font("Helvetica", 12), 200, KXPlatTextLayout::Left), 0), width, 1e-6);
  EXPECT_GT(std::abs(LineWidth(KXPlatTextLayout(text, Font("Tahoma", 12), 200, KXPlatTextLayout::Left), 0) - width),
            0.1);
}

TEST(KXPlatTextTest, CanvasPathsFillRulesGradientsAndText) {
  KXPlatBitmap* bitmap = nullptr;
  ASSERT_EQ(KXPlatBitmap::Create(40, 20, bitmap), 0);
  {
    KXPlatCanvas canvas(*bitmap);
    // Two overlapping squares drawn the same way round: the non-zero rule
    // fills their overlap, the even-odd rule leaves it out.
    for (int i = 0; i < 2; ++i) {
      double x = i * 20;
      canvas.SetFillRule(i ? KXPlatCanvas::FillRule::EvenOdd : KXPlatCanvas::FillRule::NonZero);
      canvas.SetRGBA(0, 0, 1, 1);
      for (double dx : {0.0, 4.0}) {
        canvas.MoveTo(x + dx, 0);
        canvas.LineTo(x + dx + 10, 0);
        canvas.LineTo(x + dx + 10, 10);
        canvas.LineTo(x + dx, 10);
        canvas.Close();
      }
      canvas.Fill();
    }
    // A gradient extended past its ends, under a translation, in a clip.
    canvas.Save();
    canvas.SetMatrix(1, 0, 0, 1, 0, 12);
    canvas.ClipRect({0, 0, 30, 8});
    canvas.FillLinearGradient({0, 0, 40, 8}, 10, 0, 0xFFFF0000u, 20, 0, 0xFF00FF00u);
    canvas.Restore();
    canvas.SetMatrix(0, 0, 0, 0, 0, 0);  // cannot be inverted: ignored
    EXPECT_EQ(canvas.Status(), 0);
  }
  uint32_t const* px = bitmap->Data();
  int row = bitmap->Stride() / 4;
  EXPECT_EQ(px[5 * row + 7], 0xFF0000FFu);
  EXPECT_EQ(px[5 * row + 27], 0u);
  EXPECT_EQ(px[5 * row + 22], 0xFF0000FFu);
  EXPECT_EQ(px[15 * row + 2], 0xFFFF0000u);
  EXPECT_EQ(px[15 * row + 25], 0xFF00FF00u);
  EXPECT_EQ(px[15 * row + 35], 0u);  // outside the clip

  // A line of text drawn at its baseline puts ink above it, none below it
  // but the overshoot of round letters.
  delete bitmap;
  ASSERT_EQ(KXPlatBitmap::Create(60, 30, bitmap), 0);
  KXPlatTextLayout layout(u"Hello", Font("Tahoma", 14), 10000, KXPlatTextLayout::Left);
  {
    KXPlatCanvas canvas(*bitmap);
    canvas.SetRGBA(0, 0, 0, 1);
    layout.DrawLine(canvas, 0, 2, 20);
  }
  px = bitmap->Data();
  row = bitmap->Stride() / 4;
  int inkAbove = 0, inkBelow = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x)
      if (px[y * row + x]) (y < 20 ? inkAbove : y > 20 ? inkBelow : inkAbove) += 1;
  EXPECT_GT(inkAbove, 20);
  EXPECT_EQ(inkBelow, 0);  // "Hello" has no descender
  delete bitmap;
}

TEST(KXPlatPrintTest, AFileBackedJobWritesEveryPage) {
  char folder[] = "/tmp/kxplatprintXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::string path = std::string(folder) + "/job.pdf";
  KXPlatPrintJob* job = nullptr;
  ASSERT_EQ(KXPlatPrintJob::Create(path, KXPlatPrintJob::kA4Width, KXPlatPrintJob::kA4Height, job), 0);
  EXPECT_EQ(job->ResolutionDpi(), 72);
  EXPECT_NEAR(job->PaperSizeMm().first, 209.903, 1e-3);
  for (int i = 0; i < 4; ++i) {
    KXPlatCanvas* page = job->BeginPage();
    ASSERT_NE(page, nullptr);
    page->SetRGBA(1, 0, 0, 1);
    page->FillRect({10, 10, 50, 50});
  }
  EXPECT_EQ(job->Finish(), 0);
  EXPECT_EQ(job->PageCount(), 4);
  EXPECT_EQ(job->BeginPage(), nullptr);  // ended
  delete job;
  std::string pdf = ReadAll(path);
  int pages = 0;
  for (size_t at = 0; (at = pdf.find("/Type /Page\n", at)) != std::string::npos; ++at) ++pages;
  for (size_t at = 0; (at = pdf.find("/Type /Page ", at)) != std::string::npos; ++at) ++pages;
  EXPECT_EQ(pages, 4);
  std::remove(path.c_str());
  std::remove(folder);

  KXPlatPrintJob::SetHeadlessFile("");
  EXPECT_EQ(KXPlatPrintJob::CreateHeadless(job), 1);
  EXPECT_EQ(job, nullptr);
}
