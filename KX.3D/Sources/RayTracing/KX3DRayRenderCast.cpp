// The ray tracer's casts: a ray clipped by the clipping planes, then walked
// through the compiled octree, in the ray's order of children (or by slab
// tests of each child for a ray parallel to an axis), down to the triangles
// of its leaves.

#include <algorithm>
#include <cmath>

#include "KX3DRayRender.h"

namespace {

// A direction component at most this large counts as 0.
constexpr float kParallel = 1e-12f;

}  // namespace

void KX3DRayRender::Ray::Init() {
  axisParallel = 0;
  int m = 0;
  for (int a = 0; a < 3; ++a) {
    if (std::fabs(direction[a]) > kParallel) {
      inverse[a] = 1 / direction[a];
    } else {
      inverse[a] = 0;
      axisParallel = 1;
    }
    if (direction[a] < 0) m |= 1 << a;
  }
  for (int i = 0; i < 8; ++i) order[i] = i ^ m;
}

void KX3DRayRender::Ray::Set(KXPoint3 const& from, KXVector3 const& towards) {
  origin[0] = from.x, origin[1] = from.y, origin[2] = from.z;
  direction[0] = towards.x, direction[1] = towards.y, direction[2] = towards.z;
  Init();
}

int KX3DRayRender::Intersect(KXPoint3 const& origin, KXVector3 const& direction, float& distance,
                             int skipTranslucent) const {
  Ray ray;
  ray.Set(origin, direction);
  IntersectResult result;
  result.t = distance;
  if (Intersect(ray, result, skipTranslucent) == 0) distance = result.t;
  return 0;
}

int KX3DRayRender::_Clip(Ray& ray, IntersectResult& result, float& offset) const {
  for (KXInteger i = 0; i < clippingPlanes.count; ++i) {
    KXPlane const& plane = clippingPlanes[i];
    float const o = plane.a * ray.origin[0] + plane.b * ray.origin[1] + plane.c * ray.origin[2] + plane.d;
    float const den = plane.a * ray.direction[0] + plane.b * ray.direction[1] + plane.c * ray.direction[2];
    float const t = den != 0 ? -o / den : -1;
    if (o < 0) {
      // The origin is cut away: the ray starts where it enters the kept side.
      if (t < 0) return 1;
      for (int a = 0; a < 3; ++a) ray.origin[a] += t * ray.direction[a];
      ray.distance += t;
      offset += t;
      if (result.t > 0) {
        result.t -= t;
        if (result.t < 0) return 1;
      }
    } else if (o > 0 && t >= 0) {
      // The ray leaves the kept side at t.
      if (result.t < 0 || result.t > t) result.t = t;
    }
  }
  return 0;
}

int KX3DRayRender::Intersect(Ray const& original, IntersectResult& result, int skipTranslucent) const {
  if (!octree.root) return 1;
  Ray ray = original;
  float const callerT = result.t;
  float offset = 0;
  if (_Clip(ray, result, offset)) {
    result.t = callerT;
    return 1;
  }
  // The ray's interval in the octree's box, per axis and whole.
  float entry[3], exit[3];
  float const* lo = &octree.box.min.x;
  float const* hi = &octree.box.max.x;
  float tEntry = -INFINITY, tExit = INFINITY;
  for (int a = 0; a < 3; ++a) {
    float const d = ray.direction[a];
    if (ray.axisParallel && std::fabs(d) <= kParallel) {
      bool const inside = ray.origin[a] >= lo[a] && ray.origin[a] <= hi[a];
      entry[a] = inside ? -INFINITY : INFINITY;
      exit[a] = inside ? INFINITY : -INFINITY;
    } else if (d > 0) {
      entry[a] = (lo[a] - ray.origin[a]) * ray.inverse[a];
      exit[a] = (hi[a] - ray.origin[a]) * ray.inverse[a];
    } else {
      entry[a] = (hi[a] - ray.origin[a]) * ray.inverse[a];
      exit[a] = (lo[a] - ray.origin[a]) * ray.inverse[a];
    }
    tEntry = std::max(tEntry, entry[a]);
    tExit = std::min(tExit, exit[a]);
  }
  if (tExit < 0 || tExit < tEntry) {
    result.t = callerT;
    return 1;
  }
  if (result.t < 0 || result.t > tExit) result.t = tExit;
  int found;
  if (ray.axisParallel) {
    int const cell[3] = {0, 0, 0};
    found = _IntersectNormal(reinterpret_cast<uintptr_t>(octree.root), cell, octree.depth, ray, result,
                             skipTranslucent);
  } else {
    found = _IntersectFast(reinterpret_cast<uintptr_t>(octree.root), entry, exit, tEntry, tExit, ray, result,
                           skipTranslucent);
  }
  if (found == 0) {
    result.t += offset;
    return 0;
  }
  result.t = callerT;
  return 1;
}

