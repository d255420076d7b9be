// Simplification of the geometry of kernel items: redundant 2D curves of
// edges removed, faces and wires on identical surfaces moved onto one.
// Nothing is deleted from the factory.

#include <vector>

#include "KXError.h"
#include "KXGMFactory.h"
#include "KXGeomCurve2D.h"
#include "KXGeomPlane.h"
#include "KXGeomPointOnCrv.h"
#include "KXGeomSurf.h"
#include "KXTop1Edge.h"
#include "KXTop1Face.h"
#include "KXTop1Solid.h"
#include "KXTop1Vertex.h"
#include "KXTop1Wire.h"

namespace {
char const kSource[] = "KX.GM.Factory/Sources/KXGMFactory_SimplifGeom";

/// Whether two planes are one for the surface sharing.
bool SamePlane(KXGeomSurf const& j, KXGeomSurf const& k, KXDPoint3 const& oj, KXDVector3 const& nj,
               KXDPoint3 const& ok, KXDVector3 const& nk) {
  if (nj.Cross(nk).GetSquareLength() >= 1e-5) return false;
  KXDVector3 d = ok - oj;
  if (d.GetSquareLength() < 1e-5) return true;
  double const along = d.Dot(nj);
  d.Normalize();
  double const a1 = d.Dot(nj);
  if (a1 >= 0.001 || a1 <= -0.001) return false;
  // Within the plane, and not merely along a direction nearly in it: far
  // apart origins make a small a1 of a large offset.
  if (a1 > -1e-5 && a1 < 1e-5 && d.Dot(nk) > -1e-5 && d.Dot(nk) < 1e-5 && std::fabs(along) < 0.1) return true;
  for (double c : {0.0, 1e5, -1e5}) {
    KXDPoint3 p;
    j.Get3DPosition(c, c, p);
    if (!k.IsOn(p)) return false;
  }
  return true;
}

/// A surface to the one that stands for it.
typedef KXTDictionary<R<KXGeomSurf>, R<KXGeomSurf>> SurfaceMap;
/// A replaced 2D curve to its projection on the surface standing for its own.
typedef KXTDictionary<R<KXGeomItem>, R<KXGeomItem>> CurveMap;

/// Each distinct surface of the faces, solids and wires once, in order of
/// first appearance; 1 for a null or empty item or one of another kind.
int CollectSurfaces(KXTList<R<KXTop1Item>> const& items, std::vector<KXGeomSurf*>& table) {
  auto collect = [&table](R<KXGeomSurf> const& s) {
    KXGeomSurf* p = s.Get();
    if (!p) return;
    for (KXGeomSurf* known : table)
      if (known == p) return;
    table.push_back(p);
  };
  bool unfit = false;
  for (R<KXTop1Item> const& item : items) {
    KXTop1Item* p = item.Get();
    if (!p || (p->GetNbTopBorder() == 0 && p->GetNbGeomRep() == 0 && !p->GetGeomSupportItem())) return 1;
    R<KXGeomSurf> s;
    short o = 0;
    if (p->IsTopType(KXTop1Item::Face)) {
      p->_As<KXTop1Face>().GetSurfRep(s, o);
      collect(s);
    } else if (p->IsTopType(KXTop1Item::Solid)) {
      for (R<KXTop1Item> const& f : p->_As<KXTop1Solid>().GetFaces()) {
        if (!f.Get()) continue;
        f->_As<KXTop1Face>().GetSurfRep(s, o);
        collect(s);
      }
    } else if (p->IsTopType(KXTop1Item::Wire)) {
      p->_As<KXTop1Wire>().GetSurfSupport(s, o);
      collect(s);
    } else {
      unfit = true;
    }
  }
  return unfit ? 1 : 0;
}

/// The later surfaces identical to an earlier one, each to the first of
/// its group.
SurfaceMap MatchIdenticalSurfaces(std::vector<KXGeomSurf*> const& table) {
  int const n = static_cast<int>(table.size());
  std::vector<KXDPoint3> origins(n);
  std::vector<KXDVector3> normals(n);
  std::vector<char> isPlane(n, 0), done(n, 0), grouped(n, 0);
  for (int i = 0; i < n; ++i) {
    if (table[i]->IsGeomType(KXGeomItem::Plane)) {
      isPlane[i] = 1;
      table[i]->_As<KXGeomPlane>().GetInfo(origins[i], normals[i]);
    }
  }
  SurfaceMap replacement;
  for (int j = 0; j < n; ++j) {
    if (done[j]) continue;
    for (int k = j + 1; k < n; ++k) {
      if (done[k]) continue;
      bool same = false;
      if (isPlane[j])
        same = isPlane[k] && SamePlane(*table[j], *table[k], origins[j], normals[j], origins[k], normals[k]);
      else
        same = table[j]->IsEqual(R<KXGeomSurf>(table[k])) != 0;
      if (!same) continue;
      grouped[j] = 1;
      replacement.Set(R<KXGeomSurf>(table[k]), R<KXGeomSurf>(table[j]));
      done[k] = 1;
    }
    if (!grouped[j]) done[j] = 1;
  }
  return replacement;
}

/// Whether the replacement faces the same way as the surface it stands for.
bool SameSense(KXGeomSurf* r, KXGeomSurf* s) {
  if (r->IsGeomType(KXGeomItem::Plane) && s->IsGeomType(KXGeomItem::Plane)) {
    KXDPoint3 o1, o2;
    KXDVector3 n1, n2;
    r->_As<KXGeomPlane>().GetInfo(o1, n1);
    s->_As<KXGeomPlane>().GetInfo(o2, n2);
    return n1.Dot(n2) > 0;
  }
  return r->IsEqual(R<KXGeomSurf>(s)) == 1;
}

/// The vertex's points on replaced curves move onto the curves' images.
void MoveVertexPoints(KXGMFactory& factory, KXTop1Vertex& v, CurveMap const& images) {
  KXTList<R<KXGeomItem>> points = v.GetPointReps();
  for (R<KXGeomItem>& p : points) {
    KXGeomItem* g = p.Get();
    if (!g || g->GetGeomType() != KXGeomItem::PointOnCrv) continue;
    R<KXGeomItem> curve;
    g->GetSupport(curve);
    int found = 0;
    R<KXGeomItem> const* image = images.Get(curve, found);
    if (!found || !curve.Get() || !image->Get()) continue;
    p = R<KXGeomItem>(
        factory.CreatePointOnCrv(R<KXGeomCurve>(&image->Get()->_As<KXGeomCurve>()), g->_As<KXGeomPointOnCrv>().GetT())
            .Get());
  }
  v.SetPointRepList(points);
}

/// The edges' 2D curves on one surface are projected onto the other (once
/// per curve), with their vertices' points.
void MoveEdges(KXGMFactory& factory, KXTList<R<KXTop1Item>> const& edges, R<KXGeomSurf> const& from,
               R<KXGeomSurf> const& to, CurveMap& images) {
  for (R<KXTop1Item> const& e : edges) {
    if (!e.Get() || !e->IsTopType(KXTop1Item::Edge)) continue;
    KXTop1Edge& edge = e->_As<KXTop1Edge>();
    R<KXTop1Vertex> start, end;
    edge.GetVertices(start, end, 1);
    KXTList<R<KXGeomItem>> curves = edge.GetCurveReps();
    KXTList<short> orients = edge.GetCurveRepsOri();
    for (R<KXGeomItem>& c : curves) {
      KXGeomItem* g = c.Get();
      if (!g || !g->IsGeomType(KXGeomItem::Curve2D)) continue;
      if (g->_As<KXGeomCurve2D>().GetSurface().Get() != from.Get()) continue;
      int found = 0;
      R<KXGeomItem> const* known = images.Get(c, found);
      if (found) {
        c = *known;
        continue;
      }
      R<KXGeomCurve2D> image = factory.ProjectCurve(to, R<KXGeomCurve>(&g->_As<KXGeomCurve>()));
      if (image.Get()) images.Set(c, R<KXGeomItem>(image.Get()));
      c = R<KXGeomItem>(image.Get());
    }
    for (KXTop1Vertex* v : {start.Get(), end.Get()})
      if (v) MoveVertexPoints(factory, *v, images);
    edge.SetCurveRepList(curves, orients);
  }
}

/// Moves a face or a wire onto the surface standing for its own, its
/// wires' and face's senses kept towards the same side: 1 when it moved.
int MoveOntoReplacement(KXGMFactory& factory, KXTop1Item& item, SurfaceMap const& replacement, CurveMap& images) {
  R<KXGeomSurf> s;
  short o = 0;
  bool const isFace = item.IsTopType(KXTop1Item::Face);
  if (isFace)
    item._As<KXTop1Face>().GetSurfRep(s, o);
  else
    item._As<KXTop1Wire>().GetSurfSupport(s, o);
  int found = 0;
  R<KXGeomSurf> const* to = replacement.Get(s, found);
  if (!found || !s.Get() || !to->Get()) return 0;
  R<KXGeomSurf> const r = *to;
  bool const same = SameSense(r.Get(), s.Get());
  KXTList<R<KXTop1Item>> edges, wires;
  if (isFace) {
    item._As<KXTop1Face>().GetEdges(edges);
    item.GetTopBorders(wires);
  } else {
    item._As<KXTop1Wire>().GetTopEdges(edges);
    wires.Add(R<KXTop1Item>(&item));
  }
  MoveEdges(factory, edges, s, r, images);
  for (R<KXTop1Item> const& w : wires) {
    if (!w.Get() || !w->IsTopType(KXTop1Item::Wire)) continue;
    KXTop1Wire& wire = w->_As<KXTop1Wire>();
    R<KXGeomSurf> ws;
    short wo = 0;
    wire.GetSurfSupport(ws, wo);
    wire.SetSurfSupport(r, same ? wo : static_cast<short>(-wo));
  }
  if (isFace) item._As<KXTop1Face>().SetSurfRep(r, same ? o : static_cast<short>(-o));
  return 1;
}
}  // namespace

