// The kernel XML: the number readers, a box written and read back under its
// tags, the document's order and number forms, and hostile documents that
// must be skipped without harm.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "KXGMFactory.h"
#include "KXGMFactoryStream.h"
#include "KXGMFactoryTestKit.h"
#include "KXGeomBSpline2D.h"
#include "KXGeomLine2D.h"
#include "KXTop1SolidSet.h"
#include "KXStreamBufferConst.h"
#include "KXStreamFile.h"
#include "KXTestErrors.h"
#include "KXTestFactory.h"
#include "KXTestKit.h"
#include "KXTestText.h"
#include "KXTop1Solid.h"
#include "KXXmlParser.h"

namespace {

using KXTest::CountGeom;
using KXTest::CountsMatchLinks;
using KXTest::CountTop;

KXXmlDom Element(std::u16string const& key, std::u16string const& value) {
  KXXmlDom e;
  e.name = u"E";
  e.attributes.Set(KXString(key.c_str()), KXString(value.c_str()));
  return e;
}

// Loads the document text into the factory: UnStream's result.
int Load(KXGMFactory& f, std::string const& xml) {
  KXStreamBufferConst stream(xml.data(), static_cast<unsigned>(xml.size()));
  return f.UnStream(stream);
}

KXXmlDom ReadXml(std::string const& path) {
  KXStreamFile file;
  KXXmlDom dom;
  EXPECT_EQ(file.OpenRead(KXFilePath(KXTest::FromUtf8(path))), 0);
  EXPECT_EQ(KXXmlParser::Parse(file, dom), 0);
  (void)file.Close();
  return dom;
}

int CountOfType(KXGMFactory& f, KXTop1Item::TopType type) {
  KXTList<R<KXTop1Item>> items;
  f.GetTopItemListFromToType(-1, -1, items, type);
  return items.count;
}

TEST(KXGMFactoryStreamTest, NumberReaders) {
  struct Point {
    char16_t const* text;
    int n;
    int result;
    double a, b, c;
  };
  Point const points[] = {
      {u"4,5", 2, 0, 4, 5, 5},
      {u"4,5,6", 3, 0, 4, 5, 6},
      {u"-1.5,2e3,0.25", 3, 0, -1.5, 2000, 0.25},
      {u"1,2,3,4", 3, 0, 1, 2, 3},  // further commas are part of c's text
      {u"4,5,6", 2, 1, 7, -999, 9},
      {u"4,5", 3, 1, 7, -999, 9},
      {u"45", 2, 1, 7, -999, 9},
      {u"", 2, 1, 7, -999, 9},
      {u"4,5,6", 4, 1, 7, -999, 9},
      {u"nan,5,6", 3, 1, 7, -999, 9},
      {u"4,1e400,6", 3, 1, 7, -999, 9},
      {u"4,inf", 2, 1, 7, -999, 9},
  };
  for (Point const& p : points) {
    double a = 7, b = 8, c = 9;
    KXError::GetLastError().Clear();
    EXPECT_EQ(KXReadDouble(Element(u"k", p.text), u"k", a, b, c, p.n), p.result) << KXTest::Utf8(p.text);
    EXPECT_EQ(a, p.a) << KXTest::Utf8(p.text);
    EXPECT_EQ(b, p.b) << KXTest::Utf8(p.text);
    EXPECT_EQ(c, p.c) << KXTest::Utf8(p.text);
    if (p.result) {
      EXPECT_TRUE(KXTest::HasErrorKey("KXReadDouble.Error"));
    }
  }
  double a = 7, b = 8, c = 9;
  EXPECT_FAILS_WITH(KXReadDouble(Element(u"k", u"1,2"), u"other", a, b, c, 2), "KXReadDouble.Error");

  struct List {
    char16_t const* text;
    int result;
    std::vector<double> values;
  };
  List const lists[] = {
      {u"1,2,3,", 0, {1, 2, 3}},
      {u"1,2,3", 0, {1, 2}},
      {u",", 0, {0}},
      {u"0.5,-7,", 0, {0.5, -7}},
      {u"", 1, {}},
      {u"1,nan,3,", 1, {}},
      {u"1,-inf,", 1, {}},
  };
  for (List const& l : lists) {
    KXTList<double> out;
    out.Add(42);
    KXError::GetLastError().Clear();
    EXPECT_EQ(KXReadListDouble(Element(u"k", l.text), u"k", out), l.result) << KXTest::Utf8(l.text);
    ASSERT_EQ(out.count, static_cast<int>(l.values.size())) << KXTest::Utf8(l.text);
    for (int i = 0; i < out.count; ++i) EXPECT_EQ(out[i], l.values[i]);
    if (l.result) {
      EXPECT_TRUE(KXTest::HasErrorKey("KXReadListDouble.Error"));
    }
  }
  // A list over the limit is refused whole; one at the limit is read.
  std::u16string big;
  for (int i = 0; i < KXReadListDoubleMax; ++i) big += u"1,";
  KXTList<double> out;
  EXPECT_EQ(KXReadListDouble(Element(u"k", big), u"k", out), 0);
  EXPECT_EQ(out.count, KXReadListDoubleMax);
  big += u"2,";
  EXPECT_FAILS_WITH(KXReadListDouble(Element(u"k", big), u"k", out), "KXReadListDouble.Error");
  EXPECT_EQ(out.count, 0);

  // Numbers read the same whatever the process's locale.
  KXTest::ScopedLocale french("fr_FR.UTF-8");
  KX_REQUIRE_LOCALE(french);
  a = b = c = 0;
  EXPECT_EQ(KXReadDouble(Element(u"k", u"1.5,2.25,-3.125"), u"k", a, b, c, 3), 0);
  EXPECT_EQ(a, 1.5);
  EXPECT_EQ(b, 2.25);
  EXPECT_EQ(c, -3.125);
  EXPECT_EQ(KXReadListDouble(Element(u"k", u"0.5,1.75,"), u"k", out), 0);
  ASSERT_EQ(out.count, 2);
  EXPECT_EQ(out[1], 1.75);
}

// A box written to a file: topology deepest kinds first, then planes, 2D
// lines and points on curves, then the stored numbers; every reference to an
// earlier element; read back into another factory under the same tags, with
// the same counts and use counts that match the links.
TEST(KXGMFactoryStreamTest, BoxIsWrittenInOrderAndReadBackUnderItsTags) {
  KXGMFactory f;
  KXTestFactory b(&f);
  KXTop1Solid* box = b.Box(0, 0, 0, 1.25, 2, 3.1);
  box->AddType(u"Wall", 0);
  KXTList<R<KXTop1Item>> faces = box->GetFaces();
  faces[0]->AddType(u"_x005F_odd name", 0);
  faces[1]->AddType(u"Bottom", 0);
  f.AddParam(R<KXTop1Item>(box), 2.5);
  f.AddParam(R<KXTop1Item>(box), -0.1);

  KXTest::TempDir dir;
  std::string const path = dir.File("box.kxt");
  KXTList<R<KXTop1Item>> items;
  items.Add(R<KXTop1Item>(box));
  // An existing file is replaced whole.
  KXTest::WriteFile(path, "old content");
  ASSERT_EQ(f.Stream(KXFilePath(KXTest::FromUtf8(path)), items), 0);

  KXXmlDom const doc = ReadXml(path);
  EXPECT_EQ(doc.name, KXString(u"Topology"));
  EXPECT_EQ(doc.GetAttribute(u"version"), KXString(u"2"));
  char16_t const* const order[] = {u"GM_Vx", u"GM_Ed", u"GM_Wi", u"GM_Fa", u"GM_Sh", u"GM_So",
                                   u"Plane", u"Line2D", u"PtOC", u"GMParams"};
  int rank = 0;
  std::map<std::string, int> counts;
  std::set<std::pair<std::string, int>> seenTop, seenGeom;
  for (int i = 0; i < doc.children.count; ++i) {
    KXXmlDom const& e = doc.children[i];
    int r = rank;
    while (r < 10 && !(e.name == order[r])) ++r;
    ASSERT_LT(r, 10) << "element " << i << " " << KXTest::Utf8(e.name) << " out of order";
    rank = r;
    ++counts[KXTest::Utf8(e.name)];
    int const id = e.GetAttribute(u"ID").ToInt();
    if (r <= 5) {
      seenTop.insert({KXTest::Utf8(e.name), id});
      for (int k = 0; k < e.children.count; ++k) {
        if (!(e.children[k].name == u"Bords")) continue;
        for (KXXmlDom const& border : e.children[k].children)
          EXPECT_TRUE(seenTop.count({KXTest::Utf8(border.name), border.GetAttribute(u"ID").ToInt()}))
              << "border before its user";
      }
    } else if (r <= 8) {
      seenGeom.insert({KXTest::Utf8(e.name), id});
      // Coordinates are exact single-precision decimals without exponent.
      for (KXInteger k = 0; k < e.attributes.GetCount(); ++k) {
        if (e.attributes.KeyAt(k) == u"SuppType") continue;
        std::string const v = KXTest::Utf8(e.attributes.ValueAt(k));
        EXPECT_EQ(v.find_first_of("eE"), std::string::npos) << v;
      }
      if (!!e.GetAttribute(u"SuppID")) {
        EXPECT_TRUE(seenGeom.count({KXTest::Utf8(e.GetAttribute(u"SuppType")), e.GetAttribute(u"SuppID").ToInt()}))
            << "support before the item on it";
      }
    }
  }
  EXPECT_EQ(counts["GM_So"], 1);
  EXPECT_EQ(counts["GM_Sh"], 1);
  EXPECT_EQ(counts["GM_Fa"], 6);
  EXPECT_EQ(counts["GM_Wi"], 6);
  EXPECT_EQ(counts["Plane"], 6);
  EXPECT_EQ(counts["GMParams"], 1);
  // 1.25 and 3.1 as exact single-precision decimals; the numbers with commas.
  std::string const text = KXTest::ReadFile(path);
  EXPECT_NE(text.find("3.099999904632568359375"), std::string::npos);
  std::string const paramText = "GMParams='2.5," + KXTest::Utf8(KXString::FormatExact(-0.1)) + ",'";
  EXPECT_NE(text.find(paramText), std::string::npos) << text.substr(text.rfind("<GMParams"));

  KXGMFactory g;
  KXStreamFile file;
  ASSERT_EQ(file.OpenRead(KXFilePath(KXTest::FromUtf8(path))), 0);
  ASSERT_EQ(g.UnStream(file), 0);
  for (KXTop1Item::TopType t : {KXTop1Item::Vertex, KXTop1Item::Edge, KXTop1Item::Wire, KXTop1Item::Face,
                                KXTop1Item::Shell, KXTop1Item::Solid})
    EXPECT_EQ(CountOfType(g, t), CountOfType(f, t)) << "type " << t;
  EXPECT_EQ(CountGeom(g), CountGeom(f));
  EXPECT_TRUE(CountsMatchLinks(g));
  R<KXTop1Item> solid = g.GetTopFromTag(box->GetTopTag());
  ASSERT_TRUE(solid.Get());
  EXPECT_TRUE(solid->HasType(u"Wall"));
  KXTList<R<KXTop1Item>> readFaces = solid->_As<KXTop1Solid>().GetFaces();
  ASSERT_EQ(readFaces.count, 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(readFaces[i]->GetTopTag(), faces[i]->GetTopTag());
    EXPECT_EQ(readFaces[i]->GetContainerItem(), solid.Get()) << "face " << i;
  }
  EXPECT_TRUE(readFaces[0]->HasType(u"_x005F_odd name"));
  EXPECT_TRUE(readFaces[1]->HasType(u"Bottom"));
  KXTList<double> params;
  g.GetParams(solid, params);
  ASSERT_EQ(params.count, 2);
  EXPECT_EQ(params[0], 2.5);
  EXPECT_EQ(params[1], static_cast<double>(static_cast<float>(-0.1)));
}

// The knots and control points of a general 2D B-spline come back exactly
// (single precision would move 123456.78 by more than the kernel's 0.1); a
// solid set is written but not read, its solids are; numbers are written the
// same under a locale with a decimal comma.
TEST(KXGMFactoryStreamTest, BSplinesSetsAndLocale) {
  KXTest::ScopedLocale french("fr_FR.UTF-8");
  KX_REQUIRE_LOCALE(french);
  KXGMFactory f;
  KXTestFactory b(&f);
  KXTop1Solid* box = b.Box(0, 0, 0, 1.5, 1, 1);
  KXTList<R<KXTop1Solid>> solids;
  solids.Add(R<KXTop1Solid>(box));
  R<KXTop1SolidSet> set = f.CreateSolidSet_FromSolids(solids);
  ASSERT_TRUE(set.Get());
  KXTop1Edge* edge = b.Edge(b.Vertex(), b.Vertex());
  KXTList<KXDPoint2> points;
  points.Add(KXDPoint2(0, 0));
  points.Add(KXDPoint2(123456.78, 0.1));
  points.Add(KXDPoint2(200000.5, 3.3));
  KXTList<double> knots;
  for (double k : {0.0, 0.0, 0.0, 1.0, 1.0, 1.0}) knots.Add(k);
  auto* curve = new KXGeomBSpline2D(points, knots, R<KXGeomSurf>(f.GetPlaneZ0().Get()));
  f.AddGeomItem(R<KXGeomItem>(curve));
  edge->AddCurve2DRep(R<KXGeomCurve2D>(curve), 1);

  KXTest::TempDir dir;
  std::string const path = dir.File("set.kxt");
  KXTList<R<KXTop1Item>> items;
  items.Add(R<KXTop1Item>(set.Get()));
  items.Add(R<KXTop1Item>(edge));
  ASSERT_EQ(f.Stream(KXFilePath(KXTest::FromUtf8(path)), items), 0);
  std::string const text = KXTest::ReadFile(path);
  EXPECT_NE(text.find("<GM_SoSet"), std::string::npos);
  EXPECT_NE(text.find("1.5"), std::string::npos);
  EXPECT_EQ(text.find("1,5"), std::string::npos);

  KXGMFactory g;
  KXStreamFile file;
  ASSERT_EQ(file.OpenRead(KXFilePath(KXTest::FromUtf8(path))), 0);
  ASSERT_EQ(g.UnStream(file), 0);
  EXPECT_EQ(CountOfType(g, KXTop1Item::SolidSet), 0);
  EXPECT_EQ(CountOfType(g, KXTop1Item::Solid), 1);
  R<KXGeomItem> read = g.GetGeomFromTag(curve->GetGeomTag());
  ASSERT_TRUE(read.Get());
  ASSERT_EQ(read->GetGeomType(), KXGeomItem::BSpline2D);
  KXTList<KXDPoint2> back;
  read->_As<KXGeomBSpline2D>().GetControlPoints(back);
  ASSERT_EQ(back.count, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(back[i].x, points[i].x);
    EXPECT_EQ(back[i].y, points[i].y);
  }
  R<KXTop1Item> readEdge = g.GetTopFromTag(edge->GetTopTag());
  ASSERT_TRUE(readEdge.Get());
  EXPECT_EQ(readEdge->GetGeomRepItem(0), read.Get());
}

// A list of a shell or of a null item writes the root and the stored numbers
// only; a file in a folder that does not exist fails.
TEST(KXGMFactoryStreamTest, ListsWithoutTopologyAndFailedWrites) {
  KXGMFactory f;
  KXTestFactory b(&f);
  KXTop1Solid* box = b.Box(0, 0, 0, 1, 1, 1);
  f.AddParam(R<KXTop1Item>(box), 1);
  KXTest::TempDir dir;
  for (KXTop1Item* first : {static_cast<KXTop1Item*>(box->GetTopBorderItem(0)), static_cast<KXTop1Item*>(nullptr)}) {
    KXTList<R<KXTop1Item>> items;
    items.Add(R<KXTop1Item>(first));
    std::string const path = dir.File("list.kxt");
    ASSERT_EQ(f.Stream(KXFilePath(KXTest::FromUtf8(path)), items), 0);
    KXXmlDom const doc = ReadXml(path);
    ASSERT_EQ(doc.children.count, 1);
    EXPECT_EQ(doc.children[0].name, KXString(u"GMParams"));
  }
  KXTList<R<KXTop1Item>> items;
  items.Add(R<KXTop1Item>(box));
  EXPECT_EQ(f.Stream(KXFilePath(KXTest::FromUtf8(dir.File("missing/box.kxt"))), items), 1);
}

// Documents a hostile or broken writer could make: each loads (result 0)
// without hanging or crashing, skips what it must, and leaves use counts
// that match the links.
TEST(KXGMFactoryStreamTest, HostileFilesAreSkippedWithoutHarm) {
  std::string const plane = R"(<Plane ID="1" PtO="0,0,0" vNorm="0,0,1" vX="1,0,0"/>)";
  struct Case {
    char const* name;
    std::string xml;
    int faces, wires, edges, vertices, geometry;
  };
  Case const cases[] = {
      {"a face bordering itself",
       "<Topology version='2'><GM_Fa ID='5'><Bords><GM_Fa ID='5' Orient='1'/></Bords></GM_Fa></Topology>", 1, 0, 0,
       0, 1},
      {"a face with a wire tag bordering a face",
       "<Topology><GM_Fa ID='1'/><GM_Wi ID='2'><Bords><GM_Fa ID='1' Orient='1'/></Bords></GM_Wi>"
       "<GM_Fa ID='3'><Bords><GM_Wi ID='2' Orient='1'/><GM_Fa ID='1' Orient='1'/></Bords></GM_Fa></Topology>",
       2, 1, 0, 0, 1},
      {"a duplicated tag", "<Topology><GM_Vx ID='4'/><GM_Ed ID='4'/><GM_Vx ID='4'/></Topology>", 0, 0, 0, 1, 1},
      {"negative and huge tags", "<Topology><GM_Vx ID='-3'/><GM_Vx ID='2147483647'/><GM_Vx ID='x'/></Topology>", 0, 0,
       0, 1, 1},
      {"a plane of NaN and a line on a point",
       "<Topology>" + plane +
           R"(<Plane ID="2" PtO="nan,0,0" vNorm="0,0,1" vX="1,0,0"/><PtOC ID="3" SuppID="1" T="0.5"/>)"
           R"(<Line2D ID="4" SuppID="3" PtO="0,0" vDir="1,0"/><PtOC ID="5" SuppID="4" T="inf"/></Topology>)",
       0, 0, 0, 0, 3},
      {"B-splines that their creators refuse",
       "<Topology>" + plane +
           R"(<BS2D_L ID="2" SuppID="1" Pt_0="0,0" Pt_1="0,0"/><BS2D_C ID="3" SuppID="1" PtO="0,0" RadX="0" vX="1,0" vY="0,1"/>)"
           R"(<BS_2D ID="4" SuppID="1" Knots="0,1," ContPts="0,0,1,1,"/><BS_2D ID="5" SuppID="1" Knots="0,0,1,0.5," ContPts="0,0,1,1,"/>)"
           R"(<BS_Cyl ID="6" TypeBS="231" PtO="0,0,0" RadX="-1" RadY="-1" LD="0" LU="1" vX="1,0,0" vY="0,1,0"/></Topology>)",
       0, 0, 0, 0, 2},
      {"a geometry element over the default plane", R"(<Topology><Plane ID="0" PtO="0,0,5" vNorm="0,0,1" vX="1,0,0"/></Topology>)",
       0, 0, 0, 0, 1},
      {"references to what does not exist",
       "<Topology><GM_Ed ID='1'><Bords><GM_Vx ID='9' Orient='1'/></Bords><GeomReps><Line2D ID='77' Orient='1'/>"
       "</GeomReps></GM_Ed><GMParams ID='55' GMParams='1,2,'/><GMParams ID='1' GMParams='nan,'/></Topology>",
       0, 0, 1, 0, 1},
  };
  for (Case const& c : cases) {
    KXGMFactory f;
    EXPECT_EQ(Load(f, c.xml), 0) << c.name;
    EXPECT_EQ(CountOfType(f, KXTop1Item::Face), c.faces) << c.name;
    EXPECT_EQ(CountOfType(f, KXTop1Item::Wire), c.wires) << c.name;
    EXPECT_EQ(CountOfType(f, KXTop1Item::Edge), c.edges) << c.name;
    EXPECT_EQ(CountOfType(f, KXTop1Item::Vertex), c.vertices) << c.name;
    EXPECT_EQ(CountGeom(f), c.geometry) << c.name;
    EXPECT_TRUE(CountsMatchLinks(f)) << c.name;
    // Every border is of the next lower kind.
    KXTList<R<KXTop1Item>> all;
    f.GetTop1ItemList(all, -1);
    for (R<KXTop1Item> const& t : all)
      for (int i = 0; i < t->GetNbTopBorder(); ++i)
        EXPECT_LT(t->GetTopBorderItem(i)->GetTopType(), t->GetTopType()) << c.name;
    // The face of the second case keeps only its wire.
    if (R<KXTop1Item> face = f.GetTopFromTag(3); face.Get() && face->GetTopType() == KXTop1Item::Face) {
      EXPECT_EQ(face->GetNbTopBorder(), 1) << c.name;
    }
  }
  // Text that is not XML fails; the factory was not emptied.
  KXGMFactory f;
  KXTestFactory b(&f);
  b.Box(0, 0, 0, 1, 1, 1);
  int const before = CountTop(f);
  EXPECT_EQ(Load(f, "<Topology><GM_Vx"), 1);
  EXPECT_EQ(CountTop(f), before);
}

}  // namespace
