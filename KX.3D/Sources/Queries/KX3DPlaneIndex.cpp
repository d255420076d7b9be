#include "KX3DPlaneIndex.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Scene/KX3DCast.h"
#include "KX3DGeometry.h"
#include "KX3DGeometryVisu.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KX3DOccurence.h"

KX_DEFINE_TYPE(KX3DPlaneIndex, KXObject)

namespace {

// Visits the cells from the start cell toward the end cell, max(|dx|, |dy|)
// of them, the start first and the end never; stops when visit answers true.
template <class Visit>
void StepLine(int x0, int y0, int x1, int y1, Visit const& visit) {
  int const dx = x1 - x0, dy = y1 - y0;
  int const sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  int const ax = std::abs(dx), ay = std::abs(dy);
  int x = x0, y = y0, acc = 0;
  if (ay < ax) {
    for (int i = 0; i < ax; ++i) {
      if (visit(x, y)) return;
      acc += ay;
      x += sx;
      if (acc > ax) {
        y += sy;
        acc -= ax;
      }
    }
  } else {
    for (int i = 0; i < ay; ++i) {
      if (visit(x, y)) return;
      acc += ax;
      if (acc > ay) {
        x += sx;
        acc -= ay;
      }
      y += sy;
    }
  }
}

// A grid coordinate times the cell count, truncated toward zero; values far
// outside the grid are held at a bound that keeps the stepping in range.
int CellOf(KXFloat gridValue, int cells) {
  double const v = double(gridValue) * cells;
  if (!(v > -1e8)) return -100000000;
  if (v > 1e8) return 100000000;
  return static_cast<int>(v);
}

}  // namespace

KX3DPlaneIndex::~KX3DPlaneIndex() { std::free(bits); }

int KX3DPlaneIndex::Create(int newWidth, int newHeight, KXPoint3 const& newOrigin, KXVector3 const& newU,
                           KXVector3 const& newV) {
  std::free(bits);
  bits = nullptr;
  KXVector3 n = newU.Cross(newV);
  n.Normalize();
  plane = KXPlane::Create(newOrigin, n);
  KXTransform3 frame;
  KXFloat const rows[4][3] = {{newU.x, newU.y, newU.z}, {newV.x, newV.y, newV.z}, {n.x, n.y, n.z},
                              {newOrigin.x, newOrigin.y, newOrigin.z}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) frame(r, c) = rows[r][c];
  if (frame.GetInverse3(toGrid)) toGrid = KXTransform3();
  width = newWidth > 0 ? newWidth : 0;
  height = newHeight > 0 ? newHeight : 0;
  size_t const bytes = (static_cast<size_t>(width) * static_cast<size_t>(height) + 7) / 8;
  bits = static_cast<unsigned char*>(std::calloc(bytes ? bytes : 1, 1));
  origin = newOrigin;
  u = newU;
  v = newV;
  return 0;
}

int KX3DPlaneIndex::IsSet(int x, int y) const {
  if (!bits || x < 0 || y < 0 || x >= width || y >= height) return 0;
  size_t const i = static_cast<size_t>(x) + static_cast<size_t>(width) * static_cast<size_t>(y);
  return bits[i / 8] >> (i % 8) & 1;
}

void KX3DPlaneIndex::_Set(int x, int y) {
  if (!bits || x < 0 || y < 0 || x >= width || y >= height) return;
  size_t const i = static_cast<size_t>(x) + static_cast<size_t>(width) * static_cast<size_t>(y);
  bits[i / 8] = static_cast<unsigned char>(bits[i / 8] | 1u << (i % 8));
}

