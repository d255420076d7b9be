// Images: the two pixel forms and the conversions between them, the content
// id, drawing through the platform canvas, saving and nine-slice pieces.

#include <gtest/gtest.h>

#include "KXPlatBitmap.h"
#include "KXStreamBufferMemory.h"
#include "KXTestErrors.h"
#include "KXUIImage.h"

namespace {

// A 2 x 2 buffer with an opaque, a half-transparent and a clear pixel.
void Sample(KXUIImageData& data) {
  ASSERT_EQ(data.Create(2, 2), 0);
  data.At(0, 0) = KXUIColor(0xFF102030);
  data.At(1, 0) = KXUIColor(0x80FF8040);
  data.At(0, 1) = KXUIColor(0x00FFFFFF);
  data.At(1, 1) = KXUIColor(0x01FF0000);
}

TEST(KXUIImageTest, FormsAndPremultipliedPixels) {
  KXUIImage image;
  EXPECT_EQ(image.GetQuartz(), nullptr);  // empty: nothing is made
  KXUIImageData data;
  Sample(data);
  ASSERT_EQ(image.SetImageData(data), 0);
  EXPECT_EQ(image.GetSize(), KXVector2(2, 2));
  KXUIImageData out;
  ASSERT_EQ(image.GetImageData(out), 0);
  EXPECT_EQ(out.At(1, 0), KXUIColor(0x80FF8040));  // buffer form: exact

  KXPlatBitmap* bitmap = image.GetQuartz();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(image.GetQuartz(), bitmap);
  uint32_t const* words = bitmap->Data();
  EXPECT_EQ(words[0], 0xFF102030u);
  EXPECT_EQ(words[1], 0x80804020u);  // premultiplied, rounded
  ASSERT_EQ(image.GetImageData(out), 0);
  // Back from the bitmap: single-precision factor 255 / alpha, truncated;
  // a clear pixel comes back as 0.
  EXPECT_EQ(out.At(0, 0), KXUIColor(0xFF102030));
  EXPECT_EQ(out.At(1, 0), KXUIColor(0x80FF7F3F));
  EXPECT_EQ(out.At(0, 1), KXUIColor(0x00000000));
  EXPECT_EQ(out.At(1, 1), KXUIColor(0x01FF0000));

  EXPECT_FAILS_WITH(image.SetImageData(KXUIImageData()), "Get.NoPixels");
  EXPECT_EQ(image.GetQuartz(), bitmap);  // unchanged
}

TEST(KXUIImageTest, ContentIdGrowsWithEveryChange) {
  KXUIImage image, other;
  KXUIImageData data;
  Sample(data);
  ASSERT_EQ(other.SetImageData(data), 0);
  KXStreamBufferMemory png;
  ASSERT_EQ(data.Save(png, 0), 0);

  struct Step {
    char const* name;
    std::function<void()> run;
    bool changes;
  } const steps[] = {
      {"Create", [&] { ASSERT_EQ(image.Create(KXVector2(4, 3)), 0); }, true},
      {"GetQuartz", [&] { image.GetQuartz(); }, false},
      {"GetImageData", [&] { ASSERT_EQ(image.GetImageData(data), 0); }, false},
      {"Save",
       [&] {
         KXStreamBufferMemory out;
         ASSERT_EQ(image.Save(out, 0), 0);
       },
       false},
      {"SetImageData", [&] { ASSERT_EQ(image.SetImageData(data), 0); }, true},
      {"Load",
       [&] {
         ASSERT_EQ(png.SetPos64(0), 0);
         ASSERT_EQ(image.Load(png), 0);
       },
       true},
      {"BitBlt", [&] { image.BitBlt(other, KXRect(0, 0, 1, 1)); }, true},
      {"Fill", [&] { ASSERT_EQ(image.Fill(KXUIColor::White), 0); }, true},
      {"Modify", [&] { image.Modify(); }, true},
      {"Destroy", [&] { image.Destroy(); }, true},
  };
  for (Step const& step : steps) {
    KXInteger before = image.GetContentID();
    step.run();
    if (step.changes)
      EXPECT_GT(image.GetContentID(), before) << step.name;
    else
      EXPECT_EQ(image.GetContentID(), before) << step.name;
  }
  EXPECT_EQ(image.GetSize(), KXVector2(0, 0));
}

TEST(KXUIImageTest, CreateFillAndDraw) {
  KXUIImage image;
  EXPECT_FAILS_WITH(image.Fill(KXUIColor::Black), "Fill.NoImage");
  EXPECT_FAILS_WITH(image.Create(KXVector2(0.5f, 3)), "Create");
  EXPECT_EQ(image.GetSize(), KXVector2(0, 0));
  ASSERT_EQ(image.Create(KXVector2(4.7f, 3)), 0);
  ASSERT_NE(image.GetQuartz(), nullptr);
  EXPECT_EQ(image.GetQuartz()->Width(), 4);
  ASSERT_EQ(image.Fill(KXUIColor(0x80FF0000)), 0);
  KXUIImageData out;
  ASSERT_EQ(image.GetImageData(out), 0);
  EXPECT_EQ(out.At(3, 2), KXUIColor(0x80FF0000));

  // The whole source stretched into a rectangle, nearest pixel, over what is there.
  KXUIImageData two;
  ASSERT_EQ(two.Create(2, 1), 0);
  two.At(0, 0) = KXUIColor(0xFF0000FF);
  two.At(1, 0) = KXUIColor(0xFF00FF00);
  KXUIImage source;
  ASSERT_EQ(source.SetImageData(two), 0);
  ASSERT_EQ(image.Fill(KXUIColor::Black), 0);
  image.BitBlt(source, KXRect(0, 1, 4, 2));
  ASSERT_EQ(image.GetImageData(out), 0);
  EXPECT_EQ(out.At(0, 0), KXUIColor::Black);
  EXPECT_EQ(out.At(1, 1), KXUIColor(0xFF0000FF));
  EXPECT_EQ(out.At(2, 1), KXUIColor(0xFF00FF00));
  EXPECT_EQ(out.At(3, 1), KXUIColor(0xFF00FF00));

  R<KXUIImage> scaled = image.Scale(KXVector2(8, 6));
  ASSERT_NE(scaled, nullptr);
  ASSERT_EQ(scaled->GetImageData(out), 0);
  EXPECT_EQ(out.At(2, 2), KXUIColor(0xFF0000FF));
  EXPECT_EQ(out.At(7, 3), KXUIColor(0xFF00FF00));
  delete scaled.Get();
}

TEST(KXUIImageTest, SaveCodecs) {
  KXUIImageData data;
  Sample(data);
  KXUIImage image;
  ASSERT_EQ(image.SetImageData(data), 0);
  image.GetQuartz();
  KXStreamBufferMemory png, jpeg, other;
  ASSERT_EQ(image.Save(png, 0), 0);
  ASSERT_EQ(png.SetPos64(0), 0);
  KXUIImageData back;
  ASSERT_EQ(back.Load(png), 0);
  EXPECT_EQ(back.At(1, 0), KXUIColor(0x80FF7F3F));
  ASSERT_EQ(image.Save(jpeg, 1), 0);
  ASSERT_EQ(jpeg.SetPos64(0), 0);
  ASSERT_EQ(back.Load(jpeg), 0);
  EXPECT_EQ(back.At(0, 1).GetAlpha(), 255u);  // opaque
  EXPECT_FAILS_WITH(image.Save(other, 2), "Save.UnsupportedCodec");
  EXPECT_EQ(other.GetSize64(), 0u);
}

TEST(KXUIImageTest, NineSlicePieces) {
  KXUIColor const marker(0xFFFF00FF);
  KXUIImageData data;
  ASSERT_EQ(data.Create(9, 2), 0);
  for (KXInteger x = 0; x < 9; ++x)
    for (KXInteger y = 0; y < 2; ++y) data.At(x, y) = x == 3 || x == 6 ? marker : KXUIColor(0xFF000000u | x);
  KXUIImage image;
  ASSERT_EQ(image.SetImageData(data), 0);
  KXTList<R<KXUIImage>> pieces;
  image.GetHorizontalSplits(marker, pieces);
  ASSERT_EQ(pieces.GetCount(), 3);
  KXFloat const widths[] = {3, 2, 2};
  KXUInteger const firsts[] = {0, 4, 7};
  for (KXInteger i = 0; i < 3; ++i) {
    EXPECT_EQ(pieces[i]->GetSize(), KXVector2(widths[i], 2));
    KXUIImageData piece;
    ASSERT_EQ(pieces[i]->GetImageData(piece), 0);
    EXPECT_EQ(piece.At(0, 1).value, 0xFF000000u | firsts[i]);
    delete pieces[i].Get();
  }
  KXTList<R<KXUIImage>> rows;
  image.GetVerticalSplits(marker, rows);
  ASSERT_EQ(rows.GetCount(), 1);
  delete rows[0].Get();
  EXPECT_EQ(KXUIImage::GetImage(KXString()), nullptr);
}

}  // namespace
