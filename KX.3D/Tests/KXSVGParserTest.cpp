// The SVG reader: path commands absolute and relative, curves skipped,
// rectangles, polygons and polylines, lines inside a group, one polyline and
// one material per stroke colour, colours parsed, numbers under a
// decimal-comma locale, and malformed XML refused.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KX3DImportedGraph.h"
#include "KX3DPolyline.h"
#include "KXSVGParser.h"
#include "KXStreamBufferConst.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"

namespace {

/// One polyline of the drawing: its strips as lists of points, and its
/// material (compared by identity only: it is deleted with the drawing) with
/// its hue and saturation.
struct Line {
  std::vector<std::vector<KXPoint3>> strips;
  KX3DMaterial const* material;
  KXFloat hue, saturation;
};

/// Reads the drawing; the polylines below the group, in order.
std::vector<Line> Read(std::string const& body, int expected = 0) {
  std::string const text = "<svg xmlns=\"http://www.w3.org/2000/svg\">" + body + "</svg>";
  KXStreamBufferConst in(text.data(), static_cast<unsigned>(text.size()));
  KX3DGroup root;
  KX3DGroup* group = &root;
  KXTList<R<KXObject>> objects;
  KXError::GetLastError().Clear();
  EXPECT_EQ(KXSVGParser::Parse(in, *group, objects), expected);
  std::vector<Line> lines;
  for (KX3DReference const& child : group->children) {
    auto* inner = static_cast<KX3DGroup*>(child.object.Get());
    for (KX3DReference const& leaf : inner->children) {
      auto* polyline = static_cast<KX3DPolyline*>(leaf.object.Get());
      KX3DMaterial const* m = polyline->material.Get();
      Line line{{}, m, m->hue, m->saturation};
      KXInteger at = 0;
      for (KXInteger n : polyline->strips) {
        line.strips.emplace_back(polyline->points.items + at, polyline->points.items + at + n);
        at += n;
      }
      lines.push_back(line);
    }
  }
  // Everything made is in the list, the unused first material included.
  EXPECT_GE(objects.count, 1);
  for (R<KXObject> const& object : objects) delete object.Get();
  return lines;
}

using P = KXPoint3;

TEST(KXSVGParserTest, ShapesBecomeStripsWithXNegated) {
  struct Case {
    char const* name;
    std::string body;
    std::vector<std::vector<KXPoint3>> strips;
  } const cases[] = {
      {"path: lines and a close", "<path d=\"M10 20 L30 20 L 30,40 Z\"/>",
       {{P(-10, 20, 0), P(-30, 20, 0)}, {P(-30, 20, 0), P(-30, 40, 0)}}},
      {"path: absolute horizontal", "<path d=\"M0 0 H100\"/>", {{P(0, 0, 0), P(-100, 0, 0)}}},
      {"path: relative horizontal", "<path d=\"M0 0 h100\"/>", {{P(0, 0, 0), P(-100, 0, 0)}}},
      // An exponent is read for its own number, but the scan stops at its
      // "e": the y of that command reads as 0.
      {"path: relative moves and lines, exponents", "<path d=\"m1 2 l1e1 -2 v3 V1.5\"/>",
       {{P(-1, 2, 0), P(-11, 2, 0)}, {P(-11, 2, 0), P(-11, 5, 0)}, {P(-11, 5, 0), P(-11, 1.5f, 0)}}},
      {"path: a cubic draws nothing and keeps the point", "<path d=\"M1 1 C 5 5 6 6 7 7 L2 1\"/>",
       {{P(-1, 1, 0), P(-2, 1, 0)}}},
      {"rect", "<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\"/>",
       {{P(-1, 2, 0), P(-1, 6, 0), P(-4, 6, 0), P(-4, 2, 0), P(-1, 2, 0)}}},
      {"polygon closes", "<polygon points=\"0,0 10,0 10,10\"/>",
       {{P(0, 0, 0), P(-10, 0, 0), P(-10, 10, 0), P(0, 0, 0)}}},
      {"polyline stays open and stops at other text", "<polyline points=\"0,0 1.5,2;3,4\"/>",
       {{P(0, 0, 0), P(-1.5f, 2, 0)}}},
      {"line inside a group", "<g><line x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4\"/></g>", {{P(-1, 2, 0), P(-3, 4, 0)}}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Line> const lines = Read(c.body);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].strips.size(), c.strips.size());
    for (size_t s = 0; s < c.strips.size(); ++s) {
      ASSERT_EQ(lines[0].strips[s].size(), c.strips[s].size()) << s;
      for (size_t k = 0; k < c.strips[s].size(); ++k) EXPECT_EQ(lines[0].strips[s][k], c.strips[s][k]) << s << " " << k;
    }
  }
}

TEST(KXSVGParserTest, NothingIsDrawnWithoutStrokeOrOutsideALine) {
  EXPECT_TRUE(Read("<polygon stroke=\"none\" points=\"0,0 10,0 10,10\"/>").empty());
  EXPECT_TRUE(Read("<line x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4\"/>").empty());  // no current line
  EXPECT_TRUE(Read("<circle cx=\"1\" cy=\"2\" r=\"3\"/><text>hi</text>").empty());
}

TEST(KXSVGParserTest, StrokeColoursSplitLinesAndShareMaterials) {
  std::vector<Line> const lines = Read(
      "<g><path stroke=\"#FF0000\" d=\"M0 0 L1 0\"/><path stroke=\"#0000ff\" d=\"M0 0 L2 0\"/>"
      "<path stroke=\"#0000FF\" d=\"M0 0 L3 0\"/></g><path stroke=\"#FF0000\" d=\"M0 0 L4 0\"/>");
  // The group's own black line stays empty: the red stroke ends it.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(lines[0].strips.empty());
  EXPECT_EQ(lines[2].strips.size(), 2u);  // the two blue paths
  EXPECT_EQ(lines[1].material, lines[3].material);
  EXPECT_NE(lines[1].material, lines[2].material);
  EXPECT_FLOAT_EQ(lines[2].hue, 240);
  EXPECT_FLOAT_EQ(lines[1].saturation, 1);
}

TEST(KXSVGParserTest, ColoursAndNumbersParse) {
  struct Case {
    char16_t const* text;
    KXUInteger colour;
  } const cases[] = {{u"none", 0}, {u"#12aBcD", 0xFF12ABCD}, {u"red", 0xFF000000}, {u"#fff", 0xFF000000},
                     {u"#12345g", 0xFF000000}, {u"rgb(1,2,3)", 0xFF000000}};
  for (Case const& c : cases) EXPECT_EQ(KXSVGParser::ParseColor(KXXmlString(c.text)).value, c.colour);

  KXTest::ScopedLocale french("fr_FR.UTF-8");
  ASSERT_TRUE(french.Ok()) << "the fr_FR.UTF-8 locale is needed (tools/install-deps makes it)";
  std::vector<Line> const lines = Read("<rect x=\"0.5\" y=\"1.25\" width=\"2\" height=\"1\"/>");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].strips[0][2], P(-2.5f, 2.25f, 0));
}

TEST(KXSVGParserTest, MalformedXmlFailsAndKeepsWhatWasRead) {
  std::vector<Line> const lines = Read("<path d=\"M0 0 L1 0\"/><g><path d=\"M0 0 L1 1\"></g>", 1);
  EXPECT_TRUE(KXTest::HasErrorKey("ParseSAX.Malformed"));
  EXPECT_FALSE(lines.empty());
}

}  // namespace
