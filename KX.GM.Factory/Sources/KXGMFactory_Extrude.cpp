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

/// One extrusion of a face into a prism, step by step: the checks, the top
/// face (a smart copy of the face moved along the direction), the lateral
/// surfaces with their horizontal lines, the vertical lines and edges, the
/// lateral faces, then the shell and the solid. A failure after the face
/// was touched gives it back as it was and removes what was registered.
class KXGMFactory::FaceExtrusion {
 public:
  FaceExtrusion(KXGMFactory& factory, R<KXTop1Face> const& face, double height)
      : _factory(factory), _face(face), _f(face.Get()), _h(height) {}

  R<KXTop1Solid> Run() {
    if (!_CheckInput() || !_MakeTopFace()) return nullptr;
    _ReadWires();
    // The face turns its back on the direction.
    for (WireWalk& walk : _walks) walk.wire->InvertSurfSupport();
    _f->InvertSurfRep();
    _MoveTopSurface();
    if (!_AddLateralSurfaces() || !_AddVerticalLines()) return _Undo();
    _AddVerticalEdges();
    _AddLateralFaces();
    // The face's wires run backwards.
    for (WireWalk& walk : _walks) walk.wire->InvertBorders();
    KXTop1Shell* shell = _MakeShell();
    if (_bottom) {
      // The types of a footprint.
      _f->AddType(KXTypeBottom, 1);
      _f->AddType(KXTypeHorizontal, 1);
      _top->AddType(KXTypeHorizontal, 1);
    }
    return _MakeSolid(shell);
  }

 private:
  typedef std::map<KXTop1Item const*, R<KXGeomItem>> VertexLines;

  bool _CheckInput() {
    if (!_f || _f->GetNbTopBorder() == 0 || !(_h >= 1e-5)) {
      KXError::SetNonSystemError(kSource, __LINE__, "CreateSolid_ExtrudeFace.InvalidInput");
      return false;
    }
    if (_factory.GetCheckFacto() && _f->IsValid(0) != 0) return false;
    _f->GetTopBordersLevel(3, _below, 0);
    for (R<KXTop1Item> const& item : _below) {
      if (item.Get() && item->GetContainerItem()) {
        KXError::SetNonSystemError(kSource, __LINE__, "CreateSolid_ExtrudeFace.FaceToExtrudeIsInSolid")
            << _f->GetDescription2();
        return false;
      }
    }
    short faceSense = 0;
    _f->GetSurfRep(_surface, faceSense);
    if (!_surface.Get()) return false;
    // The direction: the surface's normal on the face's side.
    KXDPoint3 origin;
    _surface->GetDerivative(0, 0, origin, _n, nullptr);
    if (faceSense == -1) _n = _n * -1.0;
    return true;
  }

  bool _MakeTopFace() {
    _topStart = _factory._topItems.GetCount();
    _geomStart = _factory._newGeomTag;
    _copyItem = _factory.SmartTopDuplicate(_face, 1, 0);
    _top = _copyItem.Get();
    if (!_top) return false;
    // A footprint's copy is the top.
    _bottom = _top->HasType(KXTypeBottom);
    if (!_bottom) return true;
    KXTList<R<KXTop1Item>> copyBelow;
    _top->GetTopBordersLevel(3, copyBelow, 0);
    copyBelow.Add(_copyItem);
    for (R<KXTop1Item> const& item : copyBelow) {
      if (!item.Get()) continue;
      item->RemoveType(KXTypeBottom);
      item->AddType(KXTypeTop, 0);
    }
    return true;
  }

  void _ReadWires() {
    for (int i = 0; i < _f->GetNbTopBorder(); ++i) {
      KXTop1Item* w = _f->GetTopBorderItem(i);
      if (!w || !w->IsTopType(KXTop1Item::Wire)) continue;
      WireWalk walk;
      walk.wire = &w->_As<KXTop1Wire>();
      walk.wire->GetTopEdges(walk.edges);
      walk.wire->GetTopEdgesOrient(walk.senses);
      walk.wire->GetTopVertices(walk.vertices);
      _walks.Add(walk);
    }
  }

