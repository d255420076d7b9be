// The face boolean on small fixtures: input checks, the shortcut for faces
// that do not meet, a failed run, the information carried into the result,
// the vertex tolerance, and the records and descriptions of the booleans.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KXError.h"
#include "KXGMBoolean2DOpe.h"
#include "KXGMFactory.h"
#include "KXGenericNaming1.h"
#include "KXStreamBufferConst.h"
#include "KXTestErrors.h"
#include "KXTestKit.h"
#include "KXTestText.h"
#include "KXTop1Edge.h"
#include "KXTop1Solid.h"
#include "KXTop1Vertex.h"
#include "KXTop1Wire.h"
#include "KXTypeNames.h"

namespace {

/// A counter-clockwise polygon face on the factory's plane z = 0.
R<KXTop1Face> Face(KXGMFactory& f, std::vector<double> const& xy) {
  KXTList<KXDPoint2> points;
  for (size_t i = 0; i + 1 < xy.size(); i += 2) points.Add(KXDPoint2(xy[i], xy[i + 1]));
  points.Add(KXDPoint2(xy[0], xy[1]));
  R<KXTop1Wire> wire = f.CreateWire_From2DPoints(points, R<KXGeomSurf>(f.GetPlaneZ0()), 0);
  return f.CreateFace_FromWires(wire, KXTList<R<KXTop1Wire>>());
}

R<KXTop1Face> Box(KXGMFactory& f, double x0, double y0, double x1, double y1) {
  return Face(f, {x0, y0, x1, y0, x1, y1, x0, y1});
}

KXTList<R<KXTop1Item>> Items(std::vector<R<KXTop1Face>> const& faces) {
  KXTList<R<KXTop1Item>> out;
  for (R<KXTop1Face> const& face : faces) out.Add(R<KXTop1Item>(face.Get()));
  return out;
}

/// The number of existing items registered at or after the tag.
int CountFrom(KXGMFactory& f, int tag) {
  KXTList<R<KXTop1Item>> list;
  f.GetTopItemListFromTo(tag, -1, list, -1);
  return list.count;
}

TEST(KXGMBoolean2DOpeTest, RefusedInputs) {
  KXGMFactory f;
  KXGMFactory other;
  R<KXTop1Face> a = Box(f, 0, 0, 10, 10), b = Box(f, 5, 5, 15, 15);
  R<KXTop1Face> foreign = Box(other, 5, 5, 15, 15);
  R<KXTop1Item> wire(a->GetExternalLoop().Get());
  struct Case {
    char const* name;
    KXTList<R<KXTop1Item>> tools;
    int type;
    char const* key;
  };
  KXTList<R<KXTop1Item>> none, withWire, ofOther, good;
  withWire.Add(wire);
  ofOther.Add(R<KXTop1Item>(foreign.Get()));
  good.Add(R<KXTop1Item>(b.Get()));
  KXTList<R<KXTop1Item>> onlyMain;
  Case const cases[] = {
      {"a wire among the inputs", withWire, 11, "KXGMBoolean2DOpe.CheckInputs.InputsAreNotFaces"},
      {"a face of another factory", ofOther, 11, "KXGMTopOpe.CheckInputs.InvalidTopology"},
      {"a solid type", good, 0, "KXGMBoolean2DOpe.CheckInputs.InvalidBooleanType"},
      {"type 15", good, 15, "KXGMBoolean2DOpe.CheckInputs.InvalidBooleanType"},
  };
  f.SetCheckFacto(1);
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    KXGMBoolean2DOpe ope(&f, a, c.tools, c.type, 0);
    int const before = f.GetNbTopItem();
    EXPECT_FAILS_WITH(ope.Run(), c.key);
    EXPECT_EQ(ope.GetResults().count, 0);
    EXPECT_EQ(f.GetNbTopItem(), before);
  }
  // A single face: SetFaces refuses an empty tool list and keeps the inputs.
  KXGMBoolean2DOpe single(&f, a, R<KXTop1Face>(), 11, 0);
  EXPECT_EQ(single.GetNbTopInput(), 1);
  EXPECT_FAILS_WITH(single.Run(), "KXGMBoolean2DOpe.CheckInputs.NotEnoughtInputs");
  KXGMBoolean2DOpe ope(&f, a, good, 11, 0);
  EXPECT_EQ(ope.SetFaces(R<KXTop1Face>(), good), 1);
  EXPECT_EQ(ope.SetFaces(a, none), 1);
  EXPECT_EQ(ope.GetNbTopInput(), 2);
}

