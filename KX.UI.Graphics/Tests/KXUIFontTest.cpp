// Fonts: the text form, the choice of the standard PDF font, and the AFM
// metrics, checked against the fonts-urw-base35 files read by an outside
// parser.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "KXStreamAccess.h"
#include "KXStreamAccessListener.h"
#include "KXStreamBufferConst.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXTestText.h"
#include "KXUIFont.h"
#include "KXUIFontMetrics.h"

using KXTest::FromUtf8;

namespace {

KXUIFont Font(char const* family, KXFloat size, unsigned flags) { return KXUIFont(FromUtf8(family), size, flags); }

// Reads text as an AFM file into fresh metrics.
int LoadAFMText(std::string const& text, KXUIFontMetrics& metrics) {
  KXStreamBufferConst stream(text.data(), static_cast<unsigned>(text.size()));
  return metrics.LoadAFM(stream);
}

int LoadGlyphListText(std::string const& text) {
  KXStreamBufferConst stream(text.data(), static_cast<unsigned>(text.size()));
  return KXUIFontMetrics::LoadGlyphList(stream);
}

// Puts the built-in glyph list and metrics back after a test that replaced them.
struct FreshTables {
  FreshTables() { KXUIFontMetrics::_ResetTables(); }
  ~FreshTables() { KXUIFontMetrics::_ResetTables(); }
};

}  // namespace

TEST(KXUIFontTest, FromStringReadsFamilySizeAndStyleWords) {
  struct Case {
    char const* text;
    int result;
    char const* family;
    KXFloat size;
    unsigned flags;
  } const cases[] = {
      {"Arial,12,bold italic", 0, "Arial", 12, 3},
      {"Tahoma,9.5,underlined Normal", 0, "Tahoma", 9.5f, 4},
      {"Arial,12", 0, "Arial", 12, 6},                  // flags kept
      {"Courier", 0, "Courier", 30, 6},                 // size and flags kept
      {"Arial,12,Bold", 1, "Old", 30, 0},               // words are case-sensitive
      {"Arial,12,bold  italic", 1, "Old", 30, 1},       // the empty word fails after bold
      {"a,b,c,d", 1, "Old", 30, 6},                     // four parts: nothing changes
  };
  for (Case const& c : cases) {
    KXUIFont font = Font("Old", 30, 6);
    KXError::GetLastError().Clear();
    EXPECT_EQ(font.FromString(FromUtf8(c.text)), c.result) << c.text;
    if (c.result) {
      EXPECT_TRUE(KXTest::HasErrorKey("FromString.InvalidFormat")) << c.text;
    }
    EXPECT_EQ(font, Font(c.family, c.size, c.flags)) << c.text;
  }
}

TEST(KXUIFontTest, StandardFontNamesFollowFamilyBoldAndItalic) {
  struct Case {
    char const* family;
    unsigned flags;
    char const* name;
  } const cases[] = {
      {"Times-Roman", 3, "Times-BoldItalic"}, {"Times-Roman", 1, "Times-Bold"},
      {"Times-Roman", 2, "Times-Italic"},     {"Arial", 3, "Helvetica-BoldOblique"},
      {"Tahoma", 0, "Helvetica"},             {"Helvetica", 2, "Helvetica-Oblique"},
      {"Courier", 4, "Courier"},              {"Courier", 1, "Courier-Bold"},
      {"Courier", 2, "Courier-Oblique"},      {"Courier", 7, "Courier-BoldOblique"},
  };
  for (Case const& c : cases)
    EXPECT_EQ(KXUIFontMetrics::GetStandardFontName(Font(c.family, 12, c.flags)), FromUtf8(c.name)) << c.family;
}