int KX3DRayRender::_IntersectFast(uintptr_t slot, float const* entry, float const* exit, float tEntry, float tExit,
                                  Ray const& ray, IntersectResult& result, int skipTranslucent) const {
  if (slot & 1) return _IntersectLeaf(int(slot >> 1), ray, result, skipTranslucent);
  OctreeNode const* node = reinterpret_cast<OctreeNode const*>(slot);
  (void)tExit;
  float mid[3];
  for (int a = 0; a < 3; ++a) mid[a] = (entry[a] + exit[a]) / 2;
  // Children are numbered in the ray's order: bit k set means the far half
  // along axis k. The ray enters the child whose far halves it has already
  // reached at the node's entry, then crosses one middle plane at a time,
  // so only the children it passes through are visited, nearest first.
  int i = 0;
  for (int a = 0; a < 3; ++a)
    if (mid[a] < tEntry) i |= 1 << a;
  int hit = 1;
  for (;;) {
    // The child's interval along each axis, unrolled (the walk's hot path).
    bool const f0 = i & 1, f1 = i & 2, f2 = i & 4;
    float const ce[3] = {f0 ? mid[0] : entry[0], f1 ? mid[1] : entry[1], f2 ? mid[2] : entry[2]};
    float const cx[3] = {f0 ? exit[0] : mid[0], f1 ? exit[1] : mid[1], f2 ? exit[2] : mid[2]};
    float const e = std::max(ce[0], std::max(ce[1], ce[2]));
    // The axis through which the ray leaves this child; on a tie the middle
    // plane wins, so that no child is skipped.
    float x = cx[0];
    int leave = 0;
    if (cx[1] < x || (cx[1] == x && !f1)) x = cx[1], leave = 1;
    if (cx[2] < x || (cx[2] == x && !f2)) x = cx[2], leave = 2;
    if (e > result.t) break;  // every later child lies further
    uintptr_t const child = node->child[ray.order[i]];
    if (child && x >= 0 && e <= x) {
      float const saved = result.t;
      if (result.t > x) result.t = x;
      int const found = child & 1 ? _IntersectLeaf(int(child >> 1), ray, result, skipTranslucent)
                                  : _IntersectFast(child, ce, cx, e, x, ray, result, skipTranslucent);
      if (found == 0) {
        if (result.anyHit) return 0;
        hit = 0;
      } else {
        result.t = saved;
      }
    }
    if ((i >> leave) & 1) break;  // the ray leaves the node
    i |= 1 << leave;
  }
  return hit;
}

int KX3DRayRender::_IntersectNormal(uintptr_t slot, int const* cell, int level, Ray const& ray,
                                    IntersectResult& result, int skipTranslucent) const {
  if (slot & 1) return _IntersectLeaf(int(slot >> 1), ray, result, skipTranslucent);
  OctreeNode const* node = reinterpret_cast<OctreeNode const*>(slot);
  int const half = 1 << (level - 1);
  int hit = 1;
  for (int i = 0; i < 8; ++i) {
    int const c = ray.order[i];
    uintptr_t const child = node->child[c];
    if (!child) continue;
    int const sub[3] = {cell[0] + (c & 1 ? half : 0), cell[1] + (c & 2 ? half : 0), cell[2] + (c & 4 ? half : 0)};
    // Slab test of the child's box within the current t; a direction
    // component of 0 only asks whether the origin lies in the slab.
    float e = 0, x = result.t;
    bool missed = false;
    for (int a = 0; a < 3 && !missed; ++a) {
      float const lo = limits[a][size_t(sub[a])], hi = limits[a][size_t(sub[a] + half)];
      float const o = ray.origin[a], d = ray.direction[a];
      if (std::fabs(d) <= kParallel) {
        missed = o < lo || o > hi;
      } else {
        float t0 = (lo - o) * ray.inverse[a], t1 = (hi - o) * ray.inverse[a];
        if (t0 > t1) std::swap(t0, t1);
        e = std::max(e, t0);
        x = std::min(x, t1);
        missed = e > x;
      }
    }
    if (missed) continue;
    float const saved = result.t;
    if (_IntersectNormal(child, sub, level - 1, ray, result, skipTranslucent) == 0) {
      if (result.anyHit) return 0;
      hit = 0;
    } else {
      result.t = saved;
    }
  }
  return hit;
}

int KX3DRayRender::_IntersectLeaf(int start, Ray const& ray, IntersectResult& result, int skipTranslucent) const {
  int hit = 1;
  KXVector3 const origin(ray.origin[0], ray.origin[1], ray.origin[2]);
  KXVector3 const direction(ray.direction[0], ray.direction[1], ray.direction[2]);
  for (int e = start;; ++e) {
    int32_t const entry = leafIndices[size_t(e)];
    Triangle const& t = octree.triangles[size_t(entry & ~(kLastInLeaf | int32_t(0x80000000u)))];
    do {
      if (skipTranslucent && (t.word & Translucent)) break;
      float const m = direction.Dot(t.normal);
      if (m >= 0 && (t.word & OneSided)) break;
      KXVector3 const op(origin.x - t.pi.x, origin.y - t.pi.y, origin.z - t.pi.z);
      float const en = -t.normal.Dot(op);
      if ((m < 0 && en > 0) || (m >= 0 && en < 0) || m == 0) break;
      // tt = en / m beyond the distance looked at, tested without dividing.
      if (m > 0 ? en > m * result.t : en < m * result.t) break;
      float const tt = en / m;
      if (tt > result.t) break;
      KXVector3 const w = op + direction * tt;
      float const u = t.uAxis.Dot(w), v = t.vAxis.Dot(w);
      if (!(u >= 0 && u <= 1 && v >= 0 && u + v <= 1)) break;
      result.t = tt;
      result.triangle = int(&t - octree.triangles.data());
      result.u = u;
      result.v = v;
      hit = 0;
      if (result.anyHit) return 0;
    } while (false);
    if (entry & kLastInLeaf) break;
  }
  return hit;
}
