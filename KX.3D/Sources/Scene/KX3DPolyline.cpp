#include "KX3DPolyline.h"

#include "KX3DGeometryModel.h"
#include "KX3DGeometryVisu.h"
#include "KXBox.h"
#include "KXTDictionary.h"
#include "KXTHashtable.h"

KX_DEFINE_TYPE(KX3DPolyline, KX3DObjectPainted)

namespace {

// An edge between two vertex indices, the smaller first.
struct Edge {
  KXInteger first;
  KXInteger second;

  Edge(KXInteger a, KXInteger b) : first(a < b ? a : b), second(a < b ? b : a) {}
  KXUInteger GetHash() const { return static_cast<KXUInteger>(second) + 23u * static_cast<KXUInteger>(first); }
  bool operator==(Edge const& o) const { return first == o.first && second == o.second; }
};

typedef KXTHashtable<Edge> EdgeSet;

// Counts the three edges of every triangle whose indices all differ.
void CountEdges(KXTDictionary<Edge, KXInteger>& counts, KXInteger a, KXInteger b, KXInteger c) {
  if (a == b || b == c || c == a) return;
  int found;
  for (Edge const& e : {Edge(a, b), Edge(b, c), Edge(c, a)}) ++*counts.GetCreate(e, found);
}

void KeepBorders(KXTDictionary<Edge, KXInteger> const& counts, EdgeSet& borders) {
  for (KXInteger i = 0; i < counts.GetCount(); ++i)
    if (counts.ValueAt(i) == 1) borders.Insert(counts.KeyAt(i));
}

// Chains the edges into strips of vertex indices: each strip grows at either
// end by the first remaining edge (in the set's order) that touches it.
template <class Position>
void Chain(EdgeSet& edges, KX3DPolyline& polyline, Position const& position) {
  KXInteger const firstPoint = polyline.points.count;
  KXTList<KXInteger> strip;
  while (edges.GetCount()) {
    Edge const start = edges.At(0);
    edges.Remove(start);
    strip.RemoveAll();
    strip.Add(start.first);
    strip.Add(start.second);
    KXInteger head = start.first, tail = start.second;
    for (bool grown = true; grown;) {
      grown = false;
      for (KXInteger i = 0; i < edges.GetCount() && !grown; ++i) {
        Edge const e = edges.At(i);
        if (e.second == head) {
          strip.Insert(0, e.first);
          head = e.first;
        } else if (e.first == head) {
          strip.Insert(0, e.second);
          head = e.second;
        } else if (e.first == tail) {
          strip.Add(e.second);
          tail = e.second;
        } else if (e.second == tail) {
          strip.Add(e.first);
          tail = e.first;
        } else {
          continue;
        }
        edges.Remove(e);
        grown = true;
      }
    }
    polyline.strips.Add(strip.count);
    for (KXInteger index : strip) polyline.points.Add(position(index));
  }
  // Grow the object's sphere around what this call appended.
  KXBox box;
  for (KXInteger i = firstPoint; i < polyline.points.count; ++i) box.Extend(polyline.points[i]);
  polyline.sphere += box.GetBS();
}

}  // namespace

KX3DPolyline::~KX3DPolyline() = default;

int KX3DPolyline::GetBox(KXBox& box) {
  box = KXBox();
  for (KXPoint3 const& p : points) box.Extend(p);
  return 0;
}

int KX3DPolyline::Paint(KX3DPainter& painter) {
  (void)painter.SetZMode(depthMode);
  KXInteger first = 0;
  int failed = 0;
  for (KXInteger n : strips) {
    failed |= painter.Draw3DPolyline(points.items + first, n, nullptr);
    first += n;
  }
  return failed;
}

int KX3DPolyline::GetEdges(KX3DGeometryModel const& model) {
  KXTDictionary<Edge, KXInteger> counts;
  for (KXInteger t = 0; t < model.triangleCount; ++t)
    CountEdges(counts, model.indices[3 * t], model.indices[3 * t + 1], model.indices[3 * t + 2]);
  EdgeSet borders;
  KeepBorders(counts, borders);
  Chain(borders, *this, [&](KXInteger i) {
    KXDPoint3 const& p = model.vertices[i].position;
    return KXPoint3(static_cast<KXFloat>(p.x), static_cast<KXFloat>(p.y), static_cast<KXFloat>(p.z));
  });
  return 0;
}

int KX3DPolyline::GetEdges(KX3DGeometryVisu const& visu) {
  KXTDictionary<Edge, KXInteger> counts;
  KX3DGeometryVisu::Iterator it = visu.GetIterator();
  int a, b, c;
  while (visu.GetNextTriangle(it, a, b, c)) CountEdges(counts, a, b, c);
  EdgeSet borders;
  KeepBorders(counts, borders);
  Chain(borders, *this, [&](KXInteger i) { return visu.vertices[i].position; });
  return 0;
}

int KX3DPolyline::GetEdges(KX3DGeometryVisu const& visu, KXPoint3 const& eye) {
  KXTDictionary<Edge, KXInteger> masks;
  KX3DGeometryVisu::Iterator it = visu.GetIterator();
  int a, b, c;
  while (visu.GetNextTriangle(it, a, b, c)) {
    if (a == b || b == c || c == a) continue;
    KXPoint3 const& p0 = visu.vertices[a].position;
    KXPoint3 const& p1 = visu.vertices[b].position;
    KXPoint3 const& p2 = visu.vertices[c].position;
    KXVector3 const n = (p1 - p0).Cross(p2 - p0);
    KXInteger const facing = n.Dot(p0 - eye) > 0 ? 1 : 2;  // 1 away from the eye, 2 towards it
    int found;
    for (Edge const& e : {Edge(a, b), Edge(b, c), Edge(c, a)}) *masks.GetCreate(e, found) |= facing;
  }
  EdgeSet outline;
  for (KXInteger i = 0; i < masks.GetCount(); ++i)
    if (masks.ValueAt(i) == 3) outline.Insert(masks.KeyAt(i));
  Chain(outline, *this, [&](KXInteger i) { return visu.vertices[i].position; });
  return 0;
}
