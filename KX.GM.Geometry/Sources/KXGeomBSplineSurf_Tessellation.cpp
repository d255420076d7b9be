// Tessellation of the B-spline surface by sag: a regular grid over the knot
// ranges or a given triangulation in parameter space, refined in at most five
// passes that split the edges of triangles whose centroid lies too far from
// the surface, then written into a geometry model with the surface normals.
//
// Each vertex keeps a ring: its own index, then its neighbours turning
// counter-clockwise in parameter space; an interior vertex's ring closes by
// repeating its first neighbour, a boundary vertex's runs from one boundary
// neighbour to the other.

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "KX3DGeometryModel.h"
#include "KXGeomBSplineSurf.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

/// Steps around a circle of radius r whose chords stay within the sag s,
/// for an arc of angle f: 8 to 100.
int CircleSteps(double r, double s, double f) {
  if (s >= r * 0.5) return 8;
  double const q = f / std::acos((r - s) / r);
  // A huge radius makes the quotient overflow an int: it saturates first.
  int n = q < 1000 ? static_cast<int>(q) + 1 : 1000;
  if (n <= 7) n = 8;
  if (n > 100) n = 100;
  return n;
}

/// Signed doubled area of a triangle in parameter space.
double Area(KXDPoint2 const& a, KXDPoint2 const& b, KXDPoint2 const& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

uint64_t EdgeKey(int a, int b) {
  if (a > b) std::swap(a, b);
  return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

/// Chains the pairs (x, y) of the triangles (v, x, y) around v into v's ring:
/// an open fan from the neighbour no pair ends at, a closed one from start
/// (when it begins a pair) or the first pair. Pairs outside the chain are
/// dropped.
void ChainRing(int v, KXTList<std::pair<int, int>> const& pairs, int start, KXTList<int>& ring) {
  ring.RemoveAll();
  ring.Add(v);
  if (pairs.count == 0) return;
  auto nextOf = [&](int x) -> int {
    for (auto const& p : pairs)
      if (p.first == x) return p.second;
    return -1;
  };
  auto endsAt = [&](int x) {
    for (auto const& p : pairs)
      if (p.second == x) return true;
    return false;
  };
  int head = -1;
  for (auto const& p : pairs)
    if (!endsAt(p.first)) {
      head = p.first;
      break;
    }
  if (head < 0) head = nextOf(start) >= 0 ? start : pairs[0].first;
  ring.Add(head);
  int cur = head;
  for (KXInteger steps = 0; steps < pairs.count; ++steps) {
    int const next = nextOf(cur);
    if (next < 0) break;
    ring.Add(next);
    if (next == head) break;
    cur = next;
  }
}

/// Rebuilds every ring from counter-clockwise triangles; starts[v] is the
/// neighbour a closed ring should begin with (−1 none).
void RingsFromTriangles(KXInteger vertexCount, KXTList<int> const& ccw, KXTList<int> const& starts,
                        KXTList<KXTList<int>>& rings) {
  std::vector<KXTList<std::pair<int, int>>> pairs(static_cast<size_t>(vertexCount));
  for (KXInteger t = 0; t + 2 < ccw.count; t += 3) {
    int const a = ccw[t], b = ccw[t + 1], c = ccw[t + 2];
    pairs[a].Add({b, c});
    pairs[b].Add({c, a});
    pairs[c].Add({a, b});
  }
  rings.RemoveAll();
  rings.AddSet(vertexCount);
  for (KXInteger v = 0; v < vertexCount; ++v)
    ChainRing(static_cast<int>(v), pairs[v], v < starts.count ? starts[v] : -1, rings[v]);
}

/// Edge (by EdgeKey) to a vertex index: its midpoint, or -1 as a mark.
typedef std::unordered_map<uint64_t, int> EdgeMap;

int SplitOf(EdgeMap const& splits, int a, int b) {
  auto it = splits.find(EdgeKey(a, b));
  return it == splits.end() ? -1 : it->second;
}

/// Measures again, for each triangle not yet within the tolerance, the
/// distance of its centroid to the surface; the largest sag.
double MeasureSags(KXGeomBSplineSurf const& surface, double tol, KXTList<KXDPoint3> const& points,
                   KXTList<KXDPoint2> const& parameters, KXTList<int> const& triangles, KXTList<double>& sags) {
  double largest = 0;
  for (KXInteger t = 0; t < triangles.count / 3; ++t) {
    if (sags[t] >= tol) {
      int const a = triangles[3 * t], b = triangles[3 * t + 1], c = triangles[3 * t + 2];
      KXDPoint3 const m = points[b] + (points[c] - points[b]) * 0.5;
      KXDPoint3 const g = points[a] + (m - points[a]) * (2.0 / 3.0);
      KXDPoint2 const pm(parameters[b].x + (parameters[c].x - parameters[b].x) * 0.5,
                         parameters[b].y + (parameters[c].y - parameters[b].y) * 0.5);
      KXDPoint2 const pg(parameters[a].x + (pm.x - parameters[a].x) * (2.0 / 3.0),
                         parameters[a].y + (pm.y - parameters[a].y) * (2.0 / 3.0));
      KXDPoint3 s;
      surface.Get3DPosition(pg.x, pg.y, s);
      sags[t] = (g - s).GetLength();
    }
    largest = std::max(largest, sags[t]);
  }
  return largest;
}

/// Whether the edge from a to b lies on the face's boundary and bends on
/// the surface: the face's own boundary points are then kept.
bool IsBentBorder(KXGeomBSplineSurf const& surface, KXTList<KXTList<int>> const& borders,
                  KXTList<KXDPoint2> const& parameters, KXInteger a, int b, KXDPoint2 const& mid) {
  if (a >= borders.count) return false;
  bool onBorder = false;
  for (int x : borders[a]) onBorder = onBorder || x == b;
  if (!onBorder) return false;
  KXDPoint3 sa, sb, sm;
  surface.Get3DPosition(parameters[a].x, parameters[a].y, sa);
  surface.Get3DPosition(parameters[b].x, parameters[b].y, sb);
  surface.Get3DPosition(mid.x, mid.y, sm);
  return !(sb - sa).IsColinear(sm - sa);
}

/// Splits the coarse edges at their parameter midpoints, each decided once
/// from its lower end in ring order; the new points are appended. Edge to
/// the index of its midpoint.
EdgeMap SplitCoarseEdges(KXGeomBSplineSurf const& surface, EdgeMap const& coarse, KXTList<KXTList<int>> const& borders,
                         KXTList<KXTList<int>> const& rings, KXTList<KXDPoint3>& points, KXTList<KXDVector3>& normals,
                         KXTList<KXDPoint2>& parameters) {
  KXInteger const n0 = points.count;
  EdgeMap splits;
  for (KXInteger a = 0; a < n0 && a < rings.count; ++a) {
    KXTList<int> const& ring = rings[a];
    KXInteger end = ring.count;
    if (ring.count > 2 && ring[ring.count - 1] == ring[1]) --end;  // the closing repeat
    for (KXInteger k = 1; k < end; ++k) {
      int const b = ring[k];
      if (b <= a || b >= n0) continue;
      uint64_t const key = EdgeKey(static_cast<int>(a), b);
      if (splits.count(key) || !coarse.count(key)) continue;
      KXDPoint2 const mid((parameters[b].x - parameters[a].x) * 0.5 + parameters[a].x,
                          (parameters[b].y - parameters[a].y) * 0.5 + parameters[a].y);
      if (IsBentBorder(surface, borders, parameters, a, b, mid)) continue;
      KXDPoint3 p;
      KXDVector3 n;
      surface.GetDerivative(mid.x, mid.y, p, n, nullptr);
      splits[key] = static_cast<int>(points.count);
      points.Add(p);
      normals.Add(n);
      parameters.Add(mid);
    }
  }
  return splits;
}

/// The triangles divided by their split edges, counter-clockwise in
/// parameter space.
KXTList<int> DivideTriangles(KXTList<KXDPoint2> const& parameters, KXTList<int> const& triangles,
                             EdgeMap const& splits) {
  KXTList<int> ccw;
  auto add = [&](int a, int b, int c) {
    ccw.Add(a);
    ccw.Add(b);
    ccw.Add(c);
  };
  for (KXInteger t = 0; t < triangles.count / 3; ++t) {
    int v[3] = {triangles[3 * t], triangles[3 * t + 1], triangles[3 * t + 2]};
    if (Area(parameters[v[0]], parameters[v[1]], parameters[v[2]]) < 0) std::swap(v[1], v[2]);
    // m[k] is the midpoint of the edge from v[k] to v[k + 1].
    int m[3] = {SplitOf(splits, v[0], v[1]), SplitOf(splits, v[1], v[2]), SplitOf(splits, v[2], v[0])};
    int const count = (m[0] >= 0) + (m[1] >= 0) + (m[2] >= 0);
    if (count == 0) {
      add(v[0], v[1], v[2]);
    } else if (count == 3) {
      add(v[0], m[0], m[2]);
      add(m[0], v[1], m[1]);
      add(m[2], m[1], v[2]);
      add(m[0], m[1], m[2]);
    } else if (count == 1) {
      int k = 0;
      while (m[k] < 0) ++k;
      int const a = v[k], b = v[(k + 1) % 3], c = v[(k + 2) % 3];
      add(a, m[k], c);
      add(m[k], b, c);
    } else {
      // The corner a between the two split edges (a, b) at m1 and (c, a) at m2.
      int k = 0;
      while (m[k] >= 0) ++k;  // (v[k], v[k + 1]) is the whole edge
      int const b = v[k], c = v[(k + 1) % 3], a = v[(k + 2) % 3];
      int const m1 = m[(k + 2) % 3], m2 = m[(k + 1) % 3];
      add(a, m1, m2);
      if (m1 < m2) {
        add(m1, b, c);
        add(m1, c, m2);
      } else {
        add(m1, b, m2);
        add(m2, b, c);
      }
    }
  }
  return ccw;
}

/// The triangles of the rings, each once from its lowest corner, every
/// one to be measured again.
void TrianglesFromRings(KXTList<KXTList<int>> const& rings, KXTList<int>& triangles, KXTList<double>& sags) {
  triangles.RemoveAll();
  sags.RemoveAll();
  for (KXInteger v = 0; v < rings.count; ++v) {
    KXTList<int> const& ring = rings[v];
    for (KXInteger k = 1; k + 1 < ring.count; ++k) {
      int const h = ring[k], o = ring[k + 1];
      if (v < h && v < o) {
        triangles.Add(o);
        triangles.Add(h);
        triangles.Add(static_cast<int>(v));
        sags.Add(100.0);
      }
    }
  }
}
}  // namespace

void KXGeomBSplineSurf::SetSag(double s) { sag = s < 0.001 ? 0.001 : std::min(s, 100.0); }

void KXGeomBSplineSurf::ComputeDuDv(double s, double& du, double& dv, int& nu, int& nv) const {
  int degU, degV, nU, nV, kU, kV;
  GetSizes(degU, degV, nU, nV, kU, kV);
  switch (surfaceType) {
    case BSplineSurf_Cylinder:
      nu = CircleSteps(radiusX, s, 2 * kPi);
      nv = 3;
      break;
    case BSplineSurf_Cone:
      nu = CircleSteps(std::max(radiusX, radiusY), s, 2 * kPi);
      nv = 3;
      break;
    case BSplineSurf_Sphere: {
      int const n = CircleSteps(radiusX, s, 2 * kPi);
      nu = static_cast<int>(n * 0.5) + 1;
      nv = n;
      break;
    }
    case BSplineSurf_Torus:
      nu = CircleSteps(radiusY, s, kPi);
      nv = CircleSteps(radiusX, s, 2 * kPi);
      break;
    default:
      nu = degU > 1 ? 10 : 3;
      nv = degV > 1 ? 10 : 3;
      break;
  }
  auto span = [](KXTList<double> const& k) { return k.count ? k[k.count - 1] - k[0] : 0.0; };
  du = span(uKnots) / nu;
  dv = span(vKnots) / nv;
}

int KXGeomBSplineSurf::_MakeGrid(KXTList<KXDPoint3>& points, KXTList<KXDVector3>& normals,
                                 KXTList<KXDPoint2>& parameters, KXTList<int>& triangles,
                                 KXTList<KXTList<int>>& rings) const {
  points.RemoveAll();
  triangles.RemoveAll();
  rings.RemoveAll();
  normals.RemoveAll();
  parameters.RemoveAll();
  int degU, degV, nU, nV, kU, kV;
  GetSizes(degU, degV, nU, nV, kU, kV);
  if (degU <= 0 || degV <= 0 || nU < 2 || nV < 2 || kU < 2 || kV < 2) return 1;
  double du, dv;
  int nu, nv;
  ComputeDuDv(sag, du, dv, nu, nv);
  double const uFirst = uKnots[0], uLast = uKnots[kU - 1], vFirst = vKnots[0], vLast = vKnots[kV - 1];
  double u = uFirst;
  for (int i = 0; i <= nu; ++i, u += du) {
    if (i == nu) u = uLast;
    double v = vFirst;
    for (int j = 0; j <= nv; ++j, v += dv) {
      if (j == nv) v = vLast;
      KXDPoint3 p;
      KXDVector3 n;
      GetPoint(u, v, p, n);
      points.Add(p);
      normals.Add(n);
      parameters.Add(KXDPoint2(u, v));
    }
  }
  auto index = [nv](int i, int j) { return i * (nv + 1) + j; };
  for (int i = 0; i < nu; ++i)
    for (int j = 0; j < nv; ++j) {
      int const a = index(i, j), b = a + 1, c = a + nv + 1, d = c + 1;
      for (int k : {a, c, d, a, d, b}) triangles.Add(k);
    }
  // The six neighbours of (i, j) counter-clockwise from (i, j + 1); each
  // consecutive pair makes a triangle of the grid with (i, j) when both exist.
  static int const di[6] = {0, -1, -1, 0, 1, 1}, dj[6] = {1, 0, -1, -1, 0, 1};
  rings.AddSet(static_cast<KXInteger>(points.count));
  for (int i = 0; i <= nu; ++i)
    for (int j = 0; j <= nv; ++j) {
      auto exists = [&](int k) {
        int const x = i + di[k % 6], y = j + dj[k % 6];
        return x >= 0 && x <= nu && y >= 0 && y <= nv;
      };
      auto triangle = [&](int k) { return exists(k) && exists(k + 1); };
      KXTList<int>& ring = rings[index(i, j)];
      ring.Add(index(i, j));
      int start = 0;
      bool all = true;
      for (int k = 0; k < 6; ++k)
        if (!triangle(k)) all = false;
      if (!all)
        for (int k = 0; k < 6; ++k)
          if (triangle(k) && !triangle(k + 5)) {
            start = k;
            break;
          }
      ring.Add(index(i + di[start], j + dj[start]));
      for (int k = start; k < start + 6 && triangle(k); ++k) ring.Add(index(i + di[(k + 1) % 6], j + dj[(k + 1) % 6]));
    }
  return 0;
}

double KXGeomBSplineSurf::ComputeSubdivision(double tol, KXTList<KXDPoint3>& points, KXTList<KXDVector3>& normals,
                                              KXTList<KXDPoint2>& parameters, KXTList<KXTList<int>>& borders,
                                              KXTList<int>& triangles, KXTList<double>& sags,
                                              KXTList<KXTList<int>>& rings) const {
  KXInteger const triangleCount = triangles.count / 3;
  while (sags.count < triangleCount) sags.Add(100.0);
  double const largest = MeasureSags(*this, tol, points, parameters, triangles, sags);
  if (tol > largest) return largest;
  // The edges of triangles beyond the tolerance.
  EdgeMap coarse;
  for (KXInteger t = 0; t < triangleCount; ++t) {
    if (!(sags[t] > tol)) continue;
    int const a = triangles[3 * t], b = triangles[3 * t + 1], c = triangles[3 * t + 2];
    coarse[EdgeKey(a, b)] = coarse[EdgeKey(b, c)] = coarse[EdgeKey(c, a)] = -1;
  }
  KXInteger const n0 = points.count;
  EdgeMap const splits = SplitCoarseEdges(*this, coarse, borders, rings, points, normals, parameters);
  KXTList<int> const ccw = DivideTriangles(parameters, triangles, splits);
  // Rings from the divided triangles: an older vertex starts where it
  // started (or at the midpoint towards that neighbour), a new one at the
  // lower end of its edge.
  KXTList<int> starts;
  starts.AddSet(points.count);
  for (KXInteger v = 0; v < points.count; ++v) starts[v] = -1;
  for (KXInteger v = 0; v < n0 && v < rings.count; ++v) {
    if (rings[v].count < 2) continue;
    int const first = rings[v][1];
    int const mid = SplitOf(splits, static_cast<int>(v), first);
    starts[v] = mid >= 0 ? mid : first;
  }
  for (auto const& [key, mid] : splits) starts[mid] = static_cast<int>(key >> 32);
  RingsFromTriangles(points.count, ccw, starts, rings);
  TrianglesFromRings(rings, triangles, sags);
  return largest;
}

int KXGeomBSplineSurf::GetTesselation(KXTList<KXDPoint3>& points, KXTList<KXDVector3>& normals,
                                      KXTList<int>& triangles, KXTList<KXTList<int>>& rings,
                                      R<KX3DGeometryModel> const& model, int kind) const {
  KXTList<KXDPoint2> parameters;
  KXTList<KXTList<int>> borders;
  if (kind == 11) {
    KXInteger const n = points.count;
    for (KXDPoint3 const& p : points) parameters.Add(KXDPoint2(p.x, p.y));
    borders.AddSet(n);
    for (KXInteger i = 0; i < n; ++i) {
      borders[i].Add(static_cast<int>(i == 0 ? n - 1 : i - 1));
      borders[i].Add(static_cast<int>(i == n - 1 ? 0 : i + 1));
    }
    points.RemoveAll();
    normals.RemoveAll();
    for (KXDPoint2 const& uv : parameters) {
      KXDPoint3 p;
      KXDVector3 normal;
      GetDerivative(uv.x, uv.y, p, normal, nullptr);
      points.Add(p);
      normals.Add(normal);
    }
  } else if (_MakeGrid(points, normals, parameters, triangles, rings)) {
    return 1;
  }

  if (kind == 1 || kind == 11) {
    KXTList<double> sags;
    for (KXInteger t = 0; t < triangles.count / 3; ++t) sags.Add(100.0);
    double lastMax = 1000;
    for (int pass = 0; triangles.count / 3 <= 9999 && sag < lastMax && pass <= 4; ++pass) {
      lastMax = ComputeSubdivision(sag, points, normals, parameters, borders, triangles, sags, rings);
      KXInteger const n = points.count;
      for (KXInteger t = triangles.count / 3 - 1; t >= 0; --t) {
        bool inside = true;
        for (int k = 0; k < 3; ++k) inside = inside && triangles[3 * t + k] >= 0 && triangles[3 * t + k] < n;
        if (inside) continue;
        for (int k = 2; k >= 0; --k) triangles.Remove(3 * t + k);
        if (t < sags.count) sags.Remove(t);
      }
      for (KXTList<int>& ring : rings)
        for (KXInteger k = ring.count - 1; k >= 0; --k)
          if (ring[k] < 0 || ring[k] >= n) ring.Remove(k);
    }
  }

  if (kind != 11 && surfaceType != BSplineSurf_Cylinder && surfaceType != BSplineSurf_Cone &&
      surfaceType != BSplineSurf_Sphere && surfaceType != BSplineSurf_Torus) {
    for (KXInteger v = 0; v < points.count && v < rings.count; ++v) {
      KXTList<int> const& ring = rings[v];
      KXDVector3 sum;
      for (KXInteger k = 1; k + 1 < ring.count; ++k)
        sum += (points[ring[k]] - points[v]).Cross(points[ring[k + 1]] - points[v]);
      normals[v] = sum.SafeNormalized();
    }
  }

  KX3DGeometryModel* m = model.Get();
  if (!m) return 0;
  m->Reset();
  for (KXInteger v = 0; v < points.count; ++v) {
    KXDPoint3 const& p = points[v];
    KXInteger const index = m->AddVertex(p.x, p.y, p.z);
    if (v < normals.count) m->vertices[index].normal = normals[v];
  }
  m->triangleCount = 0;
  for (KXTList<int> const& ring : rings) {
    if (ring.count <= 2) continue;
    m->fanLengths.Add(ring.count);
    for (int k : ring) m->indices.Add(k);
  }
  return 0;
}

int KXGeomBSplineSurf::GetTesselation3DFrom2DTesselation(R<KX3DGeometryModel> const& model, int) const {
  KX3DGeometryModel* m = model.Get();
  if (!m) return 0;
  KXTList<KXDPoint3> points;
  KXTList<KXDVector3> normals;
  KXInteger const n = m->vertices.count;
  for (KX3DGeometryModel::Vertex const& vertex : m->vertices) {
    points.Add(KXDPoint3(vertex.position.x, vertex.position.y, 0));
    normals.Add(KXDVector3(0, 0, 1));
  }
  // Every triangle turned counter-clockwise in parameter space; indices that
  // name no vertex are left out.
  KXTList<int> triangles;
  for (KXInteger t = 0; t < m->triangleCount && 3 * t + 2 < m->indices.count; ++t) {
    KXInteger* idx = &m->indices[3 * t];
    if (idx[0] < 0 || idx[0] >= n || idx[1] < 0 || idx[1] >= n || idx[2] < 0 || idx[2] >= n) continue;
    KXDVector3 const e1 = points[idx[1]] - points[idx[0]], e2 = points[idx[2]] - points[idx[0]];
    if (e1.Cross(e2).z < 0) std::swap(idx[1], idx[2]);
    for (int k = 0; k < 3; ++k) triangles.Add(static_cast<int>(idx[k]));
  }
  KXTList<KXTList<int>> rings;
  KXTList<int> starts;
  RingsFromTriangles(n, triangles, starts, rings);
  m->vertices.RemoveAll();
  m->indices.RemoveAll();
  (void)GetTesselation(points, normals, triangles, rings, model, 11);
  for (KXInteger v = 0; v < m->vertices.count && v < normals.count; ++v) m->vertices[v].normal = normals[v];
  m->fanLengths.RemoveAll();
  m->indices.RemoveAll();
  for (int k : triangles) m->indices.Add(k);
  m->triangleCount = triangles.count / 3;
  return 0;
}
