// The PDF painter's content operators: the golden forms of paths, colours,
// clips and text, against a page 100 units high at 72 dots per inch (one
// painter unit per point).

#include <gtest/gtest.h>

#include <string>

#include "KXStreamBufferMemory.h"
#include "KXTestKit.h"
#include "KXTestText.h"
#include "KXUIFontMetrics.h"
#include "KXUIPainterPDF.h"

namespace {

std::string Bytes(KXStreamBufferMemory& m) {
  return std::string(reinterpret_cast<char const*>(m.GetBuffer()), static_cast<size_t>(m.GetSize64()));
}

// A painter whose page is 200 × 100 units at 72 dots per inch.
struct Page {
  KXStreamBufferMemory buffer;
  KXUIPainterPDF painter{buffer, 72, KXVector2(200 * 25.4f / 72, 100 * 25.4f / 72)};
  std::string Take() {
    std::string s = Bytes(buffer);
    buffer.Reset();
    return s;
  }
};

}  // namespace

TEST(KXUIPainterPDFTest, PathsAndColoursInPageCoordinates) {
  // Numbers are written alike under a locale with a decimal comma.
  KXTest::ScopedLocale french("fr_FR.UTF-8");
  KX_REQUIRE_LOCALE(french);
  Page page;
  page.painter.SetColor(KXUIColor(0xFFFF0000u));
  EXPECT_EQ(page.Take(), "1.000000 0 0 rg\r\n1.000000 0 0 RG\r\n");
  page.painter.FillRect(KXRect(10, 20, 30, 40));
  EXPECT_EQ(page.Take(),
            "10.000000 80.000000 m\r\n30.000000 80.000000 l\r\n30.000000 60.000000 l\r\n10.000000 60.000000 l\r\n"
            "h\r\nf\r\n");
  page.painter.DrawRect(KXRect(0, 0, 1, 1));
  EXPECT_EQ(page.Take(), "0 100.000000 m\r\n1.000000 100.000000 l\r\n1.000000 99.000000 l\r\n0 99.000000 l\r\nh\r\nS\r\n");

  // Line widths are points, whatever the matrix.
  ASSERT_EQ(page.painter.PushTransform(KXVector2(5, 5)), 0);
  page.painter.DrawLine(KXPoint2(0, 0), KXPoint2(10, 0), 2);
  EXPECT_EQ(page.Take(), "2.000000 w\r\n5.000000 95.000000 m\r\n15.000000 95.000000 l\r\nS\r\n");
  KXPoint2 const points[] = {{0, 0}, {10, 0}, {10, 10}};
  page.painter.DrawPolyline(points, 3, 0.5f);
  EXPECT_EQ(page.Take(),
            "0.500000 w\r\n1 j\r\n5.000000 95.000000 m\r\n15.000000 95.000000 l\r\n15.000000 85.000000 l\r\nS\r\n");
  page.painter.FillPolyline(points, 3);
  EXPECT_EQ(page.Take(), "5.000000 95.000000 m\r\n15.000000 95.000000 l\r\n15.000000 85.000000 l\r\nf*\r\n");
  ASSERT_EQ(page.painter.Pop(), 0);

  // At 144 dots per inch a painter unit is half a point.
  KXStreamBufferMemory buffer;
  KXUIPainterPDF fine(buffer, 144, KXVector2(200 * 25.4f / 72, 100 * 25.4f / 72));
  fine.FillRect(KXRect(10, 20, 30, 40));
  EXPECT_EQ(Bytes(buffer).substr(0, 22), "5.000000 90.000000 m\r\n");
}