int KX3DPlaneIndex::Add(KXPoint3 const& a, KXPoint3 const& b, KXPoint3 const& c) {
  KXFloat const da = plane.GetValue(a), db = plane.GetValue(b), dc = plane.GetValue(c);
  if ((da < 0 && db < 0 && dc < 0) || (da > 0 && db > 0 && dc > 0)) return 0;
  // Touching the plane at one corner only.
  if ((da == 0 && ((db > 0 && dc > 0) || (db < 0 && dc < 0))) ||
      (db == 0 && ((da > 0 && dc > 0) || (da < 0 && dc < 0))) ||
      (dc == 0 && ((da > 0 && db > 0) || (da < 0 && db < 0))))
    return 0;
  auto lone = [](KXFloat d, KXFloat o1, KXFloat o2) {
    return (d > 0 && o1 <= 0 && o2 <= 0) || (d < 0 && o1 >= 0 && o2 >= 0);
  };
  KXPoint3 p, q;
  if (lone(da, db, dc)) {
    p = plane.Intersect(a, b);
    q = plane.Intersect(a, c);
  } else if (lone(db, da, dc)) {
    p = plane.Intersect(b, a);
    q = plane.Intersect(b, c);
  } else {
    p = plane.Intersect(c, b);
    q = plane.Intersect(c, a);
  }
  KXPoint3 const gp = toGrid * p, gq = toGrid * q;
  if ((gp.x < 0 && gq.x < 0) || (gp.y < 0 && gq.y < 0) || (gp.x > 1 && gq.x > 1) || (gp.y > 1 && gq.y > 1)) return 0;
  StepLine(CellOf(gp.x, width), CellOf(gp.y, height), CellOf(gq.x, width), CellOf(gq.y, height), [&](int x, int y) {
    _Set(x, y);
    return false;
  });
  return 0;
}

int KX3DPlaneIndex::_Add(KX3DObject* object, KXTransform3 const& transform, int depth) {
  if (!object || !(object->flags & KX3DObject::Visible)) return 0;
  if (object->material && object->material->opacity < 0.7f) return 0;
  KXSphere const& s = object->sphere;
  if (!(std::fabs(plane.GetValue(transform * s.centre)) <= s.radius)) return 0;
  if (KX3DGroup* group = KX3DAsGroup(object)) {
    // Paths deeper than an occurrence holds are beyond what the scene supports.
    if (depth >= KX3DOccurence::kMaxDepth) return 0;
    for (KX3DReference const& r : group->children) {
      KXTransform3 t = transform;
      r.AddTransfo(t);
      _Add(r.object, t, depth + 1);
    }
    return 0;
  }
  if (KX3DGeometry* geometry = KX3DAsGeometry(object)) {
    KX3DGeometryVisu mesh;
    if (geometry->Get(mesh, KX3DGeometry::NoNormals)) return 0;
    KXInteger const n = mesh.vertices.GetCount();
    KX3DGeometryVisu::Iterator it = mesh.GetIterator();
    int i, j, k;
    while (mesh.GetNextTriangle(it, i, j, k))
      if (i >= 0 && j >= 0 && k >= 0 && i < n && j < n && k < n)
        Add(transform * mesh.vertices[i].position, transform * mesh.vertices[j].position,
            transform * mesh.vertices[k].position);
  }
  return 0;
}

int KX3DPlaneIndex::Add(R<KX3DObject> const& object, KXTransform3 const& transform) {
  return _Add(object, transform, 0);
}

int KX3DPlaneIndex::Intersect(KXPoint3 const& point, KXVector3 const& direction, KXFloat& distance) const {
  KXPoint3 const g0 = toGrid * point;
  int const x0 = CellOf(g0.x, width), y0 = CellOf(g0.y, height);
  if (IsSet(x0, y0)) {
    distance = 0;
    return 0;
  }
  KXPoint3 const g1 = toGrid * (point + direction * distance);
  int hitX = 0, hitY = 0;
  bool hit = false;
  StepLine(x0, y0, CellOf(g1.x, width), CellOf(g1.y, height), [&](int x, int y) {
    if (!IsSet(x, y)) return false;
    hitX = x;
    hitY = y;
    hit = true;
    return true;
  });
  if (!hit) return 1;
  KXVector3 const d = g1 - g0;
  KXFloat const cx = KXFloat(hitX) / KXFloat(width), cy = KXFloat(hitY) / KXFloat(height);
  KXFloat const length2 = d.Dot(d);
  distance = length2 > 0 ? ((cx - g0.x) * d.x + (cy - g0.y) * d.y + (0 - g0.z) * d.z) / length2 : 0;
  return 0;
}

int KX3DPlaneIndex::IsValid(KXPoint3 const& point, KXFloat radius) const {
  KXPoint3 const g = toGrid * point;
  KXFloat const rho = radius * std::sqrt(toGrid(0, 0) * toGrid(0, 0) + toGrid(0, 1) * toGrid(0, 1) +
                                         toGrid(0, 2) * toGrid(0, 2));
  return g.x - rho >= 0 && g.y - rho >= 0 && g.x + rho <= 1 && g.y + rho <= 1 ? 1 : 0;
}
