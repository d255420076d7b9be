// The grey filter and the mip-map chains.

#include <gtest/gtest.h>

#include "KXUIImageData.h"
#include "KXUIImageFilterGray.h"
#include "KXUIImageMipmap.h"

namespace {

TEST(KXUIImageMipmapTest, GreyFilter) {
  KXUIImageData data;
  ASSERT_EQ(data.Create(3, 1), 0);
  data.At(0, 0) = KXUIColor(0xFFFFFFFF);
  data.At(1, 0) = KXUIColor(0x40000000);
  data.At(2, 0) = KXUIColor(0x80102030);
  KXUIImageFilterGray grey;
  ASSERT_EQ(grey.Filter(data), 0);
  EXPECT_EQ(data.At(0, 0), KXUIColor(0xFFFEFEFE));
  EXPECT_EQ(data.At(1, 0), KXUIColor(0x407F7F7F));
  EXPECT_EQ(data.At(2, 0), KXUIColor(0x808F8F8F));  // (16 + 32 + 48) / 6 + 127
  KXUIImageData empty;
  EXPECT_EQ(grey.Filter(empty), 0);
}

TEST(KXUIImageMipmapTest, ChainsOfLevels) {
  struct Case {
    KXInteger w, h;
    std::vector<std::pair<KXInteger, KXInteger>> levels;
  } const cases[] = {
      {1, 1, {{1, 1}}},
      {4, 4, {{4, 4}, {2, 2}, {1, 1}}},
      {1025, 10, {{1024, 16}, {512, 8}, {256, 4}, {128, 2}, {64, 1}}},
      {300, 200, {{512, 256}, {256, 128}, {128, 64}, {64, 32}, {32, 16}, {16, 8}, {8, 4}, {4, 2}, {2, 1}}},
      {0, 0, {{0, 0}}},
  };
  for (Case const& c : cases) {
    KXUIImageData source;
    ASSERT_EQ(source.Create(c.w, c.h), 0);
    source.Fill(KXUIColor(0xFF808080));
    KXUIImageMipmap mipmap;
    ASSERT_EQ(mipmap.Create(source), 0);
    ASSERT_EQ(mipmap.levels.GetCount(), static_cast<KXInteger>(c.levels.size())) << c.w << "x" << c.h;
    for (size_t i = 0; i < c.levels.size(); ++i) {
      EXPECT_EQ(mipmap.levels[static_cast<KXInteger>(i)]->GetWidth(), c.levels[i].first);
      EXPECT_EQ(mipmap.levels[static_cast<KXInteger>(i)]->GetHeight(), c.levels[i].second);
    }
  }
  // The last level of a square texture holds its average, each level
  // truncating its own averages; made again, the chain is replaced.
  KXUIImageData source;
  ASSERT_EQ(source.Create(2, 2), 0);
  source.At(0, 0) = KXUIColor(0xFF000000);
  source.At(1, 0) = KXUIColor(0xFF000001);
  source.At(0, 1) = KXUIColor(0x01000001);
  source.At(1, 1) = KXUIColor(0xFF0000FF);
  KXUIImageMipmap mipmap;
  ASSERT_EQ(mipmap.Create(source), 0);
  ASSERT_EQ(mipmap.Create(source), 0);
  ASSERT_EQ(mipmap.levels.GetCount(), 2);
  EXPECT_EQ(mipmap.levels[1]->At(0, 0), KXUIColor(0xBF000040));
}

}  // namespace
