#include "KX3DGeometryVisu.h"

#include <cmath>

#include "KX3DVertexHash.h"
#include "KXError.h"
#include "KXTransform3.h"

KX_DEFINE_TYPE(KX3DGeometryVisu, KXObject)

KX3DGeometryVisu::~KX3DGeometryVisu() = default;

KXUInteger KX3DGeometryVisu::Vertex::GetHash() const {
  KXFloat const components[6] = {position.x, position.y, position.z, normal.x, normal.y, normal.z};
  return KX3DHashComponents(components, 6);
}

KX3DGeometryVisu::Iterator KX3DGeometryVisu::GetIterator() const {
  Iterator it;
  it.section = triangleCount != 0 ? 0 : fanLengths.count ? 1 : stripLengths.count ? 2 : 3;
  return it;
}

int KX3DGeometryVisu::GetNextTriangle(Iterator& it, int& a, int& b, int& c) const {
  for (;;) {
    switch (it.section) {
      case 0:  // separate triangles
        if (it.primitive >= triangleCount) {
          it.section = fanLengths.count ? 1 : stripLengths.count ? 2 : 3;
          it.primitive = it.position = 0;
          continue;
        }
        if (it.cursor < 0 || it.cursor > indices.count - 3) break;
        a = indices[it.cursor];
        b = indices[it.cursor + 1];
        c = indices[it.cursor + 2];
        it.cursor += 3;
        ++it.primitive;
        return 1;

      case 1:    // fans
      case 2: {  // strips
        KXTList<KXInteger> const& lengths = it.section == 1 ? fanLengths : stripLengths;
        if (it.primitive >= lengths.count) {
          it.section = it.section == 1 && stripLengths.count ? 2 : 3;
          it.primitive = it.position = 0;
          continue;
        }
        KXInteger const length = lengths[it.primitive];
        if (it.position == 0 && length < 3) {  // no triangle; step over its indices
          if (length > 0) it.cursor += length;
          ++it.primitive;
          continue;
        }
        // The first triangle of a primitive takes three indices, each later one one more.
        KXInteger const take = it.position == 0 ? 3 : 1;
        if (it.cursor < 0 || it.cursor > indices.count - take) break;
        it.cursor += take;
        it.position += take;
        // Triangle k of the primitive ends at its index k + 2, just read: the
        // primitive's indices consumed so far are k + 3.
        int const* last = indices.items + it.cursor - 1;
        if (it.section == 1) {
          a = last[-(it.position - 1)];  // the fan's first index
          b = last[-1];
          c = last[0];
        } else if (it.position % 2 == 0) {  // odd k: (i_k, i_k+2, i_k+1)
          a = last[-2];
          b = last[0];
          c = last[-1];
        } else {
          a = last[-2];
          b = last[-1];
          c = last[0];
        }
        if (it.position >= length) {
          ++it.primitive;
          it.position = 0;
        }
        return 1;
      }

      default:
        return 0;
    }
    it.section = 3;  // the indices end before the primitives do
    return 0;
  }
}

namespace {

/// The union-find root of a vertex, halving paths on the way.
KXInteger Root(KXTList<KXInteger>& parent, KXInteger v) {
  while (parent[v] != v) {
    parent[v] = parent[parent[v]];
    v = parent[v];
  }
  return v;
}

/// Whether the triangle lies under the point: the point within 0.01 of its
/// plane and inside it.
bool LiesUnder(KXPoint3 const& point, KXPoint3 const& p0, KXPoint3 const& p1, KXPoint3 const& p2) {
  KXVector3 n = (p1 - p0).Cross(p2 - p0);
  n.Normalize();
  KXVector3 const o = point - KXPoint3::Origin;
  KXVector3 const q0 = p0 - KXPoint3::Origin;
  if (!(std::fabs(o.Dot(n) - q0.Dot(n)) <= 0.01f)) return false;  // a degenerate triangle's NaN fails too
  KXTransform3 frame;
  KXVector3 const e1 = p1 - p0, e2 = p2 - p0;
  KXFloat const rows[16] = {e1.x, e1.y, e1.z, 0, e2.x, e2.y, e2.z, 0, n.x, n.y, n.z, 0, p0.x, p0.y, p0.z, 1};
  for (int i = 0; i < 16; ++i) frame.m[i] = rows[i];
  KXTransform3 inverse;
  {
    KXErrorKeepScope keep;  // a singular frame is no seed, not an error of the caller's
    if (frame.GetInverse3(inverse)) return false;
  }
  KXPoint3 const st = inverse * point;
  return st.x >= 0 && st.y >= 0 && st.x + st.y <= 1;
}

/// Appends one triangle to a target, mapping each source vertex to the
/// target's copy of it (made at its first use).
void AppendTriangle(KX3DGeometryVisu const& source, int const (&corner)[3], KX3DGeometryVisu& target,
                    KXTList<KXInteger>& map) {
  for (int v : corner) {
    if (map[v] < 0) {
      map[v] = target.vertices.count;
      target.vertices.Add(source.vertices[v]);
    }
    target.indices.Add(map[v]);
  }
  ++target.triangleCount;
}

}  // namespace

int KX3DGeometryVisu::ExtractFace(KXPoint3 const& point, KX3DGeometryVisu& inside, KX3DGeometryVisu& outside) const {
  KXInteger const n = vertices.count;
  auto valid = [n](int a, int b, int c) { return a >= 0 && a < n && b >= 0 && b < n && c >= 0 && c < n; };

  // The seed vertices, and the vertices joined by triangles into groups:
  // growing the seed through shared vertices reaches exactly the groups of
  // the seed's vertices.
  KXTList<KXInteger> parent;
  KXTList<char> seed;
  parent.AddSet(n);
  seed.AddSet(n);
  for (KXInteger v = 0; v < n; ++v) parent[v] = v;
  Iterator it = GetIterator();
  int a, b, c;
  while (GetNextTriangle(it, a, b, c)) {
    if (!valid(a, b, c)) continue;
    if (LiesUnder(point, vertices[a].position, vertices[b].position, vertices[c].position))
      seed[a] = seed[b] = seed[c] = 1;
    KXInteger const ra = Root(parent, a);
    parent[ra] = Root(parent, b);
    KXInteger const rb = Root(parent, b);
    parent[rb] = Root(parent, c);
  }
  KXTList<char> face;
  face.AddSet(n);
  for (KXInteger v = 0; v < n; ++v)
    if (seed[v]) face[Root(parent, v)] = 1;

  KXTList<KXInteger> toInside, toOutside;
  toInside.AddSet(n);
  toOutside.AddSet(n);
  for (KXInteger v = 0; v < n; ++v) toInside[v] = toOutside[v] = -1;
  it = GetIterator();
  while (GetNextTriangle(it, a, b, c)) {
    if (!valid(a, b, c)) continue;
    int const corner[3] = {a, b, c};
    if (face[Root(parent, a)])
      AppendTriangle(*this, corner, inside, toInside);
    else
      AppendTriangle(*this, corner, outside, toOutside);
  }
  return 0;
}
