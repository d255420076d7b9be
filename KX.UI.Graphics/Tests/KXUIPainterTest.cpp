// The painter's state stack and composed operations, against a back end that
// records every call it gets.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "KXTestText.h"
#include "KXUIPainter.h"
#include "KXUITheme.h"

namespace {

std::string Text(KXRect const& r) {
  std::ostringstream s;
  s << r.left << " " << r.top << " " << r.right << " " << r.bottom;
  return s.str();
}

std::string Text(KXUIColor const& c) { return KXTest::Utf8(c.ToString()); }

// Records the primitives it is asked for, one line each.
class Recorder : public KXUIPainter {
 public:
  std::vector<std::string> calls;
  std::vector<KXTransform2> matrices;
  std::vector<std::vector<KXPoint2>> polylines;
  int refuseClipping = 0;

  void Record(std::string const& call) { calls.push_back(call); }
  using KXUIPainter::DrawImage;
  using KXUIPainter::GetTextSize;

  void GetTextSize(KXUIFont const&, KXString const&, KXVector2&) override {}
  void SetColor(KXUIColor const& c) override { Record("SetColor " + Text(c)); }
  void SetGradient(KXRect const&, KXUIColor const&, KXUIColor const&) override {}
  void SetFont(KXUIFont const&) override {}
  void FillRect(KXRect const& r) override { Record("FillRect " + Text(r)); }
  void DrawRect(KXRect const& r) override { Record("DrawRect " + Text(r)); }
  void DrawText(KXString const& t, KXRect const& r, int attachment, int wrap) override {
    Record("DrawText " + KXTest::Utf8(t) + " " + Text(r) + " " + std::to_string(attachment) + " " +
           std::to_string(wrap));
  }
  void GetTextSize(KXString const&, KXVector2&) override {}
  void DrawImage(R<KXUIImage> const&, KXPoint2 const&) override {}
  void DrawImage(R<KXUIImage> const&, KXRect const& source, KXRect const& target, ScaleMode mode) override {
    Record("DrawImage " + Text(source) + " -> " + Text(target) + " " + std::to_string(mode));
  }
  void DrawImage(R<KXUIImage> const&, KXRect const&, KXPoint2 const*) override {}
  void DrawLine(KXPoint2 const&, KXPoint2 const&, KXFloat) override {}
  void DrawPolyline(KXPoint2 const* p, int n, KXFloat w) override {
    std::ostringstream s;
    s << "DrawPolyline " << n << " " << w;
    Record(s.str());
    polylines.emplace_back(p, p + n);
  }
  void FillPolyline(KXPoint2 const* p, int n) override {
    Record("FillPolyline " + std::to_string(n));
    polylines.emplace_back(p, p + n);
  }
  void FillTriangles(KXPoint2 const*, int const*, int) override {}
  void FillGrandientVertical(KXRect const& r, KXUIColor const& top, KXUIColor const& bottom) override {
    Record("FillGrandientVertical " + Text(r) + " " + Text(top) + " " + Text(bottom));
  }
  void SetRenderingMethod(TextRenderingMethod) override {}
  void Clear(KXUIColor const&) override {}
  int ApplyMatrix(KXTransform2 const& m) override {
    matrices.push_back(m);
    Record("ApplyMatrix");
    return 0;
  }
  int ApplyClipping(KXRect const& r) override {
    Record("ApplyClipping " + Text(r));
    return refuseClipping;
  }
  int ApplyClippingNone() override {
    Record("ApplyClippingNone");
    return 0;
  }
};

KXTransform2 Scale(KXFloat s) {
  KXTransform2 t;
  KXTransform2::GetScaling(KXVector2(s, s), t);
  return t;
}

}  // namespace

