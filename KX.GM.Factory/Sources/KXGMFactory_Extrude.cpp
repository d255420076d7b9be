// Extrusion of a face into a solid along its normal, of a closed wire, and
// the cylinder. Everything made is registered in a fixed order, which fixes
// the tags.

#include <cmath>
#include <map>

#include "KXError.h"
#include "KXGMFactory.h"
#include "KXGeomBSpline2D.h"
#include "KXGeomBSplineSurf.h"
#include "KXGeomCurve2D.h"
#include "KXGeomLine2D.h"
#include "KXGeomPlane.h"
#include "KXGeomPointOnCrv.h"
#include "KXGeomSurf.h"
#include "KXTop1Edge.h"
#include "KXTop1Face.h"
#include "KXTop1Shell.h"
#include "KXTop1Solid.h"
#include "KXTop1Vertex.h"
#include "KXTop1Wire.h"
#include "KXTypeNames.h"

namespace {
char const kSource[] = "KX.GM.Factory/Sources/KXGMFactory_CreateTop";

bool IsBSplineSurface(int code) {
  return code == KXGeomItem::BSplineSurf_Rectangle || code == KXGeomItem::BSplineSurf_Cylinder ||
         code == KXGeomItem::BSplineSurf_Cone || code == KXGeomItem::BSplineSurf_Extrude ||
         code == KXGeomItem::BSplineSurf_Sphere || code == KXGeomItem::BSplineSurf_Torus ||
         code == KXGeomItem::BSplineSurf_Revol || code == KXGeomItem::BSplineSurf;
}

/// One wire of the face being extruded: its edges in order, their senses in
/// the wire and its vertices in traversal order (k edges, k + 1 vertices).
struct WireWalk {
  KXTop1Wire* wire;
  KXTList<R<KXTop1Item>> edges;
  KXTList<short> senses;
  KXTList<R<KXTop1Item>> vertices;
};
}  // namespace

