// The DXF reader and its painting: units, entities, blocks, layouts and
// viewports, 3D faces, code pages, truncated files, colour indices outside
// the palette; then what Draw paints of small drawings.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "KXDXFParser.h"
#include "KXStreamBufferConst.h"
#include "KXTestText.h"
#include "KXUIPainterNull.h"

namespace {

/// A drawing from pairs of group code and value.
std::string Dxf(std::vector<std::pair<int, std::string>> const& pairs) {
  std::string text;
  for (auto const& [code, value] : pairs) text += std::to_string(code) + "\n" + value + "\n";
  return text;
}

/// Reads the text into the document; the reader's result.
int Read(std::string const& text, KXDXFParser::Document& document) {
  KXStreamBufferConst in(text.data(), static_cast<unsigned>(text.size()));
  KXDXFParser parser;
  return parser.Unstream(in, document);
}

KXDXFParser::Layer const& LayerOf(KXDXFParser::Document const& d, char const* name) {
  int found;
  KXDXFParser::Layer const* layer = d.layers.Get(KXTest::FromUtf8(name), found);
  EXPECT_TRUE(found) << name;
  static KXDXFParser::Layer const empty;
  return found ? *layer : empty;
}

std::string const kUnitsInches = Dxf({{9, "$INSUNITS"}, {70, "1"}});
std::string const kUnitsMillimetres = Dxf({{9, "$INSUNITS"}, {70, "4"}});

TEST(KXDXFParserTest, UnitsScaleLengthsAndAnglesTurnToRadians) {
  struct Case {
    char const* name;
    std::string header;
    double length;  // of a LINE from 0 to 1 and the radius of a CIRCLE of 5
    double radius;
  } const cases[] = {
      {"metres by default", "", 1000, 5000},
      {"millimetres", kUnitsMillimetres, 1, 5},
      {"inches", kUnitsInches, 25.4, 127},
      {"code out of the table keeps metres", Dxf({{9, "$INSUNITS"}, {70, "21"}}), 1000, 5000},
      {"a code other than 70 reads no unit", Dxf({{9, "$INSUNITS"}, {71, "4"}}), 1000, 5000},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    KXDXFParser::Document d;
    ASSERT_EQ(Read(c.header + Dxf({{0, "LINE"}, {8, "L"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}, {0, "CIRCLE"},
                                   {8, "L"}, {40, "5"}, {0, "EOF"}}),
                   d),
              0);
    KXDXFParser::Layer const& layer = LayerOf(d, "L");
    ASSERT_EQ(layer.lines.count, 1);
    EXPECT_DOUBLE_EQ(layer.lines[0].end.x, c.length);
    ASSERT_EQ(layer.arcs.count, 1);
    EXPECT_DOUBLE_EQ(layer.arcs[0].radius, c.radius);
    EXPECT_EQ(layer.arcs[0].startAngle, 0);
    EXPECT_EQ(layer.arcs[0].endAngle, 6.2831854820251465);
  }
  KXDXFParser::Document d;
  ASSERT_EQ(Read(kUnitsMillimetres + Dxf({{0, "ARC"}, {40, "2"}, {50, "350"}, {51, "10"}, {0, "EOF"}}), d), 0);
  KXDXFParser::Arc const& arc = LayerOf(d, "").arcs[0];
  EXPECT_EQ(arc.startAngle, 6.1086523819801535);
  EXPECT_EQ(arc.endAngle, 0.17453292519943295);
}

TEST(KXDXFParserTest, PolylinesHatchesBlocksAndInsertsLandWhereTheyBelong) {
  KXDXFParser::Document d;
  std::string const text =
      kUnitsMillimetres +
      Dxf({{0, "LWPOLYLINE"}, {8, "P"}, {90, "3"}, {70, "1"}, {62, "3"}, {10, "0"}, {20, "0"}, {10, "4"}, {20, "0"},
           {10, "4"}, {20, "3"},
           {0, "LWPOLYLINE"}, {8, "P"}, {20, "9"}, {70, "129"}, {10, "1"}, {20, "2"},
           {0, "HATCH"}, {8, "H"}, {10, "50"}, {20, "50"}, {91, "1"}, {93, "4"}, {10, "0"}, {20, "0"}, {10, "1"},
           {20, "0"}, {10, "1"}, {20, "1"}, {10, "0"}, {20, "1"}, {10, "7"}, {20, "7"},
           {0, "BLOCK"}, {2, "door"}, {8, "B"}, {10, "5"}, {20, "6"}, {30, "7"},
           {0, "LINE"}, {8, "X"}, {10, "0"}, {11, "10"},
           {0, "TEXT"}, {8, "X"}, {1, "inside"},
           {0, "LWPOLYLINE"}, {8, "X"}, {10, "1"}, {20, "1"},
           {0, "ENDBLK"},
           {0, "LINE"}, {8, "X"}, {10, "2"}, {11, "3"},
           {0, "INSERT"}, {8, "I"}, {2, "door"}, {10, "1000"}, {20, "0"}, {41, "2"}, {50, "90"},
           {0, "EOF"}});
  ASSERT_EQ(Read(text, d), 0);

  KXDXFParser::Layer const& p = LayerOf(d, "P");
  ASSERT_EQ(p.polylines.count, 2);
  EXPECT_EQ(p.polylines[0].closed, 1);
  EXPECT_EQ(p.polylines[0].color, 3);
  ASSERT_EQ(p.polylines[0].points.count, 3);
  EXPECT_EQ(p.polylines[0].points[2], KXDPoint3(4, 3, 0));
  EXPECT_EQ(p.polylines[1].closed, 0);  // flags 129 leave it open
  ASSERT_EQ(p.polylines[1].points.count, 1);  // a 20 before any 10 is dropped
  EXPECT_EQ(p.polylines[1].points[0], KXDPoint3(1, 2, 0));

  KXDXFParser::Layer const& h = LayerOf(d, "H");
  ASSERT_EQ(h.hatches.count, 1);
  ASSERT_EQ(h.hatches[0].loops.count, 1);
  EXPECT_EQ(h.hatches[0].loops[0].closed, 1);
  ASSERT_EQ(h.hatches[0].loops[0].points.count, 4);  // neither the elevation nor the seed point
  EXPECT_EQ(h.hatches[0].loops[0].points[2], KXDPoint3(1, 1, 0));

  int found;
  KXDXFParser::Block const* block = d.blocks.Get(KXString(u"door"), found);
  ASSERT_TRUE(found);
  EXPECT_EQ(block->layer, KXString(u"B"));
  EXPECT_EQ(block->basePoint, KXDPoint3(5, 6, 0));
  EXPECT_EQ(block->lines.count, 1);
  ASSERT_EQ(block->texts.count, 1);
  EXPECT_EQ(block->texts[0].text, KXString(u"inside"));
  KXDXFParser::Layer const& x = LayerOf(d, "X");
  EXPECT_EQ(x.polylines.count, 1);  // polylines never go to a block
  ASSERT_EQ(x.lines.count, 1);      // the line after ENDBLK
  EXPECT_EQ(x.lines[0].end.x, 3);
  EXPECT_EQ(x.texts.count, 0);

  KXDXFParser::Insert const& insert = LayerOf(d, "I").inserts[0];
  EXPECT_EQ(insert.blockName, KXString(u"door"));
  EXPECT_EQ(insert.scaleX, 2);
  EXPECT_EQ(insert.scaleY, 1);
  KXDPoint3 const moved = insert.Transform(KXDPoint3(10, 0, 0));
  EXPECT_NEAR(moved.x, 1000, 1e-9);
  EXPECT_NEAR(moved.y, 20, 1e-9);
  KXDPoint2 const viaTransform = insert.transform * KXDPoint2(10, 0);  // rotation and translation, no scale
  EXPECT_NEAR(viaTransform.x, 1000, 1e-9);
  EXPECT_NEAR(viaTransform.y, 10, 1e-9);
}

TEST(KXDXFParserTest, LayoutsCollectTheirViewportsAndOffViewportsAreDropped) {
  KXDXFParser::Document d;
  std::string const text = kUnitsMillimetres +
                           Dxf({{0, "BLOCK_RECORD"}, {5, "1F"}, {340, "2A"},
                                {0, "VIEWPORT"}, {5, "V1"}, {330, "1F"}, {10, "100"}, {20, "50"}, {40, "200"},
                                {41, "100"}, {12, "1000"}, {22, "0"}, {45, "500"},
                                {0, "VIEWPORT"}, {5, "V2"}, {330, "1F"}, {90, "131072"},
                                {0, "VIEWPORT"}, {5, "V3"}, {330, "unknown"},
                                {0, "LAYOUT"}, {5, "2A"}, {1, "Plan"}, {11, "420"}, {21, "297"},
                                {0, "EOF"}});
  ASSERT_EQ(Read(text, d), 0);
  EXPECT_EQ(d.viewports.GetCount(), 2);
  int found;
  KXDXFParser::Layout const* layout = d.layouts.Get(KXString(u"2A"), found);
  ASSERT_TRUE(found);
  EXPECT_EQ(layout->name, KXString(u"Plan"));
  EXPECT_EQ(layout->limitX, 420.0f);
  ASSERT_EQ(layout->viewports.count, 1);
  EXPECT_EQ(layout->viewports[0], KXString(u"V1"));
  KXDXFParser::Layout const* orphans = d.layouts.Get(KXString(), found);
  ASSERT_TRUE(found);
  ASSERT_EQ(orphans->viewports.count, 1);
  EXPECT_EQ(orphans->viewports[0], KXString(u"V3"));

  // Wider than high: the view height 500 grows to 1000; the view centre
  // maps to the origin and a point half that height away to 0.5.
  KXDXFParser::Viewport const* v = d.viewports.Get(KXString(u"V1"), found);
  ASSERT_TRUE(found);
  KXPoint2 const centre = v->transform * KXPoint2(1000, 0);
  KXPoint2 const edge = v->transform * KXPoint2(1500, 0);
  EXPECT_NEAR(centre.x, 0, 1e-6);
  EXPECT_NEAR(edge.x, 0.5, 1e-6);
  EXPECT_EQ(v->centerX, 100.0f);
}

TEST(KXDXFParserTest, FacesBecomeTwoTrianglesPerColourWithDefinedNormals) {
  KXDXFParser::Document d;
  std::string const text =
      kUnitsMillimetres +
      Dxf({{0, "3DFACE"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "0"}, {31, "0"}, {12, "1"}, {22, "1"},
           {32, "0"}, {13, "1"}, {23, "1"}, {33, "0"},
           {0, "3DFACE"}, {62, "1"}, {10, "0"}, {11, "0"}, {21, "1"}, {12, "0"}, {22, "1"}, {32, "1"}, {13, "0"},
           {23, "0"}, {33, "1"},
           {0, "EOF"}});
  ASSERT_EQ(Read(text, d), 0);
  ASSERT_EQ(d.faceModels.GetCount(), 2);
  int found;
  KX3DGeometryModel const& white = **d.faceModels.Get(7, found);  // no group 62: colour 7
  ASSERT_TRUE(found);
  EXPECT_EQ(white.triangleCount, 2);
  ASSERT_EQ(white.vertices.count, 6);
  // The three-cornered face's second triangle is degenerate and takes the
  // normal of the first.
  for (KXInteger i = 0; i < 6; ++i) EXPECT_EQ(white.vertices[i].normal, KXDVector3(0, 0, 1)) << i;
  KX3DGeometryModel const& red = **d.faceModels.Get(1, found);
  ASSERT_TRUE(found);
  EXPECT_EQ(red.triangleCount, 2);
  EXPECT_EQ(red.vertices[3].normal, KXDVector3(1, 0, 0));
}

TEST(KXDXFParserTest, TruncatedEntitiesFailAndTheirValuesAreDropped) {
  struct Case {
    char const* name;
    std::string text;
    int result;
    KXInteger lines;
  } const cases[] = {
      {"ends after the layer group", "0\nLINE\n8\n", 1, 0},
      {"ends on a group code", "0\nLINE\n8\nA\n10\n", 1, 0},
      {"ends after a complete entity", "0\nLINE\n8\nA\n0\n", 0, 1},
      {"ends without a final break", "0\nLINE\n8\nA\n0", 0, 1},
      {"an earlier entity stays", "0\nLINE\n8\nA\n0\nLINE\n8\n", 1, 1},
      {"an empty file", "", 0, 0},
      {"text that is no DXF", "hello\n\x01\xff\n", 0, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    KXDXFParser::Document d;
    EXPECT_EQ(Read(c.text, d), c.result);
    int found;
    KXDXFParser::Layer const* layer = d.layers.Get(KXString(u"A"), found);
    EXPECT_EQ(found ? layer->lines.count : 0, c.lines);
  }
}

TEST(KXDXFParserTest, TextsAreDecodedInTheDrawingsCodePage) {
  struct Case {
    char const* name;
    std::string header;
    std::string bytes;
    char const* utf8;
  } const cases[] = {
      {"Windows-1252 by default", "", "caf\xe9", "café"},
      {"ANSI_1252", Dxf({{9, "$DWGCODEPAGE"}, {3, "ANSI_1252"}}), "\x80", "€"},
      {"DOS437", Dxf({{9, "$DWGCODEPAGE"}, {3, "DOS437"}}), "\x82t\x82", "été"},
      {"UTF-8 from AC1021", Dxf({{9, "$ACADVER"}, {1, "AC1021"}, {9, "$DWGCODEPAGE"}, {3, "DOS437"}}),
       "\xc3\xa9t\xc3\xa9", "été"},
      {"AC1018 keeps the code page", Dxf({{9, "$ACADVER"}, {1, "AC1018"}}), "\xe9", "é"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    KXDXFParser::Document d;
    ASSERT_EQ(Read(c.header + Dxf({{0, "TEXT"}, {8, c.bytes}, {1, c.bytes}, {0, "EOF"}}), d), 0);
    ASSERT_EQ(d.layers.GetCount(), 1);
    EXPECT_EQ(d.layers.KeyAt(0), KXTest::FromUtf8(c.utf8));
    ASSERT_EQ(d.layers.ValueAt(0).texts.count, 1);
    EXPECT_EQ(d.layers.ValueAt(0).texts[0].text, KXTest::FromUtf8(c.utf8));
  }
}

TEST(KXDXFParserTest, ColourIndicesOutsideThePaletteNeverIndexIt) {
  struct Case {
    KXInteger index;
    KXUInteger colour;
  } const cases[] = {{0, 0x000000}, {1, 0xFF0000}, {7, 0xFFFFFF}, {255, 0xFFFFFF}, {254, 0xBEBEBE},
                     {256, 0xFFFFFF}, {-1, 0xFFFFFF}, {-2147483647 - 1, 0xFFFFFF}, {257, 0xFF0000},
                     {2147483647, 0xFFFFFF}};
  for (Case const& c : cases) EXPECT_EQ(KXDXFParser::GetColor(c.index).value, c.colour) << c.index;
  EXPECT_EQ(KXDXFParser::_Colors[250].value, 0x333333u);
  EXPECT_EQ(KXDXFParser::_Colors[171].value, 0xAAAAFFu);
}

/// Records colours and primitives, one line each.
class Recorder : public KXUIPainterNull {
 public:
  std::vector<std::string> calls;
  std::vector<std::vector<KXPoint2>> polylines;
  std::vector<std::pair<KXPoint2, KXPoint2>> lines;
  void SetColor(KXUIColor const& c) override {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", c.value);
    calls.push_back(std::string("color ") + text);
  }
  void DrawLine(KXPoint2 const& a, KXPoint2 const& b, KXFloat w) override {
    calls.push_back("line " + std::to_string(w));
    lines.emplace_back(a, b);
  }
  void DrawPolyline(KXPoint2 const* p, int n, KXFloat w) override {
    calls.push_back("polyline " + std::to_string(n) + " " + std::to_string(w));
    polylines.emplace_back(p, p + n);
  }
};

void Paint(std::string const& text, Recorder& painter) {
  KXDXFParser::Document d;
  ASSERT_EQ(Read(kUnitsMillimetres + text, d), 0);
  EXPECT_EQ(KXDXFParser::Draw(d, painter), 0);
}

TEST(KXDXFParserTest, DrawPaintsPolylinesArcsAndLinesInTheirColours) {
  Recorder empty;
  Paint("", empty);
  EXPECT_TRUE(empty.calls.empty());

  Recorder r;
  Paint(Dxf({{0, "LWPOLYLINE"}, {8, "A"}, {70, "1"}, {62, "5"}, {10, "0"}, {20, "0"}, {10, "4"}, {20, "0"}, {10, "4"},
             {20, "3"}, {0, "LWPOLYLINE"}, {8, "A"}, {0, "ARC"}, {8, "A"}, {62, "256"}, {10, "1"}, {20, "2"}, {40, "10"},
             {50, "350"}, {51, "10"}, {0, "ARC"}, {8, "A"}, {62, "-3"}, {40, "1"}, {50, "30"}, {51, "30"}, {0, "LINE"},
             {8, "A"}, {62, "2"}, {10, "1"}, {11, "2"}, {0, "EOF"}}),
        r);
  std::vector<std::string> const expected = {"color FF000000",         "color FF0000FF", "polyline 4 0.010000",
                                             "color FFFFFFFF",         "polyline 3 1.000000",
                                             "color FFFFFFFF",         "polyline 46 1.000000",
                                             "color FFFFFF00",         "line 0.010000"};
  EXPECT_EQ(r.calls, expected);
  ASSERT_EQ(r.polylines.size(), 3u);
  EXPECT_EQ(r.polylines[0].back(), r.polylines[0].front());
  // 350 to 10 degrees: 20 degrees in two segments, through 0 degrees.
  EXPECT_NEAR(r.polylines[1][1].x, 11, 1e-5);
  EXPECT_NEAR(r.polylines[1][1].y, 2, 1e-5);
  EXPECT_NEAR(r.polylines[2][45].x, r.polylines[2][0].x, 1e-5);
}

TEST(KXDXFParserTest, DrawBoundsTheSweepOfArcsWithExtremeAngles) {
  // A start angle so large that a turn is below its precision, a sweep of
  // two turns, and an angle beyond the double range (read as 0).
  Recorder r;
  Paint(Dxf({{0, "ARC"}, {40, "1"}, {50, "1e300"}, {51, "0"}, {0, "ARC"}, {40, "1"}, {50, "0"}, {51, "720"},
             {0, "ARC"}, {40, "1"}, {50, "1e999"}, {51, "90"}, {0, "EOF"}}),
        r);
  ASSERT_EQ(r.polylines.size(), 3u);
  EXPECT_LE(r.polylines[0].size(), 46u);
  EXPECT_EQ(r.polylines[1].size(), 46u);
  EXPECT_EQ(r.polylines[2].size(), 12u);  // 0 to 90 degrees
}

TEST(KXDXFParserTest, DrawGivesTheKthHatchOrInsertPaletteEntryK) {
  std::vector<std::pair<int, std::string>> groups;
  for (int i = 0; i < 3; ++i)
    for (auto const& g : std::vector<std::pair<int, std::string>>{{0, "HATCH"}, {8, "A"}, {62, "1"}, {93, "2"}, {10, "0"},
                                                                  {20, "0"}, {10, std::to_string(i + 1)}, {20, "5"}})
      groups.push_back(g);
  for (auto const& g : std::vector<std::pair<int, std::string>>{
           {0, "BLOCK"}, {2, "b"}, {10, "0"}, {20, "0"}, {0, "LINE"}, {10, "0"}, {20, "0"}, {11, "10"}, {21, "0"},
           {0, "ENDBLK"}, {0, "INSERT"}, {8, "A"}, {2, "b"}, {10, "1000"}, {20, "0"}, {50, "90"}, {0, "INSERT"},
           {8, "A"}, {2, "missing"}, {0, "EOF"}})
    groups.push_back(g);
  Recorder r;
  Paint(Dxf(groups), r);
  std::vector<std::string> const expected = {"color FF000000",      "color FF000000", "polyline 2 1.000000",
                                             "color FFFF0000",      "polyline 2 1.000000", "color FFFFFF00",
                                             "polyline 2 1.000000", "color FF000000", "line 0.010000",
                                             "color FFFF0000"};
  EXPECT_EQ(r.calls, expected);
  // Loops run from the last point to the first.
  EXPECT_EQ(r.polylines[2][0].x, 3);
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_NEAR(r.lines[0].first.x, 1000, 1e-4);
  EXPECT_NEAR(r.lines[0].first.y, 0, 1e-4);
  EXPECT_NEAR(r.lines[0].second.x, 1000, 1e-4);
  EXPECT_NEAR(r.lines[0].second.y, 10, 1e-4);
}

}  // namespace