TEST(KXUIPainterTest, StackAppliesTheCurrentStateAndItsPixelRatio) {
  Recorder p;
  EXPECT_EQ(p.Pop(), 0);
  EXPECT_TRUE(p.calls.empty());
  EXPECT_EQ(p.GetPixelRatio(KXPoint2()), KXVector2(0, 0));

  // The transform pushed last acts first: (1, 1) scaled by 2, then moved.
  ASSERT_EQ(p.PushTransform(KXVector2(10, 0)), 0);
  ASSERT_EQ(p.PushTransform(Scale(2)), 0);
  EXPECT_EQ(p.matrices.back() * KXPoint2(1, 1), KXPoint2(12, 2));
  EXPECT_EQ(p.GetPixelRatio(KXPoint2()), KXVector2(0.5f, 0.5f));
  EXPECT_EQ(p.calls.back(), "ApplyClippingNone");

  ASSERT_EQ(p.Pop(), 0);
  EXPECT_EQ(p.matrices.back() * KXPoint2(1, 1), KXPoint2(11, 1));
  ASSERT_EQ(p.Pop(), 0);
  EXPECT_EQ(p.matrices.back(), KXTransform2());
  EXPECT_EQ(p.GetPixelRatio(KXPoint2()), KXVector2(1, 1));
  EXPECT_EQ(p.GetStackDepth(), 0);
}

TEST(KXUIPainterTest, ClipsAreDeviceBoundsIntersectedAndMayBeEmpty) {
  Recorder p;
  EXPECT_EQ(p.IsVisible(KXRect(-100, -100, -90, -90)), 1);  // no state at all
  ASSERT_EQ(p.PushTransform(Scale(2)), 0);
  ASSERT_EQ(p.PushClipping(KXRect(0, 0, 5, 5)), 0);
  EXPECT_EQ(p.calls.back(), "ApplyClipping 0 0 10 10");

  struct Case {
    KXRect rect;
    int visible;
  } const cases[] = {
      {KXRect(1, 1, 2, 2), 1},  {KXRect(5, 0, 9, 5), 1},      // shares the clip's right edge
      {KXRect(5.5f, 0, 9, 5), 0}, {KXRect(0, -3, 5, -0.5f), 0},
  };
  for (Case const& c : cases) EXPECT_EQ(p.IsVisible(c.rect), c.visible) << Text(c.rect);

  // Within it, a clip outside it: the intersection is inverted; the back end
  // hides everything, while every rectangle counts as visible.
  ASSERT_EQ(p.PushClipping(KXRect(20, 20, 30, 30)), 0);
  EXPECT_EQ(p.calls.back(), "ApplyClipping 40 40 10 10");
  EXPECT_EQ(p.IsVisible(KXRect(1000, 1000, 1001, 1001)), 1);
  ASSERT_EQ(p.Pop(), 0);
  EXPECT_EQ(p.calls.back(), "ApplyClipping 0 0 10 10");

  // A back end that refuses a clip makes the push answer 1; the state stays.
  p.refuseClipping = 1;
  EXPECT_EQ(p.PushClipping(KXRect(1, 1, 2, 2)), 1);
  EXPECT_EQ(p.GetStackDepth(), 3);
}

TEST(KXUIPainterTest, ShadedRectangleOverlapsItsLowerHalfByOneUnit) {
  Recorder p;
  KXUIColor first(0xFF000000u), second(0xFFFFFFFFu);
  p.FillGrandientRect(KXRect(0, 0, 10, 10), first, second);
  std::vector<std::string> const expected = {
      "SetColor ff000000",
      "FillRect 0 0 10 1",
      "FillGrandientVertical 0 1 10 6 " + Text(first.Mix(second, 0.75f)) + " " + Text(first.Mix(second, 0.25f)),
      "SetColor ff000000",
      "FillRect 0 5 10 10",
  };
  EXPECT_EQ(p.calls, expected);
}

