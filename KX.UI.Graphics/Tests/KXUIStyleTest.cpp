// Style sheets (lookup along the element path, then the parent sheet, cached
// answers, typed getters, reading XML) and the theme's inline style texts.

#include <gtest/gtest.h>

#include <string>

#include "KXStreamBufferConst.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXUIGraphicsTestFiles.h"
#include "KXTestText.h"
#include "KXUIImage.h"
#include "KXUIStyle.h"
#include "KXUITheme.h"

using KXTest::FromUtf8;

namespace {

KXString S(char const* text) { return FromUtf8(text); }

int Read(KXUIStyle& style, std::string const& xml) {
  KXStreamBufferConst stream(xml.data(), static_cast<unsigned>(xml.size()));
  return style.Unstream(stream);
}

}  // namespace

TEST(KXUIStyleTest, LookupsWalkUpThePathThenTheParentAndAreKept) {
  KXUIStyle own, parent;
  own.SetStyleAttribute(S("Button"), S("font-size"), S("14"));
  parent.SetStyleAttribute(S("Button-Label"), S("color"), S("ff00ff00"));

  EXPECT_EQ(own.GetStyleAttribute(S("Button-Label"), S("font-size"), parent), S("14"));
  EXPECT_EQ(own.GetStyleAttribute(S("Button-Label"), S("color"), parent), S("ff00ff00"));
  // The default sheet answers what neither sheet defines.
  EXPECT_EQ(own.GetStyleAttribute(S("Button-Label"), S("text-color"), parent), S("ffffffff"));
  EXPECT_EQ(own.GetStyleAttribute(S("Nothing-Here"), S("color"), parent), KXString());

  // Answers are kept, empty ones too: a later change of an ancestor or of
  // the parent is not seen; setting the very key replaces the answer.
  own.SetStyleAttribute(S("Button"), S("font-size"), S("20"));
  parent.SetStyleAttribute(S("Button-Label"), S("color"), S("ffff0000"));
  own.SetStyleAttribute(S("Nothing"), S("color"), S("ff0000ff"));
  EXPECT_EQ(own.GetStyleAttribute(S("Button-Label"), S("font-size"), parent), S("14"));
  EXPECT_EQ(own.GetStyleAttribute(S("Button-Label"), S("color"), parent), S("ff00ff00"));
  EXPECT_EQ(own.GetStyleAttribute(S("Nothing-Here"), S("color"), parent), KXString());
  own.SetStyleAttribute(S("Button-Label"), S("font-size"), S("9"));
  EXPECT_EQ(own.GetStyleAttribute(S("Button-Label"), S("font-size"), parent), S("9"));

  // A sheet that is its own parent asks nobody else.
  KXUIStyle alone;
  EXPECT_EQ(alone.GetStyleAttribute(S("Button"), S("color"), alone), KXString());
}

TEST(KXUIStyleTest, ReadsElementPathsFromXmlAndKeepsWhatPrecedesAFault) {
  KXUIStyle style;
  ASSERT_EQ(Read(style,
                 "<Style size='3'><Button color='ff000001'><Label color='ff000002'/></Button>"
                 "<Button color='ff000003'/></Style>"),
            0);
  EXPECT_EQ(style.GetStyleAttribute(S("Button"), S("color"), style), S("ff000003"));  // the later one
  EXPECT_EQ(style.GetStyleAttribute(S("Button-Label"), S("color"), style), S("ff000002"));

  KXUIStyle broken;
  KXError::GetLastError().Clear();
  EXPECT_EQ(Read(broken, "<Style><Panel color='ff0000aa'/><Panel color='ff0000bb'"), 1);
  EXPECT_TRUE(KXTest::HasErrorKey("ParseSAX.Malformed"));
  EXPECT_EQ(broken.GetStyleAttribute(S("Panel"), S("color"), broken), S("ff0000aa"));

  KXUIStyle missing;
  EXPECT_EQ(missing.Unstream(S("#Style/Missing.xml")), 1);
}

