#include "KXTestTopology.h"

#include <cmath>

KXTestTopology::~KXTestTopology() {
  // Items first: their links to geometry are not owning, and nothing is
  // counted down on the way out.
  _items.RemoveAll();
  _geometry.RemoveAll();
}

KXGeomPlane* KXTestTopology::Plane(KXDPoint3 const& origin, KXDVector3 const& normal, KXDVector3 const& xAxis) {
  return Own(new KXGeomPlane(origin, normal, xAxis));
}

KXTop1Vertex* KXTestTopology::Vertex() { return Own(new KXTop1Vertex()); }

KXTop1Edge* KXTestTopology::Edge(KXTop1Vertex* start, KXTop1Vertex* end) {
  KXTop1Edge* e = Own(new KXTop1Edge());
  e->AddTopBorder(start, 0, 0);
  e->AddTopBorder(end, 0, 0);
  return e;
}

KXGeomLine2D* KXTestTopology::AddLine(KXTop1Edge* edge, KXGeomSurf* plane, KXDPoint2 const& a,
                                      KXDPoint2 const& b) {
  KXGeomLine2D* line = Own(new KXGeomLine2D(a, b, R<KXGeomSurf>(plane)));
  edge->AddGeomRep(line, 1, 0);
  double const length = (b - a).GetLength();
  KXTop1Item* start = edge->GetTopBorderItem(0);
  KXTop1Item* end = edge->GetTopBorderItem(1);
  if (start)
    start->_As<KXTop1Vertex>().AddPointOnCrvRep(Own(new KXGeomPointOnCrv(R<KXGeomCurve>(line), 0.0)), 0);
  if (end)
    end->_As<KXTop1Vertex>().AddPointOnCrvRep(Own(new KXGeomPointOnCrv(R<KXGeomCurve>(line), length)), 0);
  return line;
}

KXTop1Wire* KXTestTopology::LoopWire(KXGeomSurf* plane, Loop const& loop) {
  KXTop1Wire* wire = Own(new KXTop1Wire());
  wire->SetGeomSupport(plane, 1);
  int const n = loop.count;
  KXTList<KXTop1Vertex*> vertices;
  for (int i = 0; i < n; ++i) vertices.Add(Vertex());
  for (int i = 0; i < n; ++i) {
    int const j = (i + 1) % n;
    KXTop1Edge* e = Edge(vertices[i], vertices[j]);
    AddLine(e, plane, loop[i], loop[j]);
    wire->AddTopBorder(e, 1, 0);
  }
  return wire;
}

KXTop1Face* KXTestTopology::PlanarFace(KXGeomSurf* plane, KXTList<Loop> const& loops) {
  KXTop1Face* face = Own(new KXTop1Face());
  face->AddGeomRep(plane, 1, 0);
  for (int k = 0; k < loops.count; ++k) face->AddTopBorder(LoopWire(plane, loops[k]), k == 0 ? 1 : -1, 0);
  return face;
}

KXTop1Solid* KXTestTopology::Prism(Loop const& base, double z0, double z1) {
  int const n = base.count;
  KXTop1Solid* solid = Own(new KXTop1Solid());
  KXTop1Shell* shell = Own(new KXTop1Shell());
  solid->AddTopBorder(shell, 1, 0);

  KXGeomPlane* bottom = Plane(KXDPoint3(0, 0, z0), KXDVector3(0, 0, -1), KXDVector3(1, 0, 0));
  KXGeomPlane* top = Plane(KXDPoint3(0, 0, z1), KXDVector3(0, 0, 1), KXDVector3(1, 0, 0));
  KXTList<KXGeomPlane*> sides;
  KXTList<double> lengths;
  for (int i = 0; i < n; ++i) {
    KXDPoint2 const& a = base[i];
    KXDPoint2 const& b = base[(i + 1) % n];
    double const dx = b.x - a.x, dy = b.y - a.y;
    sides.Add(Plane(KXDPoint3(a.x, a.y, z0), KXDVector3(dy, -dx, 0), KXDVector3(dx, dy, 0)));
    lengths.Add(std::sqrt(dx * dx + dy * dy));
  }

  KXTList<KXTop1Vertex*> low, high;
  for (int i = 0; i < n; ++i) low.Add(Vertex());
  for (int i = 0; i < n; ++i) high.Add(Vertex());
  double const h = z1 - z0;
  // Bottom plane coordinates are (x, -y) (its Y axis is -y), top ones (x, y),
  // a side's (distance along the side, height above z0).
  KXTList<KXTop1Edge*> bottomEdges, topEdges, verticals;
  for (int i = 0; i < n; ++i) {
    int const j = (i + 1) % n;
    KXTop1Edge* b = Edge(low[i], low[j]);
    AddLine(b, bottom, KXDPoint2(base[i].x, -base[i].y), KXDPoint2(base[j].x, -base[j].y));
    AddLine(b, sides[i], KXDPoint2(0, 0), KXDPoint2(lengths[i], 0));
    bottomEdges.Add(b);
    KXTop1Edge* t = Edge(high[i], high[j]);
    AddLine(t, top, base[i], base[j]);
    AddLine(t, sides[i], KXDPoint2(0, h), KXDPoint2(lengths[i], h));
    topEdges.Add(t);
  }
  for (int i = 0; i < n; ++i) {
    int const before = (i + n - 1) % n;
    KXTop1Edge* v = Edge(low[i], high[i]);
    // On the side before it the vertical stands at the side's end, on the
    // side after it at the side's start.
    AddLine(v, sides[before], KXDPoint2(lengths[before], 0), KXDPoint2(lengths[before], h));
    AddLine(v, sides[i], KXDPoint2(0, 0), KXDPoint2(0, h));
    verticals.Add(v);
  }

  auto makeFace = [&](KXGeomPlane* plane, KXTList<KXTop1Edge*> const& edges, KXTList<short> const& orients) {
    KXTop1Wire* wire = Own(new KXTop1Wire());
    wire->SetGeomSupport(plane, 1);
    for (int k = 0; k < edges.count; ++k) wire->AddTopBorder(edges[k], orients[k], 0);
    KXTop1Face* face = Own(new KXTop1Face());
    face->AddGeomRep(plane, 1, 0);
    face->AddTopBorder(wire, 1, 0);
    shell->AddTopBorder(face, 1, 0);
  };
  {
    // Seen from below the base runs clockwise: the bottom loop goes backwards.
    KXTList<KXTop1Edge*> edges;
    KXTList<short> orients;
    for (int i = n - 1; i >= 0; --i) {
      edges.Add(bottomEdges[i]);
      orients.Add(-1);
    }
    makeFace(bottom, edges, orients);
  }
  {
    KXTList<short> orients;
    for (int i = 0; i < n; ++i) orients.Add(1);
    makeFace(top, topEdges, orients);
  }
  for (int i = 0; i < n; ++i) {
    KXTList<KXTop1Edge*> edges;
    KXTList<short> orients;
    edges.Add(bottomEdges[i]);
    orients.Add(1);
    edges.Add(verticals[(i + 1) % n]);
    orients.Add(1);
    edges.Add(topEdges[i]);
    orients.Add(-1);
    edges.Add(verticals[i]);
    orients.Add(-1);
    makeFace(sides[i], edges, orients);
  }
  return solid;
}