  R<KXTop1Solid> _Undo() {
    for (WireWalk& walk : _walks) walk.wire->InvertSurfSupport();
    _f->InvertSurfRep();
    for (R<KXTop1Item> const& item : _below) {
      if (!item.Get()) continue;
      KXTList<R<KXGeomItem>> reps;
      item->GetGeomReps(reps);
      for (R<KXGeomItem> const& g : reps)
        if (g.Get() && g->GetGeomTag() >= _geomStart) item->RemoveGeomRep(g);
    }
    // What the call registered goes; an item still used by another stays.
    (void)_factory.DelTopology(_copyItem);
    for (int tag = _factory._newGeomTag - 1; tag >= _geomStart; --tag) {
      R<KXGeomItem> g = _factory.GetGeomFromTag(tag);
      if (g.Get() && g->GetUseCount() <= 0) (void)_factory.DelGeometry(g);
    }
    return nullptr;
  }

  KXTop1Item* _CopyOf(KXTop1Item* item) { return _factory._topCopies.Get(R<KXTop1Item>(item)).Get(); }

  void _AddPoint(KXGeomItem* curve, double t, KXTop1Item* vertex) {
    R<KXGeomPointOnCrv> p = _factory.CreatePointOnCrv(R<KXGeomCurve>(&curve->_As<KXGeomCurve>()), t);
    vertex->_As<KXTop1Vertex>().AddPointOnCrvRep(p, 0);
  }

  void _MoveTopSurface() {
    R<KXGeomItem> topSurface = _factory._geomCopies.Get(R<KXGeomItem>(_surface.Get()));
    if (!topSurface.Get()) return;
    KXDTransform3 move;
    move.m[12] = _h * _n.x;
    move.m[13] = _h * _n.y;
    move.m[14] = _h * _n.z;
    // A surface that cannot move leaves the top where the copy is.
    (void)topSurface->Transform3D(move);
  }

  bool _AddLateralSurfaces() {
    // Each curve of the face's edges sweeps one lateral surface, on which
    // each of its edges and the edge's copy get a horizontal line.
    for (WireWalk& walk : _walks)
      for (int i = 0; i < walk.edges.count; ++i)
        if (!_AddLateralEdge(walk, i)) return false;
    return true;
  }

  bool _AddLateralEdge(WireWalk& walk, int i) {
    KXTop1Item* e = walk.edges[i].Get();
    KXTop1Item* v0 = walk.vertices[i].Get();
    KXTop1Item* v1 = walk.vertices[i + 1].Get();
    if (!e || !v0 || !v1) return false;
    KXTop1Edge& edge = e->_As<KXTop1Edge>();
    short const o = walk.senses[i];
    R<KXGeomCurve2D> curve;
    short curveSense = 0;
    edge.GetCurveRepOn(_surface, curve, curveSense);
    if (!curve.Get()) return false;
    double ts = 0, te = 0;
    edge.GetEdgeLimitOnCrv(R<KXGeomCurve>(curve.Get()), 1, ts, te);
    R<KXGeomSurf>& s = _lateral[curve.Get()];
    if (!s.Get()) {
      s = _SweptSurface(*curve, ts, static_cast<short>(o * curveSense), *v0);
      if (!s.Get()) return false;
      _factory.AddGeomItem(R<KXGeomItem>(s.Get()));
    }
    KXTop1Item* v0c = _CopyOf(v0);
    KXTop1Item* v1c = _CopyOf(v1);
    KXTop1Item* ec = _CopyOf(e);
    if (!v0c || !v1c || !ec) return false;
    _AddHorizontalLines(*s, edge, o, o == -1 ? te : ts, o == -1 ? ts : te, v0, v1, *ec);
    return true;
  }