TEST(KXUIPainterTest, ButtonsFollowHighlightShadeAndBrightness) {
  KXRect r(0, 0, 10, 10);
  Recorder none;
  none.DrawButton(KXUIColor(0xFF808080u), r, 0, 0);
  EXPECT_TRUE(none.calls.empty());

  Recorder highlighted;
  highlighted.DrawButton(KXUIColor(0xFF808080u), r, 1, 1);
  EXPECT_EQ(highlighted.calls.front(), "SetColor " + Text(KXUITheme::ColorHighlight));

  // A bright face shades towards itself, a dark one towards its text colour.
  KXUIColor bright(0xFFC0C0C0u), dark(0xFF202020u);
  Recorder b, d;
  b.DrawButton(bright, r, 0, 1);
  d.DrawButton(dark, r, 0, 1);
  KXUIColor brightTop = bright.Mix(bright.GetTextColor(), 0.15f);
  EXPECT_EQ(b.calls[2], "FillGrandientVertical 0 1 10 6 " + Text(brightTop.Mix(bright, 0.75f)) + " " +
                            Text(brightTop.Mix(bright, 0.25f)));
  KXUIColor darkTop = dark.Mix(dark.GetTextColor(), 0.15f), darkBottom = dark.Mix(dark.GetTextColor(), 0.5f);
  EXPECT_EQ(d.calls[2], "FillGrandientVertical 0 1 10 6 " + Text(darkTop.Mix(darkBottom, 0.75f)) + " " +
                            Text(darkTop.Mix(darkBottom, 0.25f)));
}

TEST(KXUIPainterTest, CirclesAreUnitTablesUnderTheirOwnTransform) {
  Recorder p;
  p.DrawCircle(KXPoint2(50, 40), 10);
  p.FillCircle(KXPoint2(50, 40), 10);
  ASSERT_EQ(p.polylines.size(), 2u);
  EXPECT_EQ(p.calls[2], "DrawPolyline 33 1");
  EXPECT_EQ(p.polylines[0].size(), 33u);
  EXPECT_EQ(p.polylines[1].size(), 32u);
  EXPECT_NEAR(p.polylines[0].back().x, p.polylines[0].front().x, 1e-6);  // closed
  EXPECT_NEAR(p.polylines[0].back().y, p.polylines[0].front().y, 1e-6);
  // Under the matrix applied for the drawing, every point lies on the circle.
  KXTransform2 const& m = p.matrices[0];
  for (KXPoint2 const& unit : p.polylines[0]) {
    KXPoint2 q = m * unit;
    EXPECT_NEAR(std::hypot(q.x - 50, q.y - 40), 10, 1e-4);
  }
  EXPECT_EQ(p.GetStackDepth(), 0);
}

TEST(KXUIPainterTest, BandStretchedImageSharesSpaceByWeightInWholeUnits) {
  Recorder p;
  KXUIPainter::Stretch const columns[] = {{10, 0}, {20, 1}, {10, 0}};
  KXUIPainter::Stretch const rows[] = {{5, 1}, {5, 2}};
  p.DrawImage(R<KXUIImage>(), KXRect(100, 200, 201.5f, 240), columns, 3, rows, 2);
  // Widths 10, 81.5 → 81, 10; heights 5 + 10, 5 + 20.
  std::vector<std::string> const expected = {
      "DrawImage 0 0 10 5 -> 100 200 110 215 0",     "DrawImage 0 5 10 10 -> 100 215 110 240 0",
      "DrawImage 10 0 30 5 -> 110 200 191 215 0",    "DrawImage 10 5 30 10 -> 110 215 191 240 0",
      "DrawImage 30 0 40 5 -> 191 200 201 215 0",    "DrawImage 30 5 40 10 -> 191 215 201 240 0",
  };
  EXPECT_EQ(p.calls, expected);
}

TEST(KXUIPainterTest, HaloAndShadowDrawTheTextAroundAndUnder) {
  Recorder p;
  KXString text(u"Hi");
  p.DrawTextBackground(text, KXRect(0, 0, 10, 10), 5);
  p.DrawTextShadow(text, KXRect(0, 0, 10, 10), KXUIColor(0xFFFFFFFFu), KXUIColor(0x80000000u), 5);
  std::vector<std::string> const expected = {
      "DrawText Hi 1 0 11 10 5 0",  "DrawText Hi -1 0 9 10 5 0",  "DrawText Hi 0 1 10 11 5 0",
      "DrawText Hi 0 -1 10 9 5 0",  "SetColor 80000000",          "DrawText Hi 1 1 11 11 5 0",
      "SetColor ffffffff",          "DrawText Hi 0 0 10 10 5 0",
  };
  EXPECT_EQ(p.calls, expected);
}