TEST(KXUIFontMetricsTest, ReadsWidthsKerningAndVerticalMetrics) {
  FreshTables fresh;
  ASSERT_EQ(LoadGlyphListText("# comment;0041\nspace;0020\nA;0041 0042\ny;0079\nbig;1F600\nnocode\n"), 0);
  KXUIFontMetrics m;
  std::string afm =
      "StartFontMetrics 3.0\r\n"
      "Ascender 718\r\nDescender -207\r\n"
      "C 32 ; WX 278 ; N space ; B 0 0 0 0 ;\r\n"
      "C 65 ; WX 667 ; N A ;\r\n"
      "C 121 ; N y ; WX 500 ;\r\n"
      "C 1 ; WX 900 ; N big ;\r\n"          // not in the list: no width anywhere
      "C 2 ; WX\r\n"                        // malformed lines are skipped
      "KPX A y -40\r\n"
      "KPX unknown A 15.5\r\n"              // an unknown name counts as code 0
      "KPX A y\r\n";
  ASSERT_EQ(LoadAFMText(afm, m), 0);
  EXPECT_FLOAT_EQ(m.ascender, 0.718f);
  EXPECT_FLOAT_EQ(m.descender, -0.207f);
  EXPECT_FLOAT_EQ(m.GetCharWidth(10, u' '), 2.78f);
  EXPECT_FLOAT_EQ(m.GetCharWidth(1000, u'A'), 667);
  EXPECT_FLOAT_EQ(m.GetCharWidth(1000, u'y'), 500);
  EXPECT_FLOAT_EQ(m.GetCharWidth(1000, 0xF600), 0);
  EXPECT_FLOAT_EQ(m.GetKerning(u'A', u'y'), -40);
  EXPECT_FLOAT_EQ(m.GetKerning(0, u'A'), 15.5f);

  // "Ay", line feed, "A": the widest line is 667 + 500 − 40, and the line
  // feed before the last A kerns with it as code 10.
  KXVector2 size = m.GetTextSize(10, KXString(u"Ay\nA"));
  EXPECT_FLOAT_EQ(size.x, 11.27f);
  EXPECT_FLOAT_EQ(size.y, 20);
  EXPECT_EQ(m.GetTextSize(10, KXString()), KXVector2(0, 0));
  KXPoint2 positions[4];
  m.LayoutGlyphs(10, KXString(u"Ay\nA"), KXRect(5, 7, 100, 100), 0, positions);
  EXPECT_EQ(positions[0], KXPoint2(5, 7));
  EXPECT_FLOAT_EQ(positions[1].x, 5 + 6.67f - 0.4f);
  EXPECT_EQ(positions[2], KXPoint2(5, 17));
  EXPECT_EQ(positions[3], KXPoint2(5, 17));
}

TEST(KXUIFontMetricsTest, LinesOfMoreThan1024TokensAreCutNotOverrun) {
  FreshTables fresh;
  ASSERT_EQ(LoadGlyphListText("A;0041\n"), 0);
  std::string line = "C 65 ; N A";
  for (int i = 0; i < 1100; ++i) line += " ;";
  KXUIFontMetrics m;
  ASSERT_EQ(LoadAFMText(line + " WX 500\nC 65 ; WX 300 ; N A\n", m), 0);
  EXPECT_FLOAT_EQ(m.GetCharWidth(1000, u'A'), 300);
  ASSERT_EQ(LoadAFMText(line + " WX 500\n", m), 0);
  EXPECT_FLOAT_EQ(m.GetCharWidth(1000, u'A'), 0);  // the WX past token 1,024 is not read
}

