// Colour words: the hexadecimal text both ways, the readable text colour,
// mixing and blending, HSL both ways and CMYK samples.

#include <gtest/gtest.h>

#include "KXTestErrors.h"
#include "KXTestText.h"
#include "KXUIColor.h"
#include "KXUIFColor.h"

namespace {

TEST(KXUIColorTest, TextFormBothWays) {
  struct Case {
    char16_t const* text;
    KXUInteger word;
  } const good[] = {
      {u"ff000000", 0xFF000000}, {u"FF000000", 0xFF000000}, {u"ffffffff", 0xFFFFFFFF}, {u"", 0},
      {u"80ff", 0x000080FF},     {u"0a0B0c0D", 0x0A0B0C0D},
  };
  for (Case const& c : good) {
    KXUIColor color(0x12345678);
    EXPECT_EQ(color.FromString(KXString(c.text)), 0) << KXTest::Utf8(KXString(c.text));
    EXPECT_EQ(color.value, c.word) << KXTest::Utf8(KXString(c.text));
  }
  for (char16_t const* bad : {u"#ff000000", u"0xff000000", u"ff00g000", u"ff0000000", u" ff"}) {
    KXUIColor color(0x12345678);
    EXPECT_FAILS_WITH(color.FromString(KXString(bad)), "ParseHex.BadFormat");
    EXPECT_EQ(color.value, 0u) << KXTest::Utf8(KXString(bad));
  }
  EXPECT_EQ(KXUIColor::White.ToString(), KXString(u"ffffffff"));
  EXPECT_EQ(KXUIColor(0x00ABCDEF).ToString(), KXString(u"00abcdef"));
  EXPECT_EQ(KXUIColor(5).ToString(), KXString(u"00000005"));
}

TEST(KXUIColorTest, ChannelsTextColourMixAndBlend) {
  KXFloat a, r, g, b;
  KXUIColor(0x80FF4000).GetRGBA(a, r, g, b);  // alpha comes first
  EXPECT_FLOAT_EQ(a, 128 / 255.0f);
  EXPECT_FLOAT_EQ(r, 1.0f);
  EXPECT_FLOAT_EQ(g, 64 / 255.0f);
  EXPECT_FLOAT_EQ(b, 0.0f);

  // 0x80 three times sums to 1.506, 0x7f to 1.494; alpha does not count.
  EXPECT_EQ(KXUIColor(0xFF808080).GetTextColor(), KXUIColor::Black);
  EXPECT_EQ(KXUIColor(0x00808080).GetTextColor(), KXUIColor::Black);
  EXPECT_EQ(KXUIColor(0xFF7F7F7F).GetTextColor(), KXUIColor::White);

  KXUIColor p(0x10203040), q(0xF0E0D0C0);
  EXPECT_EQ(p.Mix(q, 0), p);
  EXPECT_EQ(p.Mix(q, 1), q);
  EXPECT_EQ(p.Mix(q, 0.5f), KXUIColor(0x80808080));
  EXPECT_EQ(KXUIColor(0x00000001).Mix(KXUIColor(0x00000002), 0.5f), KXUIColor(0x00000001));  // floor of the mean

  struct Blend {
    KXUInteger under, over, result;
  } const blends[] = {
      {0xFF000000, 0xFFFFFFFF, 0xFFFEFEFE},  // 255 over 0 gives 254, as stored pictures have it
      {0x80123456, 0x00FFFFFF, 0x80123456},  // a transparent colour changes nothing
      {0x40000000, 0x80FF0000, 0x807F0000},  // half red; alpha the greater
      {0xFF102030, 0x20FFFFFF, 0xFF2D3B49},
  };
  for (Blend const& c : blends) {
    KXUIColor color(c.under);
    color.Blend(KXUIColor(c.over));
    EXPECT_EQ(color.value, c.result) << std::hex << c.under << " under " << c.over;
  }
}

TEST(KXUIColorTest, HSLBothWays) {
  struct Case {
    KXUInteger word;
    KXFloat hue, saturation, lightness;
  } const cases[] = {
      {0xFF808080, 0, 0, 128 / 255.0f}, {0xFFFF00FF, -60, 1, 0.5f}, {0xFFFFFF00, 60, 1, 0.5f},
      {0xFF00FFFF, 180, 1, 0.5f},       {0xFFFF0000, 0, 1, 0.5f},   {0xFF0000FF, 240, 1, 0.5f},
  };
  for (Case const& c : cases) {
    KXFloat a, h, s, l;
    KXUIColor(c.word).GetHSL(a, h, s, l);
    EXPECT_FLOAT_EQ(a, 1) << std::hex << c.word;
    EXPECT_FLOAT_EQ(h, c.hue) << std::hex << c.word;
    EXPECT_FLOAT_EQ(s, c.saturation) << std::hex << c.word;
    EXPECT_FLOAT_EQ(l, c.lightness) << std::hex << c.word;
    // Saturated colours come back from their HSL exactly.
    if (c.saturation == 1) {
      EXPECT_EQ(KXUIColor::FromHSL(a, h, s, l).value, c.word) << std::hex << c.word;
    }
  }
  EXPECT_EQ(KXUIColor::FromHSL(1, 360, 1, 0.5f), KXUIColor(0xFFFF0000));
  EXPECT_EQ(KXUIColor::FromHSL(1, -60, 1, 0.5f), KXUIColor(0xFFFF00FF));
  EXPECT_EQ(KXUIColor::FromHSL(1, 840, 1, 0.5f), KXUIColor(0xFF00FF00));  // wrapped twice
  // A hue that is not a number or infinite is no hue, never an endless wrap.
  EXPECT_EQ(KXUIColor::FromHSL(1, 1.0f / 0.0f, 1, 0.5f), KXUIColor(0xFFFF0000));
  EXPECT_EQ(KXUIColor::FromHSL(1, 0.0f / 0.0f, 1, 0.5f), KXUIColor(0xFFFF0000));
  for (KXFloat hue : {0.0f, 77.0f, 200.0f, 359.0f})
    EXPECT_EQ(KXUIColor::FromHSL(0.5f, hue, 0, 0.5f), KXUIColor(0x7F7F7F7F)) << hue;  // a grey of the lightness
}

TEST(KXUIColorTest, CMYKSamples) {
  EXPECT_EQ(KXUIColor::FromCMYK(0), KXUIColor::White);
  EXPECT_EQ(KXUIColor::FromCMYK(0xFF000000), KXUIColor::Black);
  EXPECT_EQ(KXUIColor::FromCMYK(0xFF123456), KXUIColor::Black);
  // Cyan gives red, magenta green, yellow blue: bytes 0..2 from the lowest.
  EXPECT_EQ(KXUIColor::FromCMYK(0x00000080), KXUIColor(0xFF7FFFFF));
  EXPECT_EQ(KXUIColor::FromCMYK(0x00FF0000), KXUIColor(0xFFFFFF00));
  EXPECT_EQ(KXUIColor::FromCMYK(0x80008000), KXUIColor(0xFF7F3F7F));  // half black, half magenta
}

TEST(KXUIColorTest, FloatColours) {
  EXPECT_EQ(KXUIFColor(2.0f, 0.5f, 0.0f).ToColor(), KXUIColor(0xFFFF7F00));
  EXPECT_EQ(KXUIFColor(-1.0f, 0.0f / 0.0f, 1.0f).ToColor(), KXUIColor(0xFF0000FF));  // damaged values give 0
  KXUIFColor white = KXUIFColor::FromColor(KXUIColor::White);
  EXPECT_EQ(white.r, 1.0f);
  EXPECT_EQ(white.g, 1.0f);
  EXPECT_EQ(white.b, 1.0f);
}

}  // namespace