  /// The surface the curve sweeps along the direction; null for a curve it
  /// cannot sweep.
  R<KXGeomSurf> _SweptSurface(KXGeomCurve2D& curve, double ts, short sense, KXTop1Item& v0) {
    int const code = curve.GetGeomType();
    if (code == KXGeomItem::Line2D || code == KXGeomItem::BSpline2D_Line) {
      bool const planarFace =
          _surface->GetGeomType() == KXGeomItem::Plane || _surface->GetGeomType() == KXGeomItem::BSplineSurf_Rectangle;
      if (!planarFace) return nullptr;
      KXDPoint3 p, onCurve;
      v0._As<KXTop1Vertex>().Get3DPosition(0, p);
      KXDVector3 d;
      curve.GetDerivative(ts, onCurve, d, nullptr);
      if (sense == -1) d = d * -1.0;
      return R<KXGeomSurf>(new KXGeomPlane(p, d.Cross(_n), d));
    }
    if (code == KXGeomItem::BSpline2D_Circ) {
      double radius = 0;
      KXDPoint2 c;
      KXDVector2 a, b;
      curve._As<KXGeomBSpline2D>().GetCircle2D(radius, c, a, b);
      KXDPoint3 c3;
      KXDVector3 a3, b3;
      _surface->Get3DPosition(c.x, c.y, c3);
      _surface->ConvertVector2D(c, a, a3);
      _surface->ConvertVector2D(c, b, b3);
      KXGeomBSplineSurf* cyl = new KXGeomBSplineSurf();
      if (cyl->CreateCylinder(c3, a3, b3, radius, 0, _h) == 0) return R<KXGeomSurf>(cyl);
      delete cyl;
      return nullptr;
    }
    if (code == KXGeomItem::BSpline2D_Ellipse || code == KXGeomItem::BSpline2D) {
      KXGeomBSplineSurf* elevation = new KXGeomBSplineSurf();
      // An elevation that cannot be made stays empty, as the kernel reads it.
      (void)elevation->CreateElevation(R<KXGeomBSpline2D>(&curve._As<KXGeomBSpline2D>()), _n, 0, _h);
      return R<KXGeomSurf>(elevation);
    }
    return nullptr;
  }

  /// The edge's line at the bottom of the lateral surface and its copy's at
  /// the top, with the vertices' points on them. want0 and want1 are the
  /// curve parameters of the edge's first and second vertex as the wire
  /// walks it.
  void _AddHorizontalLines(KXGeomSurf& s, KXTop1Edge& edge, short o, double want0, double want1, KXTop1Item* v0,
                           KXTop1Item* v1, KXTop1Item& copy) {
    KXDPoint3 p0, p1;
    v0->_As<KXTop1Vertex>().Get3DPosition(0, p0);
    v1->_As<KXTop1Vertex>().Get3DPosition(0, p1);
    KXDPoint2 uv0 = s.ProjectOn(p0, 1), uv1 = s.ProjectOn(p1, 1);
    bool const plane = s.GetGeomType() == KXGeomItem::Plane;
    int closedU = 0, closedV = 0;
    if (!plane) s.IsClosed(closedU, closedV);
    if (closedU) {
      // The lateral surface's u follows the curve's parameter: a vertex on
      // the seam of a closed surface takes the turn the edge walks.
      for (KXDPoint2* uv : {&uv0, &uv1}) {
        double const want = uv == &uv0 ? want0 : want1;
        if (uv->x - want > M_PI) uv->x -= 2 * M_PI;
        if (want - uv->x > M_PI) uv->x += 2 * M_PI;
      }
    }
    R<KXGeomSurf> const surface(&s);
    KXGeomLine2D* b = new KXGeomLine2D(uv0, KXDVector2(1, 0), surface);
    _factory.AddGeomItem(R<KXGeomItem>(b));
    double const t0 = b->ProjectOn(uv0), t1 = b->ProjectOn(uv1);
    // A plane's line runs along the edge; on another surface the line runs
    // from the wire's first vertex of the edge, against the edge when the
    // wire walks it backwards.
    short const orient = plane ? static_cast<short>(t1 >= 0 ? o : -o) : static_cast<short>((t0 <= t1 ? 1 : -1) * o);
    _AddPoint(b, t0, v0);
    _AddPoint(b, t1, v1);
    edge.AddGeomRep(R<KXGeomItem>(b), orient, 0);
    KXGeomLine2D* t = new KXGeomLine2D(KXDPoint2(uv0.x, plane ? _h : 1), KXDVector2(1, 0), surface);
    _factory.AddGeomItem(R<KXGeomItem>(t));
    _AddPoint(t, t0, _CopyOf(v0));
    _AddPoint(t, t1, _CopyOf(v1));
    copy.AddGeomRep(R<KXGeomItem>(t), orient, 0);
  }