int KXGMFactory::SimplifyGeometry(KXTList<R<KXTop1Item>>& items, int removeCurves, int replaceSurfaces) {
  int count = 0;
  if (removeCurves) count += RemoveRedondantCurve(items);
  if (replaceSurfaces) count += ReplaceIdenticalSurf(items);
  return count;
}

int KXGMFactory::RemoveRedondantCurve(KXTList<R<KXTop1Item>>& items) {
  int count = 0;
  for (R<KXTop1Item> const& item : items) {
    KXTop1Item* p = item.Get();
    if (!p) continue;
    KXTList<R<KXTop1Item>> wires;
    if (p->IsTopType(KXTop1Item::Solid))
      p->_As<KXTop1Solid>().GetWires(wires, 0);
    else if (p->IsTopType(KXTop1Item::Face))
      p->GetTopBorders(wires);
    else
      continue;
    for (R<KXTop1Item> const& w : wires) {
      if (!w.Get() || !w->IsTopType(KXTop1Item::Wire)) continue;
      KXTop1Wire& wire = w->_As<KXTop1Wire>();
      KXTList<R<KXTop1Item>> edges;
      wire.GetTopEdges(edges);
      R<KXGeomSurf> surface;
      short sense = 0;
      wire.GetSurfSupport(surface, sense);
      for (R<KXTop1Item> const& e : edges) {
        if (!e.Get() || !e->IsTopType(KXTop1Item::Edge)) return count;
        KXTop1Edge& edge = e->_As<KXTop1Edge>();
        KXTList<R<KXGeomItem>> curves;
        edge.GetGeomRepsOn(curves, R<KXGeomItem>(surface.Get()));
        R<KXTop1Vertex> start, end;
        edge.GetVertices(start, end, 1);
        if (curves.count <= 1) continue;
        int keep = 0;
        for (int i = 1; i < curves.count; ++i)
          if (curves[i]->GetGeomTag() < curves[keep]->GetGeomTag()) keep = i;
        R<KXGeomItem> kept = curves[keep];
        curves.Remove(keep);
        R<KXGeomItem> onStart, onEnd;
        short o = 0;
        if (start.Get()) start->GetGeomRepOn(kept, onStart, o);
        if (end.Get()) end->GetGeomRepOn(kept, onEnd, o);
        if (!onStart.Get() || !onEnd.Get()) continue;
        for (R<KXGeomItem> const& c : curves) {
          start->RemoveGeomRepOn(c);
          end->RemoveGeomRepOn(c);
          edge.RemoveGeomRep(c);
          ++count;
        }
      }
    }
  }
  return count;
}

int KXGMFactory::ReplaceIdenticalSurf(KXTList<R<KXTop1Item>>& items) {
  std::vector<KXGeomSurf*> table;
  if (CollectSurfaces(items, table)) {
    KXError::SetNonSystemError(kSource, __LINE__, "ReplaceIdenticalSurf.InputError");
    return 0;
  }
  SurfaceMap const replacement = MatchIdenticalSurfaces(table);
  if (replacement.GetCount() == 0) return 0;
  CurveMap images;
  int count = 0;
  for (R<KXTop1Item> const& item : items) {
    KXTop1Item* p = item.Get();
    if (!p) continue;
    if (p->IsTopType(KXTop1Item::Solid)) {
      for (R<KXTop1Item> const& f : p->_As<KXTop1Solid>().GetFaces())
        if (f.Get()) count += MoveOntoReplacement(*this, *f.Get(), replacement, images);
    } else if (p->IsTopType(KXTop1Item::Face) || p->IsTopType(KXTop1Item::Wire)) {
      count += MoveOntoReplacement(*this, *p, replacement, images);
    }
  }
  return count;
}
