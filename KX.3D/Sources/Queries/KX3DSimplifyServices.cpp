#include "KX3DSimplifyServices.h"

#include <cmath>

#include "Scene/KX3DCast.h"
#include "KX3DGeometry.h"
#include "KX3DGeometryModel.h"
#include "KX3DGeometryVisu.h"
#include "KX3DGroup.h"
#include "KXTDictionary.h"
#include "KXTList.h"
#include "KXVector2.h"

namespace {

// An undirected edge, its smaller vertex index first.
struct Edge {
  KXInteger first = 0;
  KXInteger second = 0;
  Edge() = default;
  Edge(KXInteger a, KXInteger b) : first(a < b ? a : b), second(a < b ? b : a) {}
  bool operator==(Edge const& o) const { return first == o.first && second == o.second; }
  KXUInteger GetHash() const {
    return static_cast<KXUInteger>(second) + 23u * static_cast<KXUInteger>(first);
  }
};

void AddNeighbour(KXTList<KXInteger>& list, KXInteger v) {
  for (KXInteger w : list)
    if (w == v) return;
  list.Add(v);
}

void CountEdge(KXTDictionary<Edge, KXInteger>& edges, KXInteger a, KXInteger b) {
  int found = 0;
  KXInteger* count = edges.GetCreate(Edge(a, b), found);
  *count = found ? *count + 1 : 1;
}

// Sorts v's neighbours by their angle around v's normal (an exchange sort that
// keeps equal angles in order) and answers whether they form a convex ring.
bool SortRing(KX3DGeometryVisu const& visu, KXInteger v, KXTList<KXInteger>& ring) {
  KX3DGeometryVisu::Vertex const& centre = visu.vertices[v];
  KXVector3 const n = centre.normal;
  KXVector3 const h = (n.x != 0 || n.y != 0) ? KXVector3(0, 0, 1) : KXVector3(1, 0, 0);
  KXVector3 u = h.Cross(n);
  u.Normalize();
  KXVector3 const w = n.Cross(u);
  KXInteger const k = ring.GetCount();
  KXTList<KXVector2> points;
  KXTList<KXFloat> angles;
  for (KXInteger i = 0; i < k; ++i) {
    KXVector3 const d = visu.vertices[ring[i]].position - centre.position;
    points.Add(KXVector2(d.Dot(u), d.Dot(w)));
    angles.Add(points[i].GetAngle());
  }
  for (KXInteger i = 1; i < k; ++i)
    for (KXInteger j = 0; j < i; ++j)
      if (angles[i] < angles[j]) {
        std::swap(angles[i], angles[j]);
        std::swap(points[i], points[j]);
        std::swap(ring[i], ring[j]);
      }
  for (KXInteger i = 1; i < k; ++i) {
    KXVector2 const a = points[i] - points[i - 1];
    KXVector2 const b = points[(i + 1) % k] - points[i];
    if (a.Cross(b) < 0) return false;
  }
  return true;
}

}  // namespace

int KX3DSimplifyServices::SimplifyGeometry(KX3DGeometryVisu const& visu, KX3DGeometryModel& model, KXFloat maxAngle,
                                           KXFloat /*maxDistance*/) {
  KXInteger const n = visu.vertices.GetCount();
  KXTList<KXTList<KXInteger>> neighbours;
  neighbours.AddSet(n);
  KXTDictionary<Edge, KXInteger> edges;
  int t[3];
  KX3DGeometryVisu::Iterator it = visu.GetIterator();
  while (visu.GetNextTriangle(it, t[0], t[1], t[2])) {
    if (t[0] < 0 || t[1] < 0 || t[2] < 0 || t[0] >= n || t[1] >= n || t[2] >= n) continue;
    AddNeighbour(neighbours[t[0]], t[1]);
    AddNeighbour(neighbours[t[0]], t[2]);
    AddNeighbour(neighbours[t[1]], t[0]);
    AddNeighbour(neighbours[t[1]], t[2]);
    AddNeighbour(neighbours[t[2]], t[0]);
    AddNeighbour(neighbours[t[2]], t[1]);
    CountEdge(edges, t[0], t[1]);
    CountEdge(edges, t[1], t[2]);
    CountEdge(edges, t[2], t[0]);
  }

  KXTHashtable<KXInteger> border;
  for (KXInteger i = 0; i < edges.entries.count; ++i)
    if (edges.ValueAt(i) == 1) {
      border.Insert(edges.KeyAt(i).first);
      border.Insert(edges.KeyAt(i).second);
    }

  float const c = std::cos(maxAngle);
  KXTHashtable<KXInteger> selected;
  KXTList<KXInteger> order;
  for (KXInteger v = 0; v < n; ++v) {
    if (border.Contains(v)) continue;
    KXTList<KXInteger>& ring = neighbours[v];
    bool ok = true;
    for (KXInteger w : ring) {
      if (selected.Contains(w) || std::fabs(visu.vertices[v].normal.Dot(visu.vertices[w].normal)) < c) {
        ok = false;
        break;
      }
    }
    if (!ok || !SortRing(visu, v, ring)) continue;
    selected.Insert(v);
    order.Add(v);
  }

  KXTList<KXInteger> mapped;
  mapped.AddSet(n);
  for (KXInteger v = 0; v < n; ++v) {
    if (selected.Contains(v)) {
      mapped[v] = -1;
      continue;
    }
    mapped[v] = model.vertices.GetCount();
    KX3DGeometryVisu::Vertex const& in = visu.vertices[v];
    KX3DGeometryModel::Vertex* out = model.vertices.Add();
    out->position = KXDPoint3(in.position.x, in.position.y, in.position.z);
    out->normal = KXDVector3(in.normal.x, in.normal.y, in.normal.z);
  }

  it = visu.GetIterator();
  while (visu.GetNextTriangle(it, t[0], t[1], t[2])) {
    if (t[0] < 0 || t[1] < 0 || t[2] < 0 || t[0] >= n || t[1] >= n || t[2] >= n) continue;
    if (mapped[t[0]] < 0 || mapped[t[1]] < 0 || mapped[t[2]] < 0) continue;
    for (int k : t) model.indices.Add(mapped[k]);
    ++model.triangleCount;
  }

  for (KXInteger v : order) {
    KXTList<KXInteger> ring = neighbours[v];
    while (ring.GetCount() > 2)
      for (KXInteger j = 0; j < ring.GetCount() - 2; ++j) {
        model.indices.Add(mapped[ring[j]]);
        model.indices.Add(mapped[ring[j + 1]]);
        model.indices.Add(mapped[ring[j + 2]]);
        ++model.triangleCount;
        ring.Remove(j + 1);
      }
  }
  return 0;
}

