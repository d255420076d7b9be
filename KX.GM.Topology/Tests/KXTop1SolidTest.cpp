// Shells, solids and solid sets: closure, boxes, point in solid, vertical
// extrusion, materials, walks by face and descriptions.

#include <gtest/gtest.h>

#include <cmath>

#include "KXGeomBSplineSurf.h"
#include "KXTestErrors.h"
#include "KXTestText.h"
#include "KXTestTopology.h"

namespace {

using KXTest::Utf8;

KXTestTopology::Loop Points(std::initializer_list<KXDPoint2> points) {
  KXTestTopology::Loop loop;
  for (KXDPoint2 const& p : points) loop.Add(p);
  return loop;
}

KXTestTopology::Loop UnitSquare() { return Points({{0, 0}, {1, 0}, {1, 1}, {0, 1}}); }

TEST(KXTop1SolidTest, ShellClosure) {
  KXTestTopology b;
  KXTop1Solid* cube = b.Prism(UnitSquare(), 0, 1);
  KXTop1Shell& shell = *cube->GetShell();
  EXPECT_EQ(shell.IsClosed(), 1);
  shell.SetTopTag(3);
  EXPECT_EQ(Utf8(shell.GetDescription2()), " [ Shell_3 , #6 Faces CLOSED ] ");

  KXTList<R<KXTop1Item>> faces = shell.GetFaces();
  KXTop1Shell* open = b.Own(new KXTop1Shell());
  for (int i = 0; i < faces.count; ++i)
    if (i != 1) open->AddFace(&faces[i]->_As<KXTop1Face>());
  EXPECT_EQ(open->IsClosed(), 0);
  EXPECT_EQ(Utf8(open->GetDescription2()).find("CLOSED"), std::string::npos);
  // The bottom face twice: its edges are used three times.
  KXTop1Shell* three = b.Own(new KXTop1Shell());
  three->SetFaces(faces);
  three->AddFace(&faces[0]->_As<KXTop1Face>());
  EXPECT_EQ(three->IsClosed(), 0);
  EXPECT_EQ(three->GetTopBorderOrient(6), 1);
  KXTop1Shell empty;
  EXPECT_EQ(empty.IsClosed(), 1);
  EXPECT_EQ(empty.IsValid(1), 1);
  EXPECT_EQ(shell.IsValid(1), 0);

  KXDBox box;
  cube->Get3DBox(box);
  EXPECT_EQ(box.min, KXDPoint3(-1e-5, -1e-5, -1e-5));
  EXPECT_EQ(box.max, KXDPoint3(1 + 1e-5, 1 + 1e-5, 1 + 1e-5));
}

TEST(KXTop1SolidTest, PointsAgainstACube) {
  KXTestTopology b;
  KXTop1Solid* cube = b.Prism(UnitSquare(), 0, 1);
  KXTList<R<KXTop1Item>> faces = cube->GetFaces();
  KXTop1Item* top = faces[1].Get();
  R<KXTop1Item> item;
  EXPECT_EQ(cube->IsNotOn(KXDPoint3(0.5, 0.5, 0.5), item, 0.01), 1);
  EXPECT_EQ(cube->IsNotOn(KXDPoint3(0.5, 0.5, 1.5), item, 0.01), -1);
  EXPECT_EQ(cube->IsNotOn(KXDPoint3(-0.5, 0.5, 0.5), item, 0.01), -1);
  item = nullptr;
  EXPECT_EQ(cube->IsNotOn(KXDPoint3(0.5, 0.5, 1.005), item, 0.01), 0);
  EXPECT_EQ(item.Get(), top);
  item = nullptr;
  EXPECT_EQ(cube->IsNotOn(KXDPoint3(0.5, 0.5, 0.999), item, 0.01), 0);
  EXPECT_EQ(item.Get(), top);
  item = nullptr;
  EXPECT_EQ(cube->IsNotOn(KXDPoint3(0.5, 0, 1), item, 0.01), 0);
  ASSERT_NE(item.Get(), nullptr);
  EXPECT_EQ(item->GetTopType(), KXTop1Item::Edge);
  KXDBox edgeBox;
  item->Get3DBox(edgeBox);
  EXPECT_NEAR(edgeBox.min.z, 1 - 1e-5, 1e-12) << "the top edge of the first side";
  EXPECT_NEAR(edgeBox.max.y, 1e-5, 1e-12);
  KXTop1Solid none;
  EXPECT_EQ(none.IsNotOn(KXDPoint3(0, 0, 0), item, 0.01), -1);
}

TEST(KXTop1SolidTest, VerticalExtrusions) {
  KXTestTopology b;
  KXTop1Solid* box = b.Prism(UnitSquare(), 0, 2.5);
  double bottom = 0, top = 0;
  R<KXTop1Face> bottomFace;
  EXPECT_TRUE(box->GetZExtrusionInfo(bottom, top, bottomFace));
  EXPECT_EQ(bottom, 0);
  EXPECT_EQ(top, 2.5);
  EXPECT_EQ(static_cast<KXTop1Item*>(bottomFace.Get()), box->GetFaces()[0].Get());

  // A stepped solid: three horizontal faces.
  KXTop1Solid* high = b.Prism(Points({{1, 0}, {2, 0}, {2, 1}, {1, 1}}), 0, 4);
  KXTList<R<KXTop1Item>> faces = box->GetFaces();
  faces.Add(high->GetFaces()[1]);
  KXTop1Shell* shell = b.Own(new KXTop1Shell());
  shell->SetFaces(faces);
  KXTop1Solid* stepped = b.Own(new KXTop1Solid());
  stepped->SetShell(shell);
  EXPECT_EQ(stepped->GetTopBorderOrient(0), 1);
  EXPECT_FALSE(stepped->GetZExtrusionInfo(bottom, top, bottomFace));
  EXPECT_EQ(bottom, 0);
  EXPECT_EQ(top, 4);

  // An inclined face stops the walk.
  KXGeomPlane* slope = b.Plane(KXDPoint3(0, 0, 0), KXDVector3(1, 0, 1), KXDVector3(0, 1, 0));
  faces.RemoveAll();
  faces.Add(b.PlanarFace(slope, KXTList<KXTestTopology::Loop>{}));
  faces.Add(box->GetFaces()[0]);
  KXTop1Shell* wedgeShell = b.Own(new KXTop1Shell());
  wedgeShell->SetFaces(faces);
  KXTop1Solid* wedge = b.Own(new KXTop1Solid());
  wedge->SetShell(wedgeShell);
  bottomFace = nullptr;
  EXPECT_FALSE(wedge->GetZExtrusionInfo(bottom, top, bottomFace));
  EXPECT_EQ(bottom, 1e9);
  EXPECT_EQ(bottomFace.Get(), nullptr);
}

TEST(KXTop1SolidTest, MaterialsOfTheFaces) {
  KXTestTopology b;
  KXTop1Solid* cube = b.Prism(UnitSquare(), 0, 1);
  KX3DMaterial before, after, own;
  cube->material = &before;
  KXTList<R<KXTop1Item>> faces = cube->GetFaces();
  faces[0]->material = &before;
  faces[2]->material = &own;
  cube->SetMaterialFaces(&after);
  EXPECT_EQ(cube->material.Get(), &after);
  EXPECT_EQ(cube->GetShell()->material.Get(), &after);
  EXPECT_EQ(faces[0]->material.Get(), &after);
  EXPECT_EQ(faces[1]->material.Get(), &after);
  EXPECT_EQ(faces[2]->material.Get(), &own);
  KXTop1Solid empty;
  empty.SetMaterialFaces(&own);
  EXPECT_EQ(empty.material.Get(), &own);

  cube->PutContainer();
  EXPECT_TRUE(faces[3]->IsContainer(cube));
}

TEST(KXTop1SolidTest, WalksByFaceAndNeighbours) {
  KXTestTopology b;
  KXTop1Solid* cube = b.Prism(UnitSquare(), 0, 1);
  KXTList<R<KXTop1Item>> faces = cube->GetFaces();
  KXTList<R<KXTop1Item>> others = cube->GetOtherFaces(&faces[0]->_As<KXTop1Face>());
  EXPECT_EQ(others.count, 5);
  EXPECT_EQ(others[0].Get(), faces[0].Get());
  EXPECT_EQ(cube->GetOtherFaces(nullptr).count, 0);
  KXTList<R<KXTop1Item>> list;
  cube->GetEdges(list);
  EXPECT_EQ(list.count, 12);
  cube->GetVertices(list);
  EXPECT_EQ(list.count, 8);
  R<KXTop1Vertex> first;
  cube->GetFirstVertex(first);
  EXPECT_EQ(first.Get(), faces[0]->GetTopBorderItem(0)->GetTopBorderItem(0)->GetTopBorderItem(0));

  // A solid whose face has a hole: external loops marked 1, holes 0.
  KXGeomPlane* plane = b.Plane(KXDPoint3(0, 0, 0), KXDVector3(0, 0, 1), KXDVector3(1, 0, 0));
  KXTList<KXTestTopology::Loop> loops;
  loops.Add(Points({{0, 0}, {4, 0}, {4, 4}, {0, 4}}));
  loops.Add(Points({{1, 1}, {1, 2}, {2, 2}}));
  KXTop1Face* holed = b.PlanarFace(plane, loops);
  KXTop1Shell* shell = b.Own(new KXTop1Shell());
  shell->AddFace(holed);
  shell->AddFace(&faces[1]->_As<KXTop1Face>());
  KXTop1Solid* solid = b.Own(new KXTop1Solid());
  solid->SetShell(shell);
  list.RemoveAll();
  solid->GetWires(list, 1);
  ASSERT_EQ(list.count, 3);
  EXPECT_EQ(list[0]->IsMarked(), 1);
  EXPECT_EQ(list[1]->IsMarked(), 0);
  EXPECT_EQ(list[2]->IsMarked(), 1);
  solid->GetWires(list, 1);
  EXPECT_EQ(list.count, 6);
  for (R<KXTop1Item> const& w : list) w->SetMark(0);
  solid->GetWires(list, 0);
  EXPECT_EQ(list.count, 3);
}

TEST(KXTop1SolidTest, SolidSets) {
  KXTestTopology b;
  KXTop1SolidSet* set = b.Own(new KXTop1SolidSet());
  KXDBox box;
  set->Get3DBox(box);
  EXPECT_TRUE(box.IsEmpty());
  EXPECT_EQ(set->IsValid(0), 1);
  set->AddSolid(b.Prism(UnitSquare(), 0, 1));
  set->AddSolid(b.Prism(Points({{5, 5}, {6, 5}, {6, 6}}), 2, 3));
  EXPECT_EQ(set->GetTopBorderOrient(1), 0);
  set->SetTopTag(9);
  EXPECT_EQ(Utf8(set->GetDescription2()), " [ SolidSet_9 , #2 Solids ] ");
  EXPECT_EQ(set->GetNbSolids(), 2);
  EXPECT_EQ(set->GetFaces().count, 11);
  KXTList<R<KXTop1Item>> edges;
  set->GetEdges(edges);
  EXPECT_EQ(edges.count, 21);
  set->Get3DBox(box);
  EXPECT_NEAR(box.min.x, -1e-5, 1e-12);
  EXPECT_NEAR(box.max.z, 3 + 1e-5, 1e-12);
  KXTop1Solid& s = set->GetSolid(0)->_As<KXTop1Solid>();
  EXPECT_EQ(Utf8(s.GetDescription2()), " [ Solid_" + std::to_string(s.GetTopTag()) + " : Shell_" +
                                          std::to_string(s.GetShell()->GetTopTag()) + " ] ");
  KXTList<R<KXTop1Item>> solids = set->GetSolids();
  solids.Remove(0);
  set->SetSolids(solids);
  EXPECT_EQ(set->GetNbSolids(), 1);
  EXPECT_EQ(s.GetNbRef(), 0);
  EXPECT_EQ(set->IsValid(1), 0);
}

}  // namespace

