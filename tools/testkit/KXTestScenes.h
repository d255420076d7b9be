#pragma once
// Meshes that the 3D tests and benchmarks build their scenes from.

#include <cmath>
#include <vector>

#include "KX3DGeometryModel.h"
#include "KXSphere.h"

namespace KXTest {

// A box from (-half, -half, 0) to (half, half, height): 8 corners, 12
// triangles facing out.
inline void BoxModel(KX3DGeometryModel& model, double half, double height) {
  double const c[8][3] = {{-half, -half, 0},      {half, -half, 0},      {half, half, 0},      {-half, half, 0},
                          {-half, -half, height}, {half, -half, height}, {half, half, height}, {-half, half, height}};
  for (auto const& p : c) model.AddVertex(p[0], p[1], p[2]);
  for (KXInteger i : {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4, 1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3,
                      0, 4, 3, 4, 7})
    model.indices.Add(i);
  model.triangleCount = 12;
}

// Separate triangles, three points each, each triangle's vertices carrying
// its face normal.
inline void FlatTrianglesModel(KX3DGeometryModel& model, std::vector<KXPoint3> const& points) {
  for (KXPoint3 const& q : points) model.AddVertex(q.x, q.y, q.z);
  for (size_t i = 0; i + 2 < points.size(); i += 3) {
    KXPoint3 const &a = points[i], &b = points[i + 1], &c = points[i + 2];
    double const ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    double const n = std::sqrt(nx * nx + ny * ny + nz * nz);
    for (size_t k = i; k < i + 3; ++k) model.vertices[KXInteger(k)].normal = KXDVector3(nx / n, ny / n, nz / n);
  }
  for (KXInteger i = 0; i < KXInteger(points.size()); ++i) model.indices.Add(i);
  model.triangleCount = KXInteger(points.size() / 3);
}

// The sphere around the box of the points (not empty), its radius 1 more
// than the box's half diagonal.
inline KXSphere BoundingSphere(std::vector<KXPoint3> const& points) {
  KXPoint3 lo = points[0], hi = points[0];
  for (KXPoint3 const& q : points) {
    lo = KXPoint3(std::fmin(lo.x, q.x), std::fmin(lo.y, q.y), std::fmin(lo.z, q.z));
    hi = KXPoint3(std::fmax(hi.x, q.x), std::fmax(hi.y, q.y), std::fmax(hi.z, q.z));
  }
  KXPoint3 const c((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
  KXFloat const r = std::sqrt((hi.x - c.x) * (hi.x - c.x) + (hi.y - c.y) * (hi.y - c.y) + (hi.z - c.z) * (hi.z - c.z));
  return KXSphere(r + 1, c);
}

// A wavy n x n grid of squares, `step` apart from (origin, origin), of
// height 100 sin(0.3 i) cos(0.2 j), two triangles per square, normals up.
inline void WavyMeshModel(KX3DGeometryModel& model, int n, double step, double origin) {
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) {
      KXInteger const v =
          model.AddVertex(i * step + origin, j * step + origin, 100 * std::sin(i * 0.3) * std::cos(j * 0.2));
      model.vertices[v].normal = KXDVector3(0, 0, 1);
    }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      KXInteger const a = i * (n + 1) + j, b = a + n + 1;
      for (KXInteger k : {a, b, b + 1, a, b + 1, a + 1}) model.indices.Add(k);
    }
  model.triangleCount = 2 * n * n;
}

}  // namespace KXTest