R<KXTop1Solid> KXGMFactory::CreateSolid_ExtrudeFace(R<KXTop1Face> const& face, double height) {
  KXTop1Face* f = face.Get();
  double const h = height;
  if (!f || f->GetNbTopBorder() == 0 || !(h >= 1e-5)) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateSolid_ExtrudeFace.InvalidInput");
    return nullptr;
  }
  if (GetCheckFacto() && f->IsValid(0) != 0) return nullptr;
  KXTList<R<KXTop1Item>> below;
  f->GetTopBordersLevel(3, below, 0);
  for (R<KXTop1Item> const& item : below) {
    if (item.Get() && item->GetContainerItem()) {
      KXError::SetNonSystemError(kSource, __LINE__, "CreateSolid_ExtrudeFace.FaceToExtrudeIsInSolid")
          << f->GetDescription2();
      return nullptr;
    }
  }
  R<KXGeomSurf> surface;
  short faceSense = 0;
  f->GetSurfRep(surface, faceSense);
  if (!surface.Get()) return nullptr;

  // 2. The direction.
  KXDPoint3 origin;
  KXDVector3 n;
  surface->GetDerivative(0, 0, origin, n, nullptr);
  if (faceSense == -1) n = n * -1.0;

  // 3. The top face.
  int const topStart = _topItems.GetCount();
  int const geomStart = _newGeomTag;
  R<KXTop1Item> copyItem = SmartTopDuplicate(face, 1, 0);
  KXTop1Item* top = copyItem.Get();
  if (!top) return nullptr;
  bool const bottom = top->HasType(KXTypeBottom);
  if (bottom) {
    KXTList<R<KXTop1Item>> copyBelow;
    top->GetTopBordersLevel(3, copyBelow, 0);
    copyBelow.Add(copyItem);
    for (R<KXTop1Item> const& item : copyBelow) {
      if (!item.Get()) continue;
      item->RemoveType(KXTypeBottom);
      item->AddType(KXTypeTop, 0);
    }
  }
  auto copyOf = [this](KXTop1Item* item) -> KXTop1Item* {
    return _topCopies.Get(R<KXTop1Item>(item)).Get();
  };

  KXTList<WireWalk> walks;
  for (int i = 0; i < f->GetNbTopBorder(); ++i) {
    KXTop1Item* w = f->GetTopBorderItem(i);
    if (!w || !w->IsTopType(KXTop1Item::Wire)) continue;
    WireWalk walk;
    walk.wire = &w->_As<KXTop1Wire>();
    walk.wire->GetTopEdges(walk.edges);
    walk.wire->GetTopEdgesOrient(walk.senses);
    walk.wire->GetTopVertices(walk.vertices);
    walks.Add(walk);
  }

  // 4. The face turns its back on the direction.
  for (WireWalk& walk : walks) walk.wire->InvertSurfSupport();
  f->InvertSurfRep();

  // A failure in the passes below gives the face back as it was and removes
  // what the call registered.
  auto undo = [&]() -> R<KXTop1Solid> {
    for (WireWalk& walk : walks) walk.wire->InvertSurfSupport();
    f->InvertSurfRep();
    for (R<KXTop1Item> const& item : below) {
      if (!item.Get()) continue;
      KXTList<R<KXGeomItem>> reps;
      item->GetGeomReps(reps);
      for (R<KXGeomItem> const& g : reps)
        if (g.Get() && g->GetGeomTag() >= geomStart) item->RemoveGeomRep(g);
    }
    (void)DelTopology(copyItem);
    for (int tag = _newGeomTag - 1; tag >= geomStart; --tag) {
      R<KXGeomItem> g = GetGeomFromTag(tag);
      if (g.Get() && g->GetUseCount() <= 0) (void)DelGeometry(g);
    }
    return nullptr;
  };

  // 5. The top face's surface moves up.
  R<KXGeomItem> topSurface = _geomCopies.Get(R<KXGeomItem>(surface.Get()));
  if (topSurface.Get()) {
    KXDTransform3 move;
    move.m[12] = h * n.x;
    move.m[13] = h * n.y;
    move.m[14] = h * n.z;
    (void)topSurface->Transform3D(move);
  }

  // 6. Lateral surfaces and horizontal lines.
  std::map<KXGeomItem const*, R<KXGeomSurf>> lateral;
  bool const planarFace =
      surface->GetGeomType() == KXGeomItem::Plane || surface->GetGeomType() == KXGeomItem::BSplineSurf_Rectangle;
  auto addPoint = [this](KXGeomItem* curve, double t, KXTop1Item* vertex) {
    R<KXGeomPointOnCrv> p = CreatePointOnCrv(R<KXGeomCurve>(&curve->_As<KXGeomCurve>()), t);
    vertex->_As<KXTop1Vertex>().AddPointOnCrvRep(p, 0);
  };
  for (WireWalk& walk : walks) {
    for (int i = 0; i < walk.edges.count; ++i) {
      KXTop1Item* e = walk.edges[i].Get();
      KXTop1Item* v0 = walk.vertices[i].Get();
      KXTop1Item* v1 = walk.vertices[i + 1].Get();
      if (!e || !v0 || !v1) return undo();
      KXTop1Edge& edge = e->_As<KXTop1Edge>();
      short const o = walk.senses[i];
      R<KXGeomCurve2D> curve;
      short curveSense = 0;
      edge.GetCurveRepOn(surface, curve, curveSense);
      if (!curve.Get()) return undo();
      double ts = 0, te = 0;
      edge.GetEdgeLimitOnCrv(R<KXGeomCurve>(curve.Get()), 1, ts, te);
      R<KXGeomSurf>& s = lateral[curve.Get()];
      if (!s.Get()) {
        int const code = curve->GetGeomType();
        if (code == KXGeomItem::Line2D || code == KXGeomItem::BSpline2D_Line) {
          if (planarFace) {
            KXDPoint3 p, onCurve;
            v0->_As<KXTop1Vertex>().Get3DPosition(0, p);
            KXDVector3 d;
            curve->GetDerivative(ts, onCurve, d, nullptr);
            if (o * curveSense == -1) d = d * -1.0;
            s = new KXGeomPlane(p, d.Cross(n), d);
          }
        } else if (code == KXGeomItem::BSpline2D_Circ) {
          double radius = 0;
          KXDPoint2 c;
          KXDVector2 a, b;
          curve->_As<KXGeomBSpline2D>().GetCircle2D(radius, c, a, b);
          KXDPoint3 c3;
          KXDVector3 a3, b3;
          surface->Get3DPosition(c.x, c.y, c3);
          surface->ConvertVector2D(c, a, a3);
          surface->ConvertVector2D(c, b, b3);
          KXGeomBSplineSurf* cyl = new KXGeomBSplineSurf();
          if (cyl->CreateCylinder(c3, a3, b3, radius, 0, h) != 0)
            delete cyl;
          else
            s = cyl;
        } else if (code == KXGeomItem::BSpline2D_Ellipse || code == KXGeomItem::BSpline2D) {
          KXGeomBSplineSurf* elevation = new KXGeomBSplineSurf();
          (void)elevation->CreateElevation(R<KXGeomBSpline2D>(&curve->_As<KXGeomBSpline2D>()), n, 0, h);
          s = elevation;
        }
        if (!s.Get()) return undo();
        AddGeomItem(R<KXGeomItem>(s.Get()));
      }
      KXTop1Item* v0c = copyOf(v0);
      KXTop1Item* v1c = copyOf(v1);
      KXTop1Item* ec = copyOf(e);
      if (!v0c || !v1c || !ec) return undo();
      KXDPoint3 p0, p1;
      v0->_As<KXTop1Vertex>().Get3DPosition(0, p0);
      v1->_As<KXTop1Vertex>().Get3DPosition(0, p1);
      KXDPoint2 uv0 = s->ProjectOn(p0, 1), uv1 = s->ProjectOn(p1, 1);
      bool const plane = s->GetGeomType() == KXGeomItem::Plane;
      if (!plane) {
        // The lateral surface's u follows the curve's parameter: a vertex on
        // the seam of a closed surface takes the turn the edge walks.
        int closedU = 0, closedV = 0;
        s->IsClosed(closedU, closedV);
        if (closedU) {
          double const want0 = o == -1 ? te : ts, want1 = o == -1 ? ts : te;
          for (KXDPoint2* uv : {&uv0, &uv1}) {
            double const want = uv == &uv0 ? want0 : want1;
            if (uv->x - want > M_PI) uv->x -= 2 * M_PI;
            if (want - uv->x > M_PI) uv->x += 2 * M_PI;
          }
        }
      }
      KXGeomLine2D* b = new KXGeomLine2D(uv0, KXDVector2(1, 0), s);
      AddGeomItem(R<KXGeomItem>(b));
      double const t0 = b->ProjectOn(uv0), t1 = b->ProjectOn(uv1);
      short orient = 0;
      if (plane)
        orient = static_cast<short>(t1 >= 0 ? o : -o);
      else
        // The line runs from the wire's first vertex of the edge; against
        // the edge when the wire walks it backwards.
        orient = static_cast<short>((t0 <= t1 ? 1 : -1) * o);
      addPoint(b, t0, v0);
      addPoint(b, t1, v1);
      edge.AddGeomRep(R<KXGeomItem>(b), orient, 0);
      KXGeomLine2D* t = new KXGeomLine2D(KXDPoint2(uv0.x, plane ? h : 1), KXDVector2(1, 0), s);
      AddGeomItem(R<KXGeomItem>(t));
      addPoint(t, t0, v0c);
      addPoint(t, t1, v1c);
      ec->AddGeomRep(R<KXGeomItem>(t), orient, 0);
    }
  }

  // 7. Vertical lines.
  std::map<KXTop1Item const*, R<KXGeomItem>> startLines, endLines;
  for (WireWalk& walk : walks) {
    KXGeomSurf* previous = nullptr;
    for (int i = 0; i < walk.edges.count; ++i) {
      R<KXGeomCurve2D> curve;
      double tIn = 0, tOut = 0;
      short p = 0;
      walk.wire->GetGeomCurve(i, curve, tIn, tOut, p);
      if (!curve.Get()) return undo();
      auto found = lateral.find(curve.Get());
      if (found == lateral.end() || !found->second.Get()) return undo();
      KXGeomSurf* s = found->second.Get();
      int const code = s->GetGeomType();
      if (code != KXGeomItem::Plane && !IsBSplineSurface(code)) {
        previous = s;
        continue;
      }
      double const topV = code == KXGeomItem::Plane ? h : 1;
      KXTop1Item* v0 = walk.vertices[i].Get();
      KXTop1Item* v1 = walk.vertices[i + 1].Get();
      auto vertical = [&](KXTop1Item* v, std::map<KXTop1Item const*, R<KXGeomItem>>& lines) {
        KXDPoint2 uv;
        v->_As<KXTop1Vertex>().Get2DPosition(R<KXGeomSurf>(s), uv);
        KXGeomLine2D* line = new KXGeomLine2D(uv, KXDVector2(0, 1), R<KXGeomSurf>(s));
        lines[v] = R<KXGeomItem>(line);
        AddGeomItem(R<KXGeomItem>(line));
        addPoint(line, 0, v);
        addPoint(line, topV, copyOf(v));
      };
      if (i == 0 || s != previous) vertical(v0, startLines);
      vertical(v1, endLines);
      previous = s;
    }
  }

  // 8. Vertical edges.
  std::map<KXTop1Item const*, R<KXTop1Edge>> verticals;
  for (WireWalk& walk : walks) {
    for (int i = 1; i < walk.vertices.count; ++i) {
      KXTop1Item* v = walk.vertices[i].Get();
      KXTop1Edge* edge = new KXTop1Edge();
      if (bottom) edge->AddType(KXTypeVertical, 0);
      AddTopItem(R<KXTop1Item>(edge));
      edge->SetVertices(R<KXTop1Vertex>(&v->_As<KXTop1Vertex>()), R<KXTop1Vertex>(&copyOf(v)->_As<KXTop1Vertex>()));
      verticals[v] = R<KXTop1Edge>(edge);
      for (auto* lines : {&startLines, &endLines}) {
        auto line = lines->find(v);
        if (line != lines->end()) edge->AddCurveRep(R<KXGeomCurve>(&line->second->_As<KXGeomCurve>()), 1);
      }
    }
  }

  // 9. Lateral faces.
  for (WireWalk& walk : walks) {
    for (int i = 0; i < walk.edges.count; ++i) {
      KXTop1Item* e = walk.edges[i].Get();
      short const o = walk.senses[i];
      R<KXGeomCurve2D> curve;
      double tIn = 0, tOut = 0;
      short p = 0;
      walk.wire->GetGeomCurve(i, curve, tIn, tOut, p);
      R<KXGeomSurf> s = lateral[curve.Get()];
      bool const plane = s->GetGeomType() == KXGeomItem::Plane;
      KXTop1Wire* wire = new KXTop1Wire();
      AddTopItem(R<KXTop1Item>(wire));
      wire->AddTopEdge(verticals[walk.vertices[i + 1].Get()], 1);
      wire->AddTopEdge(R<KXTop1Edge>(&copyOf(e)->_As<KXTop1Edge>()), static_cast<short>(-o));
      wire->AddTopEdge(verticals[walk.vertices[i].Get()], -1);
      wire->AddTopEdge(R<KXTop1Edge>(&e->_As<KXTop1Edge>()), o);
      wire->SetSurfSupport(s, plane ? 1 : p);
      bool inverted = false;
      if (wire->ComputeSurfOrient() != 1) {
        wire->InvertSurfSupport();
        inverted = true;
      }
      KXTop1Face* side = new KXTop1Face();
      side->AddPolSidesFrom(R<KXTop1Item>(e));
      side->AddAllTypesFrom(R<KXTop1Item>(e));
      if (bottom) side->RemoveType(KXTypeBottom);
      AddTopItem(R<KXTop1Item>(side));
      side->SetSurfRep(s, plane ? static_cast<short>(inverted ? -1 : 1) : p);
      side->SetExternalLoop(R<KXTop1Wire>(wire));
      for (char16_t const* type : {KXTypeInvisible, KXTypeWall})
        if (e->HasType(type)) side->AddType(type, 1);
    }
  }

  // 10. The face's wires run backwards.
  for (WireWalk& walk : walks) walk.wire->InvertBorders();

  // 11. The shell: the face, the top face, the lateral faces.
  KXTop1Shell* shell = new KXTop1Shell();
  AddTopItem(R<KXTop1Item>(shell));
  shell->AddFace(face);
  for (int i = topStart; i < _topItems.GetCount(); ++i) {
    KXTop1Item* item = _topItems.ValueAt(i).Get();
    if (!item || !item->IsTopType(KXTop1Item::Face)) continue;
    KXTop1Face& lat = item->_As<KXTop1Face>();
    shell->AddFace(R<KXTop1Face>(&lat));
    if (bottom && item != top) lat.AddType(KXTypeVertical, 0);
    short o = 0;
    R<KXGeomItem> first = lat.GetGeomRep(0, o);
    if (first.Get() && first->GetGeomType() != KXGeomItem::Plane) {
      R<KXTop1Wire> outer = lat.GetExternalLoop();
      if (outer.Get() && outer->ComputeSurfOrient() == -1) outer->InvertBorders();
    }
  }
  // 12. Types of a footprint.
  if (bottom) {
    f->AddType(KXTypeBottom, 1);
    f->AddType(KXTypeHorizontal, 1);
    top->AddType(KXTypeHorizontal, 1);
  }
  // 13. The solid contains everything.
  KXTop1Solid* solid = new KXTop1Solid();
  AddTopItem(R<KXTop1Item>(solid));
  solid->SetShell(R<KXTop1Shell>(shell));
  R<KXTop1Item> container(solid);
  f->SetContainer(container);
  for (R<KXTop1Item> const& item : below)
    if (item.Get()) item->SetContainer(container);
  for (int i = topStart; i < _topItems.GetCount(); ++i)
    if (KXTop1Item* item = _topItems.ValueAt(i).Get()) item->SetContainer(container);
  return R<KXTop1Solid>(solid);
}