namespace {

// Half of a cylinder of radius 1 about z from 0 to 2 (the angles 0 to pi):
// its curved face, the flat face at y = 0 and two caps whose half discs are
// polygons of 32 sides.
KXTList<KXTestTopology::Loop> One(KXTestTopology::Loop const& loop) {
  KXTList<KXTestTopology::Loop> loops;
  loops.Add(loop);
  return loops;
}

TEST(KXTop1SolidTest, PointsAgainstAHalfCylinder) {
  KXTestTopology b;
  KXGeomBSplineSurf* cylinder = b.Own(new KXGeomBSplineSurf());
  ASSERT_EQ(cylinder->CreateCylinder(KXDPoint3(0, 0, 0), KXDVector3(1, 0, 0), KXDVector3(0, 1, 0), 1, 0, 2), 0);
  KXTop1Shell* shell = b.Own(new KXTop1Shell());
  shell->AddFace(b.PlanarFace(cylinder, One(Points({{0, 0}, {3.141592653589793, 0}, {3.141592653589793, 1}, {0, 1}}))));
  KXGeomPlane* flat = b.Plane(KXDPoint3(0, 0, 0), KXDVector3(0, -1, 0), KXDVector3(1, 0, 0));
  shell->AddFace(b.PlanarFace(flat, One(Points({{-1, 0}, {1, 0}, {1, 2}, {-1, 2}}))));
  for (double z : {0.0, 2.0}) {
    KXGeomPlane* cap = b.Plane(KXDPoint3(0, 0, z), KXDVector3(0, 0, z == 0 ? -1 : 1), KXDVector3(1, 0, 0));
    KXTestTopology::Loop half;
    for (int i = 0; i <= 32; ++i) {
      double const a = i * 3.141592653589793 / 32;
      half.Add(KXDPoint2(std::cos(a), (z == 0 ? -1 : 1) * std::sin(a)));
    }
    shell->AddFace(b.PlanarFace(cap, One(half)));
  }
  KXTop1Solid* solid = b.Own(new KXTop1Solid());
  solid->SetShell(shell);
  struct Case {
    KXDPoint3 p;
    int result;
  };
  Case const cases[] = {
      {{0, 0.5, 1}, 1},  {{0.5, 0.3, 0.4}, 1}, {{-0.6, 0.6, 1.7}, 1}, {{0, 1.5, 1}, -1},
      {{0, -0.5, 1}, -1}, {{0, 0.5, 2.5}, -1},  {{0.9, 0.9, 1}, -1},    {{0, 0.5, -0.3}, -1},
  };
  for (Case const& c : cases) {
    R<KXTop1Item> item;
    EXPECT_EQ(solid->IsNotOn(c.p, item, 1e-6), c.result) << c.p.x << "," << c.p.y << "," << c.p.z;
  }
  // On the curved face, where the surface is exact (angle 0 is a knot).
  R<KXTop1Item> item;
  EXPECT_EQ(solid->IsNotOn(KXDPoint3(std::cos(0.2), std::sin(0.2), 1), item, 0.01), 0);
  ASSERT_NE(item.Get(), nullptr);
  EXPECT_EQ(item.Get(), shell->GetTopBorderItem(0));
  double bottom, top;
  R<KXTop1Face> bottomFace;
  EXPECT_FALSE(solid->GetZExtrusionInfo(bottom, top, bottomFace)) << "a curved face is no plane";
}

}  // namespace
