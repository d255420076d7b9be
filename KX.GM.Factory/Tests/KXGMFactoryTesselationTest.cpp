// The factory's tessellation of edges and faces, the display groups built
// from it, face measures and materials.

#include <gtest/gtest.h>

#include <cmath>

#include "KX3DGroup.h"
#include "KXDCircle.h"
#include "KXGMFactory.h"
#include "KXGMFactoryTestKit.h"
#include "KXTestErrors.h"
#include "KXTestFactory.h"
#include "KXTop1Shell.h"
#include "KXTop1Solid.h"
#include "KXTop1SolidSet.h"

namespace {

constexpr double kPi = 3.141592653589793;

KXTestTopology::Loop Square(double x0, double y0, double size, bool clockwise = false) {
  KXTestTopology::Loop loop;
  loop.Add(KXDPoint2(x0, y0));
  if (clockwise) {
    loop.Add(KXDPoint2(x0, y0 + size));
    loop.Add(KXDPoint2(x0 + size, y0 + size));
    loop.Add(KXDPoint2(x0 + size, y0));
  } else {
    loop.Add(KXDPoint2(x0 + size, y0));
    loop.Add(KXDPoint2(x0 + size, y0 + size));
    loop.Add(KXDPoint2(x0, y0 + size));
  }
  return loop;
}

R<KXTop1Face> Face(KXTestFactory& b, KXGMFactory& f, KXTList<KXTestTopology::Loop> const& loops) {
  return R<KXTop1Face>(b.PlanarFace(f.GetPlaneZ0().Get(), loops));
}

R<KX3DGeometryModel> Mesh(KXGMFactory& f, R<KXTop1Face> const& face, int option = 2) {
  R<KX3DGeometryModel> model;
  f.GetFaceTesselation(face, option, model);
  return model;
}

// The area of a mesh and the sum of its triangles' normals.
double Area(KX3DGeometryModel const& m, KXDVector3* normalSum = nullptr) {
  double total = 0;
  KXDVector3 sum(0, 0, 0);
  for (int i = 0; i + 2 < m.indices.count; i += 3) {
    KXDPoint3 const& a = m.vertices[m.indices[i]].position;
    KXDVector3 const c = (m.vertices[m.indices[i + 1]].position - a).Cross(m.vertices[m.indices[i + 2]].position - a);
    total += 0.5 * std::sqrt(c.Dot(c));
    sum = sum + c;
  }
  if (normalSum) *normalSum = sum;
  return total;
}

KX3DGroup& Group(R<KX3DObject> const& object) { return *static_cast<KX3DGroup*>(object.Get()); }

R<KXTop1Edge> FirstEdge(KXGMFactory& f) {
  KXTList<R<KXTop1Item>> edges;
  f.GetTopItemListFromToType(-1, -1, edges, KXTop1Item::Edge);
  return R<KXTop1Edge>(&edges[0]->_As<KXTop1Edge>());
}

TEST(KXGMFactoryTesselationTest, EdgePolylines) {
  KXGMFactory f;
  KXTestFactory b(&f);
  b.Box(0, 0, 0, 4, 2, 1);
  R<KXTop1Edge> edge = FirstEdge(f);
  KXTList<KXDPoint3> out;
  // Option 4 computes nothing: an edge never computed has no points.
  f.GetEdgeTesselation(edge, KXGMFactory::kTessFacesOnly, out, 0, 1);
  EXPECT_EQ(out.count, 0);

  // A straight edge: its two ends and their parameters.
  f.GetEdgeTesselation(edge, KXGMFactory::kTessAgain, out, 0, 1);
  ASSERT_EQ(out.count, 2);
  KXTList<double> const whole = f.GetEdgeParams().Get(edge->GetTopTag());
  ASSERT_EQ(whole.count, 2);
  KXDPoint3 const start = out[0], end = out[1];
  double const length = whole[1] - whole[0];
  EXPECT_NEAR(std::sqrt((end - start).Dot(end - start)), std::fabs(length), 1e-9);

  // (0.5, 0.5): from the middle to three quarters of the edge.
  f.ComputeEdgeTesselation(edge, KXGMFactory::kTessAgain, 0.5, 0.5);
  KXTList<double> const part = f.GetEdgeParams().Get(edge->GetTopTag());
  ASSERT_EQ(part.count, 2);
  EXPECT_NEAR(part[0], whole[0] + 0.5 * length, 1e-12);
  EXPECT_NEAR(part[1], whole[0] + 0.75 * length, 1e-12);

  // Option 1 keeps what is cached.
  f.ComputeEdgeTesselation(edge, KXGMFactory::kTessIfEmpty, 0, 1);
  EXPECT_EQ(f.GetEdgeParams().Get(edge->GetTopTag())[0], part[0]);

  // With the curve against the edge, the limits come end first and the
  // lists are turned round: the polyline still runs from the edge's start.
  edge->InvertGeomRep(0);
  f.GetEdgeTesselation(edge, KXGMFactory::kTessAgain, out, 0, 1);
  ASSERT_EQ(out.count, 2);
  EXPECT_EQ(out[0], start);
  EXPECT_EQ(out[1], end);
  edge->InvertGeomRep(0);

  // Without the debugging flag curve polylines leave the output alone.
  short o = 0;
  R<KXGeomCurve> curve = edge->GetCurveRep(0, o);
  KXTList<KXDPoint3> untouched;
  untouched.Add(KXDPoint3(7, 7, 7));
  f.GetCurveTesselation(curve, KXGMFactory::kTessAgain, untouched, -1e9, 1e9);
  ASSERT_EQ(untouched.count, 1);
  EXPECT_EQ(untouched[0].x, 7);
  // With it, a straight curve gives its two clamped ends.
  f.SetVisuDebug(1);
  f.GetCurveTesselation(curve, KXGMFactory::kTessReset, untouched, -1e9, 1e9);
  EXPECT_EQ(untouched.count, 2);
}

// Vertex crosses exist for debugging only; a vertex the factory does not
// know has no cache entry. The whole-factory calls skip hidden items when
// asked to.
TEST(KXGMFactoryTesselationTest, VerticesAndWholeFactoryCalls) {
  KXGMFactory f;
  KXTestFactory b(&f);
  b.Box(0, 0, 0, 1, 1, 1);
  KXTList<R<KXTop1Item>> vertices;
  f.GetTop1ItemList(vertices, 0);
  ASSERT_EQ(vertices.count, 8);
  R<KXTop1Vertex> vertex(&vertices[0]->_As<KXTop1Vertex>());
  KXTList<KXDPoint3> out;
  out.Add(KXDPoint3(1, 2, 3));
  f.GetVertexTesselation(vertex, KXGMFactory::kTessAgain, out);
  EXPECT_EQ(out.count, 0);
  f.SetVisuDebug(1);
  f.GetVertexTesselation(vertex, KXGMFactory::kTessAgain, out);
  ASSERT_EQ(out.count, 9);
  KXDPoint3 position;
  vertex->Get3DPosition(0, position);
  EXPECT_EQ(out[0], position);
  EXPECT_EQ(out[1], position + KXDVector3(10, 0, 0));
  EXPECT_EQ(out[8], position - KXDVector3(0, 0, 10));

  KXTop1Vertex loose;
  KXError::GetLastError().Clear();
  f.ComputeVertexTesselation(R<KXTop1Vertex>(&loose), KXGMFactory::kTessAgain);
  EXPECT_TRUE(KXTest::HasErrorKey("ComputeVertexTesselation.NoTesselationSaved"));

  KXTList<R<KXTop1Item>> faces;
  f.GetTopItemListFromToType(-1, -1, faces, KXTop1Item::Face);
  faces[1]->flags &= ~KX3DObject::Visible;
  f.ComputeAllFacesTesselation(1, KXGMFactory::kTessAgain);
  for (int i = 0; i < faces.count; ++i) {
    R<KX3DGeometryModel> m;
    faces[i]->GetTesselationModel(m);
    EXPECT_EQ(m->triangleCount, i == 1 ? 0 : 2) << "face " << i;
  }
  f.ComputeAllFacesTesselation(0, KXGMFactory::kTessAgain);
  R<KX3DGeometryModel> hidden;
  faces[1]->GetTesselationModel(hidden);
  EXPECT_EQ(hidden->triangleCount, 2);
}

TEST(KXGMFactoryTesselationTest, FaceMeshesAndMeasures) {
  KXGMFactory f;
  KXTestFactory b(&f);
  // A unit square: two triangles, centre (0.5, 0.5, 0), area 1.
  KXTList<KXTestTopology::Loop> loops;
  loops.Add(Square(0, 0, 1));
  R<KXTop1Face> unit = Face(b, f, loops);
  double area = -1;
  KXDPoint3 const centre = f.GetFaceCenter(unit, area);
  EXPECT_EQ(area, 1);
  EXPECT_NEAR(centre.x, 0.5, 1e-12);
  EXPECT_NEAR(centre.y, 0.5, 1e-12);
  EXPECT_NEAR(centre.z, 0, 1e-12);
  EXPECT_EQ(Mesh(f, unit, 1)->triangleCount, 2);
  EXPECT_EQ(f.GetTopSurface(R<KXTop1Item>(unit.Get())), 1);

  // A face with a hole: 8 triangles, normals +z, counter-clockwise.
  loops.RemoveAll();
  loops.Add(Square(0, 0, 10));
  loops.Add(Square(3, 3, 4, true));
  R<KX3DGeometryModel> holed = Mesh(f, Face(b, f, loops));
  ASSERT_TRUE(holed.Get());
  EXPECT_EQ(holed->triangleCount, 8);
  KXDVector3 normals;
  EXPECT_NEAR(Area(*holed, &normals), 84, 1e-9);
  EXPECT_GT(normals.z, 0);
  for (int i = 0; i < holed->vertices.count; ++i) EXPECT_EQ(holed->vertices[i].normal.z, 1);

  // Orientation -1 on a plane: triangles turned round and normals negated.
  loops.RemoveAll();
  loops.Add(Square(0, 0, 2, true));
  R<KXTop1Face> flipped = Face(b, f, loops);
  flipped->InvertSurfRep();
  R<KX3DGeometryModel> down = Mesh(f, flipped);
  ASSERT_TRUE(down.Get());
  EXPECT_EQ(down->triangleCount, 2);
  EXPECT_NEAR(Area(*down, &normals), 4, 1e-12);
  EXPECT_LT(normals.z, 0);
  for (int i = 0; i < down->vertices.count; ++i) EXPECT_EQ(down->vertices[i].normal.z, -1);

  // A box of 1 by 2 by 3 has 22 of surface; an edge none.
  KXTop1Solid* box = b.Box(0, 0, 0, 1, 2, 3);
  EXPECT_NEAR(f.GetTopSurface(R<KXTop1Item>(box)), 22, 1e-12);
  EXPECT_EQ(f.GetTopSurface(R<KXTop1Item>(FirstEdge(f).Get())), 0);

  // A mesh without area has no centre: (-999, -999, -999) and area 0.
  R<KX3DGeometryModel> flat = Mesh(f, unit);
  for (int i = 0; i < flat->vertices.count; ++i) flat->vertices[i].position = KXDPoint3(1, 1, 1);
  area = -1;
  KXDPoint3 const none = f.GetFaceCenter(unit, area);
  EXPECT_EQ(none.x, -999);
  EXPECT_EQ(none.y, -999);
  EXPECT_EQ(none.z, -999);
  EXPECT_EQ(area, 0);
  // No face: the centre stays (-999, ...) and the area untouched.
  area = 5;
  EXPECT_EQ(f.GetFaceCenter(R<KXTop1Face>(), area).x, -999);
  EXPECT_EQ(area, 5);
}

// The triangulation buffers hold 9,999 points and 1,000 loops: a larger face
// keeps an empty mesh with an error instead of being triangulated from part
// of its points.
TEST(KXGMFactoryTesselationTest, FaceBeyondTheBuffersKeepsAnEmptyMesh) {
  KXGMFactory f;
  KXTestFactory b(&f);
  KXTList<KXTestTopology::Loop> many;
  KXTestTopology::Loop circle;
  for (int i = 0; i < 10000; ++i)
    circle.Add(KXDPoint2(1000 * std::cos(2 * kPi * i / 10000), 1000 * std::sin(2 * kPi * i / 10000)));
  many.Add(circle);
  R<KXTop1Face> big = Face(b, f, many);
  KXError::GetLastError().Clear();
  R<KX3DGeometryModel> m = Mesh(f, big);
  ASSERT_TRUE(m.Get());
  EXPECT_EQ(m->vertices.count, 0);
  EXPECT_EQ(m->triangleCount, 0);
  EXPECT_TRUE(KXTest::HasErrorKey("ComputeFaceTesselation.TooManyPoints"));

  // 9,999 points fit.
  circle.Remove(circle.count - 1);
  many.RemoveAll();
  many.Add(circle);
  m = Mesh(f, Face(b, f, many));
  EXPECT_EQ(m->triangleCount, 9997);

  // 1,001 loops do not.
  many.RemoveAll();
  many.Add(Square(0, 0, 1000));
  for (int i = 0; i < 1000; ++i) many.Add(Square(10 + 30 * (i % 30), 10 + 30 * (i / 30), 5, true));
  KXError::GetLastError().Clear();
  m = Mesh(f, Face(b, f, many));
  EXPECT_EQ(m->vertices.count, 0);
  EXPECT_TRUE(KXTest::HasErrorKey("ComputeFaceTesselation.TooManyPoints"));

}

// Loops the triangulator refuses (a hole that crosses the outline) leave the
// face without a mesh, with the error recorded.
TEST(KXGMFactoryTesselationTest, RefusedLoopsLeaveAnEmptyMesh) {
  KXGMFactory f;
  KXTestFactory b(&f);
  KXTestTopology::Loop hole;
  for (KXDPoint2 p : {KXDPoint2(5, 5), KXDPoint2(5, 15), KXDPoint2(6, 15), KXDPoint2(6, 5)}) hole.Add(p);
  KXTList<KXTestTopology::Loop> loops;
  loops.Add(Square(0, 0, 10));
  loops.Add(hole);
  R<KXTop1Face> face = Face(b, f, loops);
  KXError::GetLastError().Clear();
  R<KX3DGeometryModel> m = Mesh(f, face);
  ASSERT_TRUE(m.Get());
  EXPECT_EQ(m->vertices.count, 0);
  EXPECT_EQ(m->indices.count, 0);
  EXPECT_TRUE(KXTest::HasErrorKey("ComputeFaceTesselation.TrapezoidationFailed"));
}

TEST(KXGMFactoryTesselationTest, DisplayGroupsOfASolid) {
  KXGMFactory f;
  KXTestFactory b(&f);
  KXTop1Solid* box = b.Box(0, 0, 0, 1, 2, 3);
  R<KXTop1Item> solid(box);
  KXTList<R<KXTop1Item>> faces = box->GetFaces();

  // One reference per face, in the solid's order.
  R<KX3DObject> out;
  ASSERT_EQ(f.ComputeOwnMesh(solid, out, 0), 0);
  KX3DGroup& group = Group(out);
  ASSERT_EQ(group.children.count, 6);
  for (int i = 0; i < 6; ++i) {
    R<KX3DGeometry> g;
    faces[i]->GetTesselation(g);
    EXPECT_EQ(group.children[i].object.Get(), g.Get()) << "face " << i;
  }
  delete out.Get();

  // Merged: one reference to the solid's own geometry with all 12 triangles,
  // also on a second call.
  for (int call = 0; call < 2; ++call) {
    R<KX3DObject> merged;
    ASSERT_EQ(f.ComputeOwnMesh(solid, merged, 1), 0);
    ASSERT_EQ(Group(merged).children.count, 1);
    R<KX3DGeometryModel> model;
    box->GetTesselationModel(model);
    EXPECT_EQ(model->indices.count, 36) << "call " << call;
    R<KX3DGeometry> g;
    box->GetTesselation(g);
    EXPECT_EQ(Group(merged).children[0].object.Get(), g.Get());
    delete merged.Get();
  }
  EXPECT_EQ(box->GetOneTesselation3D(), 1);

  // A face merged is its own mesh, not doubled.
  for (int call = 0; call < 2; ++call) {
    R<KX3DObject> one;
    ASSERT_EQ(f.ComputeOwnMesh(faces[0], one, 1), 0);
    ASSERT_EQ(Group(one).children.count, 1);
    R<KX3DGeometryModel> model;
    faces[0]->GetTesselationModel(model);
    EXPECT_EQ(model->indices.count, 6) << "call " << call;
    delete one.Get();
  }

  // An out that holds an object: 1, only the one-mesh flag changes.
  R<KX3DObject> held(new KX3DGroup());
  EXPECT_EQ(f.ComputeOwnMesh(solid, held, 0), 1);
  EXPECT_EQ(Group(held).children.count, 0);
  EXPECT_EQ(box->GetOneTesselation3D(), 0);
  delete held.Get();

  // A wire: 1 and a new empty group.
  R<KX3DObject> wireGroup;
  EXPECT_EQ(f.ComputeOwnMesh(R<KXTop1Item>(faces[0]->GetTopBorderItem(0)), wireGroup, 0), 1);
  ASSERT_TRUE(wireGroup.Get());
  EXPECT_EQ(Group(wireGroup).children.count, 0);
  delete wireGroup.Get();
}

TEST(KXGMFactoryTesselationTest, MaterialsOfDisplayGroups) {
  KXGMFactory f;
  KXTestFactory b(&f);
  KXTop1Solid* first = b.Box(0, 0, 0, 1, 1, 1);
  KXTop1Solid* second = b.Box(2, 0, 0, 3, 1, 1);
  KX3DMaterial own, solidMaterial;
  KXTList<R<KXTop1Item>> faces = first->GetFaces();
  faces[0]->material = R<KX3DMaterial>(&own);

  // A face with its own material keeps it; the others of a solid without a
  // material get none.
  R<KX3DObject> out;
  ASSERT_EQ(f.ComputeOwnMesh(R<KXTop1Item>(first), out, 0), 0);
  KX3DGroup& g = Group(out);
  EXPECT_EQ(g.children[0].object->material.Get(), &own);
  for (int i = 1; i < 6; ++i) EXPECT_FALSE(g.children[i].object->material.Get()) << i;
  delete out.Get();

  // In a solid set whose faces all lie in solids, a face without its own
  // material is drawn with the set's material when its solid has one, and
  // without a material when its solid has none.
  KXTList<R<KXTop1Solid>> pair;
  pair.Add(R<KXTop1Solid>(first));
  pair.Add(R<KXTop1Solid>(second));
  R<KXTop1SolidSet> set = f.CreateSolidSet_FromSolids(pair);
  ASSERT_TRUE(set.Get());
  first->material = R<KX3DMaterial>(&solidMaterial);
  KX3DMaterial setMaterial;
  set->material = R<KX3DMaterial>(&setMaterial);
  R<KX3DObject> setGroup;
  ASSERT_EQ(f.ComputeOwnMesh(R<KXTop1Item>(set.Get()), setGroup, 0), 0);
  KX3DGroup& sg = Group(setGroup);
  ASSERT_EQ(sg.children.count, 12);
  EXPECT_EQ(sg.material.Get(), &setMaterial);
  EXPECT_EQ(sg.children[0].object->material.Get(), &own);
  for (int i = 1; i < 6; ++i) EXPECT_EQ(sg.children[i].object->material.Get(), &setMaterial) << i;
  for (int i = 6; i < 12; ++i) EXPECT_FALSE(sg.children[i].object->material.Get()) << i;
  delete setGroup.Get();
  first->material = R<KX3DMaterial>();

  // The factory's group colours the first solid's faces with the first
  // material, the second's with the second, a third's with the third.
  KXTop1Solid* third = b.Box(4, 0, 0, 5, 1, 1);
  R<KX3DObject> all;
  ASSERT_EQ(f.ComputeOwnMesh(all, 0), 0);
  KX3DGroup& everything = Group(all);
  EXPECT_EQ(everything.children.count, 18);
  for (KXTop1Solid* s : {first, second, third}) {
    int const expected = s == first ? 0 : s == second ? 1 : 2;
    for (R<KXTop1Item> const& face : s->GetFaces()) {
      R<KX3DGeometry> geometry;
      face->GetTesselation(geometry);
      EXPECT_EQ(geometry->material.Get(), f.GetMaterial(expected).Get()) << "solid " << expected;
    }
  }
  delete all.Get();
  // Merged, the factory's group is one new geometry of every face.
  R<KX3DObject> merged;
  ASSERT_EQ(f.ComputeOwnMesh(merged, 1), 0);
  ASSERT_EQ(Group(merged).children.count, 1);
  KX3DGroup::DeleteAll(merged, 1);

  // Materials by type: a solid that has the type takes it alone; with no
  // type nothing changes; a tag changes the item's own material only.
  second->AddType(u"Wall", 0);
  KXTList<KXString> types;
  types.Add(KXString(u"Wall"));
  f.ApplyMaterial(R<KXTop1Item>(second), types, R<KX3DMaterial>(&solidMaterial));
  EXPECT_EQ(second->material.Get(), &solidMaterial);
  for (R<KXTop1Item> const& face : second->GetFaces()) EXPECT_FALSE(face->material.Get());
  KXTList<R<KXTop1Item>> thirdFaces = third->GetFaces();
  thirdFaces[2]->AddType(u"Wall", 0);
  f.ApplyMaterial(R<KXTop1Item>(third), KXTList<KXString>(), R<KX3DMaterial>(&solidMaterial));
  EXPECT_FALSE(thirdFaces[2]->material.Get());
  f.ApplyMaterial(R<KXTop1Item>(third), types, R<KX3DMaterial>(&solidMaterial));
  EXPECT_EQ(thirdFaces[2]->material.Get(), &solidMaterial);
  EXPECT_FALSE(thirdFaces[1]->material.Get());
  f.ChangeMaterialFromTag(first->GetTopTag(), R<KX3DMaterial>(&solidMaterial));
  EXPECT_EQ(first->material.Get(), &solidMaterial);
  EXPECT_EQ(faces[0]->material.Get(), &own);

  // Meshes paired with the faces' types.
  KXTList<R<KX3DGeometry>> geoms;
  KXTList<KXTop1Item::NameSet> names;
  f.GetGeomAndTypes(R<KXTop1Item>(third), geoms, names);
  ASSERT_EQ(geoms.count, 6);
  ASSERT_EQ(names.count, 6);
  EXPECT_TRUE(names[2].Contains(u"Wall"));
  for (R<KXTop1Item> const& face : first->GetFaces()) face->material = R<KX3DMaterial>();
  second->material = R<KX3DMaterial>();
  third->material = R<KX3DMaterial>();
  first->material = R<KX3DMaterial>();
  for (R<KXTop1Item> const& face : third->GetFaces()) face->material = R<KX3DMaterial>();
}

// A kernel cylinder: every face meshed, the side closing across the seam
// (the volume counts both halves of the side).
TEST(KXGMFactoryTesselationTest, CylinderSideClosesAcrossTheSeam) {
  KXGMFactory f;
  R<KXTop1Solid> cylinder =
      f.CreateCylinder(KXDPoint3(0, 0, 0), KXDVector3(0, 0, 1), KXDVector3(1, 0, 0), 0, 50, 20);
  ASSERT_TRUE(cylinder.Get()) << KXTest::ErrorKeys();
  R<KX3DObject> out;
  ASSERT_EQ(f.ComputeOwnMesh(R<KXTop1Item>(cylinder.Get()), out, 0), 0);
  delete out.Get();
  double volume = 0;
  for (R<KXTop1Item> const& face : cylinder->GetFaces()) {
    R<KX3DGeometryModel> m;
    face->GetTesselationModel(m);
    EXPECT_GT(m->triangleCount, 0) << "face " << face->GetTopTag();
    for (int i = 0; i + 2 < m->indices.count; i += 3) {
      KXDPoint3 const& a = m->vertices[m->indices[i]].position;
      KXDPoint3 const& b = m->vertices[m->indices[i + 1]].position;
      KXDPoint3 const& c = m->vertices[m->indices[i + 2]].position;
      volume += KXDVector3(a.x, a.y, a.z).Dot(KXDVector3(b.x, b.y, b.z).Cross(KXDVector3(c.x, c.y, c.z))) / 6;
    }
  }
  // The side is cut into chords within the linear sag (5): the volume of an
  // inscribed prism, a few percent under the cylinder's.
  EXPECT_LT(volume, kPi * 20 * 20 * 50);
  EXPECT_GT(volume, 0.95 * kPi * 20 * 20 * 50);
}

// A square slab with a round hole, extruded: every face meshed and the
// volume of the square less the hole (its side cut into chords).
TEST(KXGMFactoryTesselationTest, RoundHoleSideClosesAcrossTheSeam) {
  KXGMFactory f;
  R<KXGeomSurf> plane(f.GetPlaneZ0().Get());
  KXTList<KXDPoint2> square;
  for (KXDPoint2 p : {KXDPoint2(-100, -100), KXDPoint2(100, -100), KXDPoint2(100, 100), KXDPoint2(-100, 100),
                      KXDPoint2(-100, -100)})
    square.Add(p);
  R<KXTop1Wire> outer = f.CreateWire_From2DPoints(square, plane, 0);
  R<KXTop1Wire> hole = f.CreateWire_FromCircle2D(KXDCircle(30, KXDPoint2(10, 0)), plane);
  ASSERT_TRUE(outer.Get() && hole.Get()) << KXTest::ErrorKeys();
  hole->InvertWire();
  KXTList<R<KXTop1Wire>> holes;
  holes.Add(hole);
  R<KXTop1Face> face = f.CreateFace_FromWires(outer, holes);
  ASSERT_TRUE(face.Get()) << KXTest::ErrorKeys();
  R<KXTop1Solid> solid = f.CreateSolid_ExtrudeFace(face, 40);
  ASSERT_TRUE(solid.Get()) << KXTest::ErrorKeys();
  R<KX3DObject> out;
  ASSERT_EQ(f.ComputeOwnMesh(R<KXTop1Item>(solid.Get()), out, 0), 0);
  delete out.Get();
  double volume = 0;
  for (R<KXTop1Item> const& fc : solid->GetFaces()) {
    R<KX3DGeometryModel> m;
    fc->GetTesselationModel(m);
    EXPECT_GT(m->triangleCount, 0) << "face " << fc->GetTopTag();
    for (int i = 0; i + 2 < m->indices.count; i += 3) {
      KXDPoint3 const& a = m->vertices[m->indices[i]].position;
      KXDPoint3 const& b = m->vertices[m->indices[i + 1]].position;
      KXDPoint3 const& c = m->vertices[m->indices[i + 2]].position;
      volume += KXDVector3(a.x, a.y, a.z).Dot(KXDVector3(b.x, b.y, b.z).Cross(KXDVector3(c.x, c.y, c.z))) / 6;
    }
  }
  double const square40 = 200.0 * 200 * 40, hole40 = kPi * 30 * 30 * 40;
  EXPECT_GT(volume, square40 - hole40) << "the hole's side is cut into chords inside the circle";
  EXPECT_LT(volume, square40 - 0.95 * hole40);
}

}  // namespace