TEST(KXGMBoolean2DOpeTest, FacesThatDoNotMeet) {
  struct Case {
    int type;
    int code;
    int results;  // 2: A and B, 1: A
  };
  Case const cases[] = {{11, 0, 2}, {12, 0, 1}, {10, 1, 0}, {13, 1, 0}, {14, 1, 0}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.type);
    KXGMFactory f;
    R<KXTop1Face> a = Box(f, 0, 0, 10, 10), b = Box(f, 20, 0, 30, 10);
    int const start = f.GetNewTopTag();
    KXGMBoolean2DOpe ope(&f, a, b, c.type, 1);  // remove-input on
    KXError::GetLastError().Clear();
    EXPECT_EQ(ope.Run(), c.code);
    if (c.code) {
      EXPECT_TRUE(KXTest::HasErrorKey("RunKXBool.SolidsNotIntersected"));
    }
    KXTList<R<KXTop1Item>> const& results = ope.GetResults();
    ASSERT_EQ(results.count, c.results);
    if (c.results >= 1) {
      EXPECT_EQ(results[0].Get(), a.Get());
    }
    if (c.results == 2) {
      EXPECT_EQ(results[1].Get(), b.Get());
    }
    EXPECT_EQ(CountFrom(f, start), 0);
    // A returned face survives the remove-input option; B goes in a difference.
    EXPECT_NE(a.Get(), nullptr);
    EXPECT_EQ(b.Get() != nullptr, c.type != 12);
  }
  // Two tools that overlap each other away from A still go through the pipeline.
  KXGMFactory f;
  R<KXTop1Face> a = Box(f, 0, 0, 10, 10), b1 = Box(f, 20, 0, 30, 10), b2 = Box(f, 25, 5, 35, 15);
  KXGMBoolean2DOpe ope(&f, a, Items({b1, b2}), 11, 0);
  ASSERT_EQ(ope.Run(), 0);
  ASSERT_EQ(ope.GetResults().count, 2);
  EXPECT_NE(ope.GetResults()[0].Get(), a.Get());
}

TEST(KXGMBoolean2DOpeTest, AFailedRunLeavesNothing) {
  // Walls 0.2 thick overlapping by their thickness: below the operator's
  // tolerances, the outline cannot be traced (CreateWires fails).
  for (int debug : {0, 1}) {
    SCOPED_TRACE(debug);
    KXGMFactory f;
    R<KXTop1Face> a = Box(f, 0, 0, 4.2, 0.2);
    std::vector<R<KXTop1Face>> tools = {Box(f, 0, 0, 0.2, 3.2), Box(f, 0, 3, 4.2, 3.2), Box(f, 4, 0, 4.2, 3.2)};
    int const start = f.GetNewTopTag();
    KXGMBoolean2DOpe ope(&f, a, Items(tools), 11, 0);
    ope.SetOverlapOption(1);
    ope.SetDebugMode(debug);
    KXError::GetLastError().Clear();
    EXPECT_EQ(ope.Run(), 1);
    EXPECT_NE(ope.GetBoolError(), 0);
    EXPECT_EQ(ope.GetResults().count, 0);
    EXPECT_EQ(ope.GetResults().count, 0);  // no second run
    EXPECT_TRUE(ope.HasRun());
    if (debug) {
      EXPECT_GT(CountFrom(f, start), 0);  // kept for inspection
    } else {
      EXPECT_EQ(CountFrom(f, start), 0);
    }
  }
}