// Clips are saved graphics states: a new clip closes the open one first, and
// after each "Q" the painter's colour, line width and join are written again.
TEST(KXUIPainterPDFTest, ClipsOpenAndCloseSavedStates) {
  Page page;
  page.painter.DrawPolyline(nullptr, 0, 3);
  page.painter.SetColor(KXUIColor(0xFF0000FFu));
  page.Take();
  ASSERT_EQ(page.painter.PushClipping(KXRect(10, 10, 50, 30)), 0);
  EXPECT_EQ(page.Take(), "q\r\n10.000000 70.000000 40.000000 20.000000 re W n\r\n");
  page.painter.SetColor(KXUIColor(0xFF00FF00u));
  ASSERT_EQ(page.painter.PushClipping(KXRect(0, 0, 20, 20)), 0);  // within: (10, 10, 20, 20)
  std::string const green = "0 1.000000 0 rg\r\n0 1.000000 0 RG\r\n";
  std::string const restore = "Q\r\n" + green + "3.000000 w\r\n1 j\r\n";
  EXPECT_EQ(page.Take(), green + restore + "q\r\n10.000000 80.000000 10.000000 10.000000 re W n\r\n");
  ASSERT_EQ(page.painter.PushClipping(KXRect(100, 100, 120, 120)), 0);  // outside: empty
  EXPECT_EQ(page.Take(), restore + "q\r\n0 0 0 0 re W n\r\n");
  ASSERT_EQ(page.painter.Pop(), 0);
  ASSERT_EQ(page.painter.Pop(), 0);
  ASSERT_EQ(page.painter.Pop(), 0);
  EXPECT_EQ(page.Take(), restore + "q\r\n10.000000 80.000000 10.000000 10.000000 re W n\r\n" + restore +
                             "q\r\n10.000000 70.000000 40.000000 20.000000 re W n\r\n" + restore);
  page.painter.CloseClipping();  // nothing open: nothing written
  EXPECT_EQ(page.Take(), "");
}

TEST(KXUIPainterPDFTest, TextIsSetInStandardFontsWithKerningAndLineFeeds) {
  Page page;
  page.painter.SetFont(KXUIFont(KXString(u"Arial"), 10, 0));
  page.painter.SetFont(KXUIFont(KXString(u"Times-Roman"), 10, KXUIFont::kBold));
  page.painter.SetFont(KXUIFont(KXString(u"Tahoma"), 10, KXUIFont::kUnderlined));
  auto const& fonts = page.painter.GetFonts();
  ASSERT_EQ(fonts.GetCount(), 2);
  EXPECT_EQ(fonts.KeyAt(0), KXString(u"Helvetica"));
  EXPECT_EQ(fonts.ValueAt(0), KXString(u"F0"));
  EXPECT_EQ(fonts.KeyAt(1), KXString(u"Times-Bold"));
  EXPECT_EQ(fonts.ValueAt(1), KXString(u"F1"));

  R<KXUIFontMetrics> helvetica = KXUIFontMetrics::GetFontMetrics(KXUIFont(KXString(u"Helvetica"), 10, 0));
  ASSERT_NE(helvetica, nullptr);
  ASSERT_EQ(helvetica->GetKerning(u'A', u'V'), -71);
  page.Take();
  // Left and top: the box's corner is the rectangle's, and the first baseline
  // lies one size (and the descender) below it. The pair AV is kerned by 71
  // thousandths (70 where the float sum falls short); a line feed moves one
  // size down; a character that Windows-1252 lacks is a question mark.
  page.painter.DrawText(KXString(u"AV\nA\u00e9\u4e00"), KXRect(20, 10, 190, 90), 5, 1);
  std::string text = page.Take();
  std::string const start = "BT\r\n/F0 10.000000 Tf\r\n20.000000 " +
                            std::to_string(80 - 10 * helvetica->descender).substr(0, 9) + " Td\r\n[<41>  7";
  EXPECT_EQ(text.substr(0, start.size()), start);
  std::string const end = "<56> ] TJ\r\n0 -10.000000 Td\r\n[<41> <E9> <3F> ] TJ\r\nET\r\n";
  ASSERT_GE(text.size(), end.size());
  EXPECT_EQ(text.substr(text.size() - end.size()), end);
  EXPECT_EQ(text.size(), start.size() + 1 + end.size()) << text;

  std::u16string longText(1025, u'x');
  page.painter.DrawText(KXString(longText.c_str()), KXRect(0, 0, 10, 10), 5, 0);
  EXPECT_EQ(page.Take(), "");
  longText.pop_back();
  page.painter.DrawText(KXString(longText.c_str()), KXRect(0, 0, 10, 10), 5, 0);
  EXPECT_NE(page.Take(), "");

  // Text drawn before any font was set still names a font of the page.
  Page fresh;
  fresh.painter.DrawText(KXString(u"x"), KXRect(0, 0, 10, 10), 5, 0);
  EXPECT_EQ(fresh.Take().substr(0, 16), "BT\r\n/F0 0 Tf\r\n0 ");
  EXPECT_EQ(fresh.painter.GetFonts().KeyAt(0), KXString(u"Helvetica"));

  KXVector2 size(123, 456);
  page.painter.GetTextSize(KXUIFont(KXString(u"Helvetica"), 10, 0), KXString(u"AV\nA"), size);
  EXPECT_EQ(size, helvetica->GetTextSize(10, KXString(u"AV\nA")));
}