// The built-in Helvetica against NimbusSans-Regular.afm of fonts-urw-base35
// read by an outside parser: widths by glyph-list code plus kerning pairs,
// over two lines.
TEST(KXUIFontMetricsTest, BuiltInHelveticaMatchesTheDebianMetrics) {
  char const* oracle = R"(
import sys
from fontTools import agl
codes = {}
for line in agl._aglText.splitlines():
    if line.startswith('#') or ';' not in line: continue
    name, rest = line.split(';', 1)
    code = int(rest.split()[0], 16)
    if code <= 0xFFFF: codes[name] = code
widths, kern = {}, {}
for line in open('/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.afm', encoding='latin-1'):
    t = line.split()
    if len(t) >= 2 and t[0] == 'C':
        f = dict(zip(t[1::1], t[2::1]))
        if f.get('N') in codes: widths[codes[f['N']]] = int(f.get('WX', 0))
    elif len(t) == 4 and t[0] == 'KPX':
        kern[(codes.get(t[1], 0), codes.get(t[2], 0))] = float(t[3])
text, size = sys.argv[1], float(sys.argv[2])
best = line = 0
prev = None
for c in map(ord, text):
    if c == 10:
        best, line = max(best, line), 0
    else:
        line += widths.get(c, 0) + (kern.get((prev, c), 0) if prev is not None else 0)
    prev = c
print('%.6f %.6f' % (max(best, line) * size / 1000, size * (text.count('\n') + 1)))
)";
  std::string text = "AVATAR Waves, yo\nTo Type: \xc3\xa9t\xc3\xa9 \xe2\x82\xac" "10";
  KXTest::RunResult r = KXTest::Run({"/usr/bin/python3", "-c", oracle, text, "12.5"});
  ASSERT_EQ(r.status, 0) << r.err << "(the outside parser needs the Debian package python3-fonttools)";
  double width = 0, height = 0;
  ASSERT_EQ(std::sscanf(r.out.c_str(), "%lf %lf", &width, &height), 2) << r.out;

  R<KXUIFontMetrics> helvetica = KXUIFontMetrics::GetFontMetrics(Font("Arial", 30, 4));
  ASSERT_NE(helvetica, nullptr);
  KXVector2 size = helvetica->GetTextSize(12.5f, FromUtf8(text));
  EXPECT_NEAR(size.x, width, 1e-3);
  EXPECT_FLOAT_EQ(size.y, static_cast<float>(height));
  EXPECT_EQ(KXUIFontMetrics::GetFontMetrics(Font("Helvetica", 8, 0)), helvetica);  // read once

  // kxprobe afm-size answers the same, "\n" standing for the line feed.
  std::string escaped = text;
  escaped.replace(escaped.find('\n'), 1, "\\n");
  KXTest::RunResult probe = KXTest::Probe({"afm-size", "Arial,12.5,bold", escaped});
  ASSERT_EQ(probe.status, 0) << probe.err;
  KXVector2 bold = KXUIFontMetrics::GetFontMetrics(Font("Arial", 12.5f, 1))->GetTextSize(12.5f, FromUtf8(text));
  double probeWidth = 0, probeHeight = 0;
  ASSERT_EQ(std::sscanf(probe.out.c_str(), "%lf %lf", &probeWidth, &probeHeight), 2) << probe.out;
  EXPECT_EQ(static_cast<float>(probeWidth), bold.x);
  EXPECT_EQ(probeHeight, 25);
  EXPECT_GT(bold.x, size.x);
}

namespace {
struct OpenCounter : KXStreamAccessListener {
  int opened = 0;
  int errors = 0;
  int OnGetStream(KXString const&, R<KXStream> const&) override { return ++opened, 0; }
  int OnError(KXError const&) override { return ++errors, 0; }
};
}  // namespace

TEST(KXUIFontMetricsTest, AFontThatFailedToLoadStaysNullWithoutNewAttempts) {
  FreshTables fresh;
  // Without the redirection to the built-in fonts the repository's address
  // cannot be opened here.
  KXStreamAccessBuildIndex();
  KXStreamAccessFilters.RemoveAll();
  KXStreamAccessFiltersIndex.Create(KXTList<KXString>());
  OpenCounter counter;
  (void)KXStreamAccess::AddListener(R<KXStreamAccessListener>(&counter));
  EXPECT_EQ(KXUIFontMetrics::GetFontMetrics(Font("Courier", 10, 0)), nullptr);
  int attempts = counter.opened + counter.errors;
  EXPECT_GE(attempts, 1);
  EXPECT_EQ(KXUIFontMetrics::GetFontMetrics(Font("Courier", 12, 4)), nullptr);
  EXPECT_EQ(counter.opened + counter.errors, attempts);
  (void)KXStreamAccess::RemoveListener(R<KXStreamAccessListener>(&counter));
  KXStreamAccessCleanIndex();
}