TEST(KXGMBoolean2DOpeTest, InformationCarriedIntoTheResult) {
  for (int addInfos : {1, 0}) {
    SCOPED_TRACE(addInfos);
    KXGMFactory f;
    R<KXTop1Face> a = Box(f, 0, 0, 10, 10), b = Box(f, 5, 5, 15, 15);
    a->AddType(KXString(KXTypeWall), 0);
    a->AddPolSide(KXString(u"left"), 0);
    b->AddType(KXString(KXTypeHorizontal), 0);
    // A's origin: a solid that contains it.
    R<KXTop1Solid> solid(new KXTop1Solid());
    f.AddTopItem(R<KXTop1Item>(solid.Get()));
    KX3DMaterial spec;
    KXGenericNaming1::SetGeom1Spec(R<KXTop1Item>(solid.Get()), &spec);
    a->SetContainer(R<KXTop1Item>(solid.Get()));
    int const start = f.GetNewTopTag();
    KXGMBoolean2DOpe ope(&f, a, b, 11, 0);
    ope.SetAddInfosOption(addInfos);
    ASSERT_EQ(ope.Run(), 0) << KXError::GetLastError().GetFirstKey();
    ASSERT_EQ(ope.GetResults().count, 1);
    R<KXTop1Face> r(&ope.GetResults()[0]->_As<KXTop1Face>());
    EXPECT_EQ(r->HasType(KXString(KXTypeWall)), addInfos == 1);
    EXPECT_EQ(r->HasType(KXString(KXTypeHorizontal)), addInfos == 1);
    EXPECT_EQ(r->HasPolSide(KXString(u"left")), addInfos == 1);
    R<KXObject> origin = KXGenericNaming1::GetOriginSpec(KX3DMaterial::GetClassType(), R<KXTop1Item>(r.Get()));
    EXPECT_EQ(origin.Get(), addInfos ? &spec : nullptr);
    // The two crossing points are new vertices of type "Intersection".
    int crossings = 0;
    KXTList<R<KXTop1Item>> vertices;
    f.GetTopItemListFromTo(start, -1, vertices, 0);
    for (R<KXTop1Item> const& v : vertices) {
      KXDPoint3 p;
      v->_As<KXTop1Vertex>().Get3DPosition(0, p);
      bool const crossing = (p.x == 10 && p.y == 5) || (p.x == 5 && p.y == 10);
      crossings += crossing;
      if (crossing) {
        EXPECT_EQ(v->HasType(KXString(KXTypeIntersection)), addInfos == 1);
      }
    }
    EXPECT_EQ(crossings, 2);
    KXGenericNaming1::SetGeom1Spec(R<KXTop1Item>(solid.Get()), R<KXObject>());
  }
}

TEST(KXGMBoolean2DOpeTest, GapsAcrossTheVertexTolerance) {
  struct Case {
    double gap;
    int faces;
  };
  for (Case const& c : {Case{0.05, 1}, Case{0.09, 1}, Case{0.5, 2}}) {
    SCOPED_TRACE(c.gap);
    KXGMFactory f;
    R<KXTop1Face> a = Box(f, 0, 0, 10, 10), b = Box(f, 10 + c.gap, 0, 20, 10);
    KXGMBoolean2DOpe ope(&f, a, b, 11, 0);
    ASSERT_EQ(ope.Run(), 0) << KXError::GetLastError().GetFirstKey();
    EXPECT_EQ(ope.GetResults().count, c.faces);
  }
}

TEST(KXGMBoolean2DOpeTest, DebugModeKeepsTheTentativeEdges) {
  KXGMFactory f;
  R<KXTop1Face> a = Box(f, 0, 0, 10, 10), b = Box(f, 5, 5, 15, 15);
  KXGMBoolean2DOpe ope(&f, a, b, 11, 0);
  ope.SetDebugMode(1);
  ASSERT_EQ(ope.Run(), 0);
  KXTList<R<KXTop1Item>> list = ope.GetTopList();
  int edges = 0, wires = 0, dropped = 0;
  for (R<KXTop1Item> const& item : list) {
    ASSERT_NE(item.Get(), nullptr);
    if (item->IsTopType(KXTop1Item::Edge)) {
      ++edges;
      KXGMBoolean2DOpe::SegmentBoolInfo info = ope.GetEdgeBoolInfo(R<KXTop1Edge>(&item->_As<KXTop1Edge>()));
      dropped += info.mainClass == KXGMBooleanOpe::IN_FACE || info.toolClass == KXGMBooleanOpe::IN_FACE;
    }
    wires += item->IsTopType(KXTop1Item::Wire);
  }
  EXPECT_EQ(edges, 8);
  EXPECT_EQ(wires, 1);
  EXPECT_EQ(dropped, 0);  // the inner pieces were dropped before they became edges
  KXString text;
  ope.GetDescriptionTypeTopo(ope.GetEdgeBoolInfo(R<KXTop1Edge>(&list[0]->_As<KXTop1Edge>())), text);
  EXPECT_NE(text.Find(u" & "), -1);
  KXGMBoolean2DOpe::SegmentBoolInfo none = ope.GetEdgeBoolInfo(R<KXTop1Edge>(&a->GetExternalLoop()->GetTopBorderItem(0)->_As<KXTop1Edge>()));
  EXPECT_EQ(none.uMin, 999.999);
  EXPECT_EQ(none.uMax, -999.999);
  EXPECT_EQ(none.mainClass, KXGMBooleanOpe::UNDEF);
}

