// Bitmaps and the canvas: premultiplied words, clearing to a colour, and
// bitmaps drawn scaled with the nearest pixel, never sampling outside the
// source rectangle.

#include <gtest/gtest.h>

#include "KXPlatBitmap.h"
#include "KXPlatCanvas.h"
#include "KXPlatError.h"

namespace {

TEST(KXPlatDrawTest, BitmapsAndCanvas) {
  KXPlatBitmap* bad = nullptr;
  EXPECT_EQ(KXPlatBitmap::Create(0, 4, bad), 1);
  EXPECT_EQ(bad, nullptr);
  EXPECT_NE(KXPlatError::Last().text, "");

  KXPlatBitmap* target = nullptr;
  ASSERT_EQ(KXPlatBitmap::Create(6, 3, target), 0);
  EXPECT_EQ(target->Width(), 6);
  EXPECT_GE(target->Stride(), 24);
  EXPECT_EQ(target->Data()[0], 0u);  // transparent at first
  {
    KXPlatCanvas canvas(*target);
    ASSERT_EQ(canvas.Clear(0x80FF0000), 0);
  }
  EXPECT_EQ(target->Data()[5], 0x80800000u);  // premultiplied

  KXPlatBitmap* source = nullptr;
  ASSERT_EQ(KXPlatBitmap::Create(3, 1, source), 0);
  uint32_t* s = source->Data();
  s[0] = 0xFF0000FF;
  s[1] = 0xFF00FF00;
  s[2] = 0xFFFF0000;
  source->MarkDirty();
  {
    KXPlatCanvas canvas(*target);
    // The first two pixels doubled into the first row.
    ASSERT_EQ(canvas.DrawBitmap(*source, {0, 0, 2, 1}, {0, 0, 4, 1}, KXPlatCanvas::Filter::None), 0);
    EXPECT_EQ(canvas.DrawBitmap(*source, {0, 0, 4, 1}, {0, 0, 4, 1}, KXPlatCanvas::Filter::None), 1);
  }
  uint32_t const* t = target->Data();
  EXPECT_EQ(t[0], 0xFF0000FFu);
  EXPECT_EQ(t[1], 0xFF0000FFu);
  EXPECT_EQ(t[2], 0xFF00FF00u);
  EXPECT_EQ(t[3], 0xFF00FF00u);
  EXPECT_EQ(t[4], 0x80800000u);  // outside the destination: untouched
  {
    // A smooth filter stays within the source rectangle at its edges.
    KXPlatCanvas canvas(*target);
    ASSERT_EQ(canvas.DrawBitmap(*source, {0, 0, 2, 1}, {0, 1, 6, 2}, KXPlatCanvas::Filter::Low), 0);
  }
  int row = target->Stride() / 4;
  EXPECT_EQ(target->Data()[row + 5], 0xFF00FF00u);
  EXPECT_EQ(target->Data()[row], 0xFF0000FFu);
  delete source;
  delete target;
}

}  // namespace