R<KXTop1Solid> KXGMFactory::CreateSolid_ExtrudeWire(R<KXTop1Wire> const& wire, double height, R<KXGeomSurf> surface) {
  KXTop1Wire* w = wire.Get();
  if (!(height >= 0.1) || !w || w->GetNbTopEdges() == 0 || w->IsValid2D(0) != 0 || !w->IsClosed()) return nullptr;
  short sense = 1;
  if (!surface.Get()) {
    w->GetSurfSupport(surface, sense);
    if (!surface.Get()) {
      surface = R<KXGeomSurf>(GetPlaneZ0());
      sense = 1;
    }
  }
  if (!surface.Get() || !surface->IsPlane()) return nullptr;
  w->SetGeomSupport(R<KXGeomItem>(surface.Get()), sense);
  if (w->ComputeSurfOrient() != 1) w->InvertWire();
  KXTop1Face* face = new KXTop1Face();
  AddTopItem(R<KXTop1Item>(face));
  face->SetExternalLoop(wire);
  face->SetSurfRep(surface, sense);
  return CreateSolid_ExtrudeFace(R<KXTop1Face>(face), height);
}

R<KXTop1Solid> KXGMFactory::CreateCylinder(KXDPoint3 const& centre, KXDVector3 const& axis,
                                           KXDVector3 const& reference, double from, double to, double radius) {
  double const tol = static_cast<double>(1e-10f);
  auto unit = [tol](double squared) { return squared - 1 > -tol && squared - 1 < tol; };
  double const dot = axis.Dot(reference);
  if (!unit(axis.Cross(reference).GetSquareLength()) || !unit(axis.GetSquareLength()) ||
      !unit(reference.GetSquareLength()) || !(dot > -1e-5 && dot < 1e-5)) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateCylinder.InputVectorInvalid");
    return nullptr;
  }
  if (!(radius >= 0.1)) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateCylinder.InputRadiusInvalid");
    return nullptr;
  }
  if (!(std::fabs(centre.x) <= 1e9 && std::fabs(centre.y) <= 1e9 && std::fabs(centre.z) <= 1e9)) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateCylinder.InputCenterOutOfRange");
    return nullptr;
  }
  if (!(to - from >= 0.1)) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateCylinder.InputLengthInvalid");
    return nullptr;
  }
  R<KXGeomPlane> plane = CreatePlane(centre + axis * from, axis, reference);
  if (!plane.Get()) return nullptr;
  R<KXTop1Wire> wire = CreateWire_FromCircle2D(KXDCircle(radius, KXDPoint2(0, 0)), R<KXGeomSurf>(plane.Get()));
  return CreateSolid_ExtrudeWire(wire, to - from, R<KXGeomSurf>(plane.Get()));
}