TEST(KXGMBooleanOpeTest, RecordsAndDescriptions) {
  struct Name {
    int code;
    char16_t const* longForm;
    char16_t const* shortForm;
  };
  Name const names[] = {{0, u"UNDEF", u"??"},          {1, u"ON_VERTEX", u"ON_V"},   {2, u"ON_VERTEX_ON", u"ON_V_ON"},
                        {10, u"IN_EDGE", u"IN_E"},     {11, u"ON_EDGE", u"ON_E"},    {12, u"CUT_EDGE", u"CUT_E"},
                        {13, u"CONF_EDGE", u"CONF_E"}, {14, u"ON_EDGE_ON", u"ON_E_ON"}, {15, u"ON_EDGE_OUT", u"ON_E_OU"},
                        {20, u"UNDEF_FACE", u"??_F"},  {21, u"OUT_FACE", u"OUT_F"},  {22, u"IN_FACE", u"IN_F"},
                        {23, u"ON_FACE", u"ON_F"},     {24, u"ON_FACE_OUT", u"ON_F_O"}, {30, u"OUT_SOLID", u"OUT_S"},
                        {31, u"IN_SOLID", u"IN_S"},    {32, u"????", u"??"},         {99, u"????", u"??"},
                        {-1, u"????", u"??"}};
  for (Name const& n : names) {
    SCOPED_TRACE(n.code);
    KXString text;
    KXGMBooleanOpe::GetDescriptionType(n.code, text, 0);
    EXPECT_EQ(text, KXString(n.longForm));
    KXGMBooleanOpe::GetDescriptionType(n.code, text, 1);
    EXPECT_EQ(text, KXString(n.shortForm));
  }
  KXGMFactory f;
  R<KXTop1Face> a = Box(f, 0, 0, 10, 10);
  R<KXTop1Edge> edge(&a->GetExternalLoop()->GetTopBorderItem(0)->_As<KXTop1Edge>());
  R<KXTop1Vertex> vertex;
  edge->GetStartVertex(vertex);
  // Records start unset, never with stray values.
  KXGMBooleanOpe::KXGMIntPoc poc;
  EXPECT_EQ(poc.param, -555.555);
  EXPECT_EQ(poc.paramOnEdge, -555.555);
  EXPECT_EQ(poc.type, KXGMBooleanOpe::UNDEF);
  KXGMBooleanOpe::KXGMIntPoec fresh;
  EXPECT_EQ(fresh.firstValue1, -555.555);
  EXPECT_EQ(fresh.secondType, KXGMBooleanOpe::UNDEF);
  KXGMBooleanOpe::KXGMBoolInfo info0;
  EXPECT_EQ(info0.firstType, KXGMBooleanOpe::UNDEF);
  info0.Set(KXGMBooleanOpe::IN_SOLID, R<KXTop1Item>(edge.Get()), 0);
  EXPECT_EQ(info0.secondType, KXGMBooleanOpe::IN_SOLID);
  EXPECT_EQ(info0.secondItem.Get(), edge.Get());
  info0.SetInitBool(R<KXTop1Item>(vertex.Get()));
  EXPECT_EQ(info0.secondType, KXGMBooleanOpe::UNDEF);
  EXPECT_EQ(info0.secondItem.Get(), nullptr);
  EXPECT_EQ(info0.item.Get(), vertex.Get());

  KXGMBooleanOpe::KXGMIntPoec poec;
  poec.SetInit(0.5);
  EXPECT_EQ(poec.param, 0.5);
  for (double v : {poec.firstValue1, poec.firstValue2, poec.secondValue1, poec.secondValue2}) EXPECT_EQ(v, -555.555);
  EXPECT_EQ(poec.firstType, KXGMBooleanOpe::UNDEF);
  EXPECT_EQ(poec.secondItem.Get(), nullptr);
  poec.SetPoec(1, 2, KXGMBooleanOpe::ON_EDGE, R<KXTop1Item>(vertex.Get()), 1);
  EXPECT_EQ(poec.firstType, KXGMBooleanOpe::ON_VERTEX);
  poec.SetPoec(3, 4, KXGMBooleanOpe::ON_EDGE, R<KXTop1Item>(edge.Get()), 0);
  EXPECT_EQ(poec.secondType, KXGMBooleanOpe::ON_EDGE);
  EXPECT_EQ(poec.secondValue2, 4);
  EXPECT_EQ(poec.firstItem.Get(), vertex.Get());

  // IN_F_12 & ON_E_40 for a record inside face 12 and on tool edge 40.
  KXGMBoolean2DOpe ope(&f, a, Box(f, 5, 5, 15, 15), 11, 0);
  KXTop1Face face12;
  face12.SetTopTag(12);
  KXTop1Edge edge40;
  edge40.SetTopTag(40);
  KXGMBoolean2DOpe::SegmentBoolInfo info;
  info.mainClass = KXGMBooleanOpe::IN_FACE;
  info.mainItem = &face12;
  info.toolClass = KXGMBooleanOpe::ON_EDGE;
  info.toolItems.Add(R<KXTop1Item>(&edge40));
  KXString text;
  ope.GetDescriptionTypeTopo(info, text);
  EXPECT_EQ(text, KXString(u"IN_F_12 & ON_E_40"));
}

}  // namespace

