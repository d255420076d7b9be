#pragma once
// Helpers of the tests of the scene's indexes and walks: closed box meshes
// (each face split along the diagonal through its lower corner), rectangles,
// one-triangle and solid box geometries, and the count of the event log's
// warnings of a category.

#include <vector>

#include "KX3DGeometry.h"
#include "KX3DGeometryModel.h"
#include "KX3DGeometryVisu.h"
#include "KXEventLog.h"
#include "KXXmlDom.h"

namespace {

// The eight corners of a box and its twelve outward triangles.
inline void BoxCorners(KXPoint3 const& lo, KXPoint3 const& hi, std::vector<KXPoint3>& corners,
                       std::vector<int>& triangles) {
  for (int i = 0; i < 8; ++i)
    corners.push_back(KXPoint3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z));
  triangles = {0, 2, 3, 0, 3, 1,   // bottom
               4, 5, 7, 4, 7, 6,   // top, split along (lo.x, lo.y) - (hi.x, hi.y)
               0, 1, 5, 0, 5, 4,   // y = lo
               2, 6, 7, 2, 7, 3,   // y = hi
               0, 4, 6, 0, 6, 2,   // x = lo
               1, 3, 7, 1, 7, 5};  // x = hi
}

/// A closed box mesh, owned by the caller (or the cell manager it keys).
inline KX3DGeometryVisu* BoxMesh(KXPoint3 const& lo, KXPoint3 const& hi) {
  std::vector<KXPoint3> corners;
  std::vector<int> triangles;
  BoxCorners(lo, hi, corners, triangles);
  KX3DGeometryVisu* mesh = new KX3DGeometryVisu;
  for (KXPoint3 const& p : corners) mesh->vertices.Add()->position = p;
  for (int i : triangles) mesh->indices.Add(i);
  mesh->triangleCount = static_cast<int>(triangles.size() / 3);
  return mesh;
}

/// The rectangle o, o + u, o + u + v, o + v as two triangles.
inline KX3DGeometryVisu* RectMesh(KXPoint3 const& o, KXVector3 const& u, KXVector3 const& v) {
  KX3DGeometryVisu* mesh = new KX3DGeometryVisu;
  for (KXPoint3 const& p : {o, o + u, o + u + v, o + v}) mesh->vertices.Add()->position = p;
  for (int i : {0, 1, 2, 0, 2, 3}) mesh->indices.Add(i);
  mesh->triangleCount = 2;
  return mesh;
}

/// A solid box as a geometry (its sphere set).
inline void SetBox(KX3DGeometry& geometry, KXPoint3 const& lo, KXPoint3 const& hi) {
  std::vector<KXPoint3> corners;
  std::vector<int> triangles;
  BoxCorners(lo, hi, corners, triangles);
  KX3DGeometryModel model;
  for (KXPoint3 const& p : corners) model.AddVertex(p.x, p.y, p.z);
  for (int i : triangles) model.indices.Add(i);
  model.triangleCount = static_cast<KXInteger>(triangles.size() / 3);
  EXPECT_EQ(geometry.Set(model), 0);
}

/// A new geometry of the triangle a, b, c, or of its three vertices only;
/// the caller deletes it.
inline R<KX3DGeometry> NewTriangle(KXPoint3 const& a, KXPoint3 const& b, KXPoint3 const& c, bool withTriangle = true) {
  KX3DGeometryModel model;
  for (KXPoint3 const& p : {a, b, c}) model.AddVertex(p.x, p.y, p.z);
  if (withTriangle) {
    for (KXInteger i : {0, 1, 2}) model.indices.Add(i);
    model.triangleCount = 1;
  }
  R<KX3DGeometry> g(new KX3DGeometry);
  EXPECT_EQ(g->Set(model), 0);
  return g;
}

/// The warnings of that category in the event log's ring.
inline int Warnings(char16_t const* category) {
  KXXmlDom dom;
  KXEventLog::GetRoundBuffer(dom);
  int count = 0;
  for (KXXmlDom const& log : dom.children)
    for (KXXmlDom const& e : log.children)
      count += e.GetAttribute(KXString(u"level")) == KXString(u"warning") &&
               e.GetAttribute(KXString(u"category")) == KXString(category);
  return count;
}

}  // namespace