  KXGeomSurf* _LateralOf(WireWalk& walk, int i, short& p) {
    R<KXGeomCurve2D> curve;
    double tIn = 0, tOut = 0;
    walk.wire->GetGeomCurve(i, curve, tIn, tOut, p);
    if (!curve.Get()) return nullptr;
    auto found = _lateral.find(curve.Get());
    return found == _lateral.end() ? nullptr : found->second.Get();
  }

  bool _AddVerticalLines() {
    // Each vertex gets a vertical line on the lateral surfaces it bounds:
    // one at the start of each run of edges on one surface, one at each
    // edge's end.
    for (WireWalk& walk : _walks) {
      KXGeomSurf* previous = nullptr;
      for (int i = 0; i < walk.edges.count; ++i) {
        short p = 0;
        KXGeomSurf* s = _LateralOf(walk, i, p);
        if (!s) return false;
        int const code = s->GetGeomType();
        if (code != KXGeomItem::Plane && !IsBSplineSurface(code)) {
          previous = s;
          continue;
        }
        double const topV = code == KXGeomItem::Plane ? _h : 1;
        if (i == 0 || s != previous) _AddVerticalLine(*s, walk.vertices[i].Get(), topV, _startLines);
        _AddVerticalLine(*s, walk.vertices[i + 1].Get(), topV, _endLines);
        previous = s;
      }
    }
    return true;
  }

  void _AddVerticalLine(KXGeomSurf& s, KXTop1Item* v, double topV, VertexLines& lines) {
    R<KXGeomSurf> const surface(&s);
    KXDPoint2 uv;
    v->_As<KXTop1Vertex>().Get2DPosition(surface, uv);
    KXGeomLine2D* line = new KXGeomLine2D(uv, KXDVector2(0, 1), surface);
    lines[v] = R<KXGeomItem>(line);
    _factory.AddGeomItem(R<KXGeomItem>(line));
    _AddPoint(line, 0, v);
    _AddPoint(line, topV, _CopyOf(v));
  }

  void _AddVerticalEdges() {
    // From each vertex (but each wire's first, met again last) to its copy.
    for (WireWalk& walk : _walks) {
      for (int i = 1; i < walk.vertices.count; ++i) {
        KXTop1Item* v = walk.vertices[i].Get();
        KXTop1Edge* edge = new KXTop1Edge();
        if (_bottom) edge->AddType(KXTypeVertical, 0);
        _factory.AddTopItem(R<KXTop1Item>(edge));
        edge->SetVertices(R<KXTop1Vertex>(&v->_As<KXTop1Vertex>()),
                          R<KXTop1Vertex>(&_CopyOf(v)->_As<KXTop1Vertex>()));
        _verticals[v] = R<KXTop1Edge>(edge);
        for (auto* lines : {&_startLines, &_endLines}) {
          auto line = lines->find(v);
          if (line != lines->end()) edge->AddCurveRep(R<KXGeomCurve>(&line->second->_As<KXGeomCurve>()), 1);
        }
      }
    }
  }

  void _AddLateralFaces() {
    for (WireWalk& walk : _walks)
      for (int i = 0; i < walk.edges.count; ++i) _AddLateralFace(walk, i);
  }