namespace {

KXString Text(std::string const& s) {
  KXString out;
  EXPECT_EQ(KXString::FromUTF8(s.data(), static_cast<KXInteger>(s.size()), out), 0);
  return out;
}

TEST(KXGMBoolean2DOpeTest, SaveOptionWritesIntoTheCacheFolder) {
  KXTest::TempDir dir;
  KXTest::ScopedEnv cache("XDG_CACHE_HOME", dir.File("cache").c_str());
  EXPECT_EQ(KXGMTopOpe::GetSaveFolder(), Text(dir.File("cache") + "/kx-operators"));
  for (bool chosen : {false, true}) {
    SCOPED_TRACE(chosen);
    std::string const folder = chosen ? dir.File("chosen") : dir.File("cache") + "/kx-operators";
    KXGMTopOpe::SetSaveFolder(chosen ? Text(folder) : KXString());
    KXGMFactory f;
    R<KXTop1Face> a = Box(f, 0, 0, 10, 10), b = Box(f, 5, 5, 15, 15);
    KXGMBoolean2DOpe ope(&f, a, b, 11, 0);
    ope.SetDebugOptions(0, 1);
    ASSERT_EQ(ope.Run(), 0);
    std::string const tag = std::to_string(ope.GetNewTopTag());
    std::string const in = KXTest::ReadFile(folder + "/" + tag + "_In_Union2D.kxt");
    std::string const out = KXTest::ReadFile(folder + "/" + tag + "_Out_Union2D.kxt");
    EXPECT_NE(in.find("<"), std::string::npos);
    EXPECT_NE(out.find("<"), std::string::npos);
    // The saved result reads back into a new factory.
    KXGMFactory g;
    KXStreamBufferConst stream(out.data(), static_cast<unsigned>(out.size()));
    ASSERT_EQ(g.UnStream(stream), 0);
    KXTList<R<KXTop1Item>> faces;
    g.GetTop1ItemList(faces, 2);
    EXPECT_EQ(faces.count, 1);
  }
  KXGMTopOpe::SetSaveFolder(KXString());
}

}  // namespace