namespace {

// Continues a fan or strip of that many extensions with one more vertex,
// opening it with the first triangle when none is open.
void Extend(KXTList<KXInteger>& vertices, KXInteger& extensions, KXInteger const* first, KXInteger next) {
  if (!extensions) {
    vertices.Add(first[0]);
    vertices.Add(first[1]);
    vertices.Add(first[2]);
  }
  vertices.Add(next);
  ++extensions;
}

}  // namespace

int KX3DSimplifyServices::CompressGeometry(KX3DGeometryModel const& in, KX3DGeometryModel& out) {
  out.vertices.Add(in.vertices);
  out.uv1.Add(in.uv1);
  KXInteger const base = out.vertices.GetCount() - in.vertices.GetCount();
  KXInteger const count = in.triangleCount < in.indices.GetCount() / 3 ? in.triangleCount : in.indices.GetCount() / 3;
  KXTList<KXInteger> plain, fans, strips;
  KXTList<KXInteger> fanLengths, stripLengths;
  KXInteger f = 0, s = 0;
  auto close = [&](KXInteger const* a) {
    if (s) {
      stripLengths.Add(s + 3);
      s = 0;
    } else if (f) {
      fanLengths.Add(f + 3);
      f = 0;
    } else {
      plain.Add(a[0]);
      plain.Add(a[1]);
      plain.Add(a[2]);
    }
  };
  KXInteger const* t = in.indices.begin();
  for (KXInteger k = 1; k < count; ++k) {
    KXInteger const* a = t + 3 * (k - 1);
    KXInteger const* b = t + 3 * k;
    if (!s && a[0] == b[0] && a[2] == b[1]) {
      Extend(fans, f, a, b[2]);
      continue;
    }
    if (!f) {
      if (s % 2 == 0 && a[1] == b[0] && a[2] == b[2]) {
        Extend(strips, s, a, b[1]);
        continue;
      }
      if (s % 2 == 1 && a[1] == b[1] && a[2] == b[0]) {
        strips.Add(b[2]);
        ++s;
        continue;
      }
    }
    close(a);
  }
  if (s)
    stripLengths.Add(s + 3);
  else if (f)
    fanLengths.Add(f + 3);
  else if (count > 0)
    for (int i = 0; i < 3; ++i) plain.Add(t[3 * (count - 1) + i]);

  for (KXInteger i : plain) out.indices.Add(i + base);
  out.triangleCount += plain.GetCount() / 3;
  for (KXInteger i : fans) out.indices.Add(i + base);
  out.fanLengths.Add(fanLengths);
  for (KXInteger i : strips) out.indices.Add(i + base);
  out.stripLengths.Add(stripLengths);
  return 0;
}

namespace {

// The drawable mesh shared by every clean-up call.
KX3DGeometryVisu& CleanupMesh() {
  static KX3DGeometryVisu mesh;
  return mesh;
}

// Whether the object is empty; empties below it are cut out of their groups.
bool IsEmpty(KX3DObject* object, KXTHashtable<R<KXObject>>& empties) {
  if (empties.Contains(R<KXObject>(object))) return true;
  if (KX3DGeometry* geometry = KX3DAsGeometry(object)) {
    KX3DGeometryVisu& mesh = CleanupMesh();
    if (geometry->Get(mesh, KX3DGeometry::All)) mesh.indices.RemoveAll();
    return mesh.indices.GetCount() == 0;
  }
  if (KX3DGroup* group = KX3DAsGroup(object)) {
    bool empty = true;
    for (KXInteger i = group->children.GetCount() - 1; i >= 0; --i) {
      KX3DObject* child = group->children[i].object;
      if (IsEmpty(child, empties)) {
        empties.Insert(R<KXObject>(child));
        group->children.Remove(i);
      } else {
        empty = false;
      }
    }
    return empty;
  }
  return false;
}

}  // namespace

int KX3DSimplifyServices::CleanupGraph(R<KX3DObject> const& root, KXTHashtable<R<KXObject>>& empties) {
  if (root) IsEmpty(root, empties);
  return 0;
}

int KX3DSimplifyServices::SimplifyGraph(R<KX3DObject> const& /*root*/) { return 0; }