  void _AddLateralFace(WireWalk& walk, int i) {
    // Up the end's vertical, back along the copy, down the start's
    // vertical, along the edge.
    KXTop1Item* e = walk.edges[i].Get();
    short const o = walk.senses[i];
    short p = 0;
    R<KXGeomSurf> s(_LateralOf(walk, i, p));
    bool const plane = s->GetGeomType() == KXGeomItem::Plane;
    KXTop1Wire* wire = new KXTop1Wire();
    _factory.AddTopItem(R<KXTop1Item>(wire));
    wire->AddTopEdge(_verticals[walk.vertices[i + 1].Get()], 1);
    wire->AddTopEdge(R<KXTop1Edge>(&_CopyOf(e)->_As<KXTop1Edge>()), static_cast<short>(-o));
    wire->AddTopEdge(_verticals[walk.vertices[i].Get()], -1);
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
    if (_bottom) side->RemoveType(KXTypeBottom);
    _factory.AddTopItem(R<KXTop1Item>(side));
    side->SetSurfRep(s, plane ? static_cast<short>(inverted ? -1 : 1) : p);
    side->SetExternalLoop(R<KXTop1Wire>(wire));
    for (char16_t const* type : {KXTypeInvisible, KXTypeWall})
      if (e->HasType(type)) side->AddType(type, 1);
  }

  KXTop1Shell* _MakeShell() {
    // The face, the top face, the lateral faces.
    KXTop1Shell* shell = new KXTop1Shell();
    _factory.AddTopItem(R<KXTop1Item>(shell));
    shell->AddFace(_face);
    for (int i = _topStart; i < _factory._topItems.GetCount(); ++i) {
      KXTop1Item* item = _factory._topItems.ValueAt(i).Get();
      if (!item || !item->IsTopType(KXTop1Item::Face)) continue;
      KXTop1Face& lat = item->_As<KXTop1Face>();
      shell->AddFace(R<KXTop1Face>(&lat));
      if (_bottom && item != _top) lat.AddType(KXTypeVertical, 0);
      short o = 0;
      R<KXGeomItem> first = lat.GetGeomRep(0, o);
      if (first.Get() && first->GetGeomType() != KXGeomItem::Plane) {
        R<KXTop1Wire> outer = lat.GetExternalLoop();
        if (outer.Get() && outer->ComputeSurfOrient() == -1) outer->InvertBorders();
      }
    }
    return shell;
  }

  R<KXTop1Solid> _MakeSolid(KXTop1Shell* shell) {
    // The solid contains everything.
    KXTop1Solid* solid = new KXTop1Solid();
    _factory.AddTopItem(R<KXTop1Item>(solid));
    solid->SetShell(R<KXTop1Shell>(shell));
    R<KXTop1Item> container(solid);
    _f->SetContainer(container);
    for (R<KXTop1Item> const& item : _below)
      if (item.Get()) item->SetContainer(container);
    for (int i = _topStart; i < _factory._topItems.GetCount(); ++i)
      if (KXTop1Item* item = _factory._topItems.ValueAt(i).Get()) item->SetContainer(container);
    return R<KXTop1Solid>(solid);
  }

  KXGMFactory& _factory;
  R<KXTop1Face> _face;
  KXTop1Face* _f;
  double const _h;
  KXTList<R<KXTop1Item>> _below;
  R<KXGeomSurf> _surface;
  KXDVector3 _n;
  int _topStart = 0;
  int _geomStart = 0;
  R<KXTop1Item> _copyItem;
  KXTop1Item* _top = nullptr;
  bool _bottom = false;
  KXTList<WireWalk> _walks;
  /// The lateral surface swept by each curve.
  std::map<KXGeomItem const*, R<KXGeomSurf>> _lateral;
  VertexLines _startLines, _endLines;
  std::map<KXTop1Item const*, R<KXTop1Edge>> _verticals;
};

R<KXTop1Solid> KXGMFactory::CreateSolid_ExtrudeFace(R<KXTop1Face> const& face, double height) {
  return FaceExtrusion(*this, face, height).Run();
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