TEST(KXUIStyleTest, TypedGettersAndTheirDefaults) {
  KXUIStyle empty;
  EXPECT_EQ(empty.GetStyleFont(S("X"), S("font"), empty), KXUIFont(S("Arial"), 10, 0));
  EXPECT_EQ(empty.GetStyleMargins(S("X"), S("margin"), empty), KXRect(1, 1, -1, -1));
  EXPECT_EQ(empty.GetStyleColor(S("X"), S("color"), empty), KXUIColor());
  EXPECT_EQ(empty.GetStyleImage(S("X"), S("image"), empty), nullptr);

  KXUIStyle style;
  ASSERT_EQ(Read(style,
                 "<S><T font-family='Tahoma' font-size='13.5' font-weight='bold' font-underlined='true'"
                 " margin='1;2;3;4' short='1;2;3' color='ff102030' bad='red' image='/nonexistent.png'/></S>"),
            0);
  EXPECT_EQ(style.GetStyleFont(S("T"), S("font"), style), KXUIFont(S("Tahoma"), 13.5f, 5));
  EXPECT_EQ(style.GetStyleMargins(S("T"), S("margin"), style), KXRect(1, 2, 3, 4));
  EXPECT_EQ(style.GetStyleMargins(S("T"), S("short"), style), KXRect(1, 1, -1, -1));
  EXPECT_EQ(style.GetStyleColor(S("T"), S("color"), style), KXUIColor(0xFF102030u));
  KXError::GetLastError().Clear();
  EXPECT_EQ(style.GetStyleColor(S("T"), S("bad"), style), KXUIColor());
  EXPECT_EQ(KXError::GetLastError().GetCount(), 0);  // lookups never fail
  EXPECT_EQ(style.GetStyleImageURL(S("T"), S("image"), style), S("/nonexistent.png"));
  EXPECT_EQ(style.GetStyleImage(S("T"), S("image"), style), nullptr);

  // An image value is the image cache's picture of that address.
  KXTest::TempDir dir;
  KXTest::WritePng(dir.File("face.png"), 3, 2, KXUIColor(0xFF00FF00u));
  style.SetStyleAttribute(S("T"), S("face"), FromUtf8(dir.File("face.png")));
  R<KXUIImage> face = style.GetStyleImage(S("T"), S("face"), style);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->GetSize(), KXVector2(3, 2));
  EXPECT_EQ(style.GetStyleImage(S("T"), S("face"), style), face);  // shared
}

TEST(KXUIStyleTest, TheDefaultSheetHoldsTheThemeValues) {
  KXUIStyle& d = KXUIStyle::GetDefault();
  EXPECT_EQ(&KXUIStyle::GetDefault(), &d);
  EXPECT_EQ(d.GetStyleColor(S("Control"), S("color"), d), KXUITheme::ColorControl);
  EXPECT_EQ(d.GetStyleColor(S("Button-Label"), S("text-color"), d), KXUITheme::ColorButtonText);
  EXPECT_EQ(d.GetStyleFont(S("Heading"), S("font"), d), KXUITheme::FontHeading);
}

TEST(KXUIThemeTest, ParseStyleReadsPairsIntoColourFontAndProperties) {
  struct Case {
    char const* text;
    int result;
    KXUInteger color;
    KXFloat size;
    unsigned flags;
    int properties;
  } const cases[] = {
      {"color: ff000000; font-size: 12; font-weight: bold", 0, 0xFF000000u, 12, 5, 3},
      {" font-weight : light ;underlined:false; padding: 3", 0, 0x11223344u, 30, 0, 3},
      {"color: red; font-size: 12", 1, 0, 30, 5, 1},  // stops at the bad colour
      {"no pair here;;", 0, 0x11223344u, 30, 5, 0},
  };
  for (Case const& c : cases) {
    KXUIColor color(0x11223344u);
    KXUIFont font(S("Old"), 30, 5);
    KXTDictionary<KXString, KXString> properties;
    KXError::GetLastError().Clear();
    EXPECT_EQ(KXUITheme::ParseStyle(S(c.text), color, font, properties), c.result) << c.text;
    if (c.result) {
      EXPECT_TRUE(KXTest::HasErrorKey("ParseHex.BadFormat"));
    }
    EXPECT_EQ(color, KXUIColor(c.color)) << c.text;
    EXPECT_EQ(font.size, c.size) << c.text;
    EXPECT_EQ(font.flags, c.flags) << c.text;
    EXPECT_EQ(properties.GetCount(), c.properties) << c.text;
  }
  KXUIColor color;
  KXUIFont font;
  KXTDictionary<KXString, KXString> properties;
  ASSERT_EQ(KXUITheme::ParseStyle(S("font-family: Times-Roman ; x-y: a:b"), color, font, properties), 0);
  EXPECT_EQ(font.family, S("Times-Roman"));
  EXPECT_EQ(properties.Get(S("x-y")), S("a:b"));
}
