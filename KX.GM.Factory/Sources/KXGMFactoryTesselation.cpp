// The kernel's tessellation: polylines of edges (with the curve parameters
// of their points), in space and in a surface's parameters, and triangle
// meshes of faces, made by triangulating the face's loops in the surface's
// parameter plane and lifting the triangles onto the surface. Polylines of
// geometric curves and crosses at geometric points exist only for visual
// debugging. Results are cached in the factory's tables and in each face's
// tessellation model.

#include <algorithm>
#include <cmath>
#include <utility>

#include "KXError.h"
#include "KXGMFactory.h"
#include "KXGeomBSpline.h"
#include "KXGeomBSpline2D.h"
#include "KXGeomBSplineSurf.h"
#include "KXGeomLine.h"
#include "KXGeomLine2D.h"
#include "KXTriangulatePolygon.h"

namespace {

char const kSource[] = "KX.GM.Factory/Sources/KXGMFactory_Tesselate";
constexpr double kTwoPi = 6.283185307179586;

// The nine points of a debugging cross: three per axis.
void PointCross(KXDPoint3 const& p, KXTList<KXDPoint3>& out) {
  out.RemoveAll();
  KXDVector3 const axes[3] = {KXDVector3(1, 0, 0), KXDVector3(0, 1, 0), KXDVector3(0, 0, 1)};
  for (KXDVector3 const& a : axes) {
    out.Add(p);
    out.Add(p + a * 10.0);
    out.Add(p - a * 10.0);
  }
}

template <class T>
void Reverse(KXTList<T>& list) {
  for (int i = 0, j = list.count - 1; i < j; ++i, --j) {
    T const t = list[i];
    list[i] = list[j];
    list[j] = t;
  }
}

bool IsBSpline3D(int code) {
  return code == KXGeomItem::BSpline || code == KXGeomItem::BSpline_Line || code == KXGeomItem::BSpline_Circ ||
         code == KXGeomItem::BSpline_Ellipse;
}

bool IsBSpline2D(int code) {
  return code == KXGeomItem::BSpline2D || code == KXGeomItem::BSpline2D_Line || code == KXGeomItem::BSpline2D_Circ ||
         code == KXGeomItem::BSpline2D_Ellipse;
}

// Surfaces whose own tessellation lifts a parameter mesh (and refines it).
bool LiftsItsOwnMesh(int code) {
  return code == KXGeomItem::BSplineSurf_Rectangle || code == KXGeomItem::BSplineSurf_Cylinder ||
         code == KXGeomItem::BSplineSurf_Cone || code == KXGeomItem::BSplineSurf_Extrude ||
         code == KXGeomItem::BSplineSurf_Torus || code == KXGeomItem::BSplineSurf;
}

// The curve's own discretisation between a and b (refinement mode 1),
// appended; other codes give nothing.
void Discretise(KXGeomCurve const& c, double sag, double a, double b, KXTList<double>& params,
                KXTList<KXDPoint3>& points) {
  int const code = c.GetGeomType();
  if (IsBSpline3D(code))
    c._As<KXGeomBSpline>().GetPoints(sag, 1, params, points, a, b);
  else if (IsBSpline2D(code))
    c._As<KXGeomBSpline2D>().GetPoints3D(sag, 1, params, points, a, b);
  else if (code == KXGeomItem::Line2D)
    c._As<KXGeomLine2D>().GetPoints3D(sag, 1, params, points, a, b);
}

// A 2D line on a plane or a B-spline rectangle is straight in space.
bool IsStraightOnFlat(KXGeomCurve const& c) {
  if (c.GetGeomType() != KXGeomItem::Line2D) return false;
  KXGeomItem const* s = c.GetSupportItem();
  return s && (s->GetGeomType() == KXGeomItem::Plane || s->GetGeomType() == KXGeomItem::BSplineSurf_Rectangle);
}

// A curve representation of an edge that is straight in space.
bool IsStraight(KXGeomCurve const* c) {
  if (!c) return false;
  if (c->GetGeomType() == KXGeomItem::Line) return true;
  if (c->GetGeomType() != KXGeomItem::Line2D) return false;
  KXGeomItem* s = c->GetSupportItem();
  if (!s || s->GetGeomDimension() != 2) return false;
  return s->_As<KXGeomSurf>().IsLine3D(R<KXGeomLine2D>(const_cast<KXGeomLine2D*>(&c->_As<KXGeomLine2D>()))) != 0;
}

double Dist2(KXDPoint2 const& a, KXDPoint2 const& b) {
  double const dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// The cache entry of the key, or null (the dictionary's Get answers a shared
// empty value for a missing key).
template <class K, class V>
V* Find(KXTDictionary<K, V>& table, K const& key) {
  int found = 0;
  V* value = table.Get(key, found);
  return found ? value : nullptr;
}

bool IsShown(KX3DObject const& object) { return (object.flags & KX3DObject::Visible) != 0; }

}  // namespace

// ---- Points and curves (visual debugging only) -------------------------------

void KXGMFactory::ComputePointTesselation(R<KXGeomPoint> const& point, int option) {
  KXGeomPoint* p = point.Get();
  if (!p || !_visuDebug || option == kTessKeep) return;
  int created = 0;
  KXTList<KXDPoint3>* list = _curvePolylines.GetCreate(p->GetGeomTag(), created);
  if (option == kTessReset) list->RemoveAll();
  if (p->GetGeomDimension() != 0) return;
  if (option != kTessIfEmpty || list->count == 0) {
    KXDPoint3 position;
    p->Get3DPosition(position);
    PointCross(position, *list);
  }
}

void KXGMFactory::GetPointTesselation(R<KXGeomPoint> const& point, int option, KXTList<KXDPoint3>& out) {
  if (!point.Get() || !_visuDebug) return;
  out.RemoveAll();
  ComputePointTesselation(point, option);
  if (KXTList<KXDPoint3> const* list = Find(_curvePolylines, point->GetGeomTag())) out = *list;
}

void KXGMFactory::ComputeVertexTesselation(R<KXTop1Vertex> const& vertex, int option) {
  KXTop1Vertex* v = vertex.Get();
  if (!v || option == kTessKeep) return;
  KXTList<KXDPoint3>* list = Find(_topPolylines, v->GetTopTag());
  if (!list) {
    KXError::SetNonSystemError(kSource, __LINE__, "ComputeVertexTesselation.NoTesselationSaved")
        << v->GetDescription2();
    return;
  }
  if (!_visuDebug) return;
  R<KXGeomPoint> p = v->GetPointRep(0);
  if (!p.Get()) return;
  if (option == kTessReset) list->RemoveAll();
  if (option != kTessIfEmpty || list->count == 0) {
    KXDPoint3 position;
    p->Get3DPosition(position);
    PointCross(position, *list);
  }
}

void KXGMFactory::GetVertexTesselation(R<KXTop1Vertex> const& vertex, int option, KXTList<KXDPoint3>& out) {
  out.RemoveAll();
  if (!vertex.Get()) return;
  ComputeVertexTesselation(vertex, option);
  if (KXTList<KXDPoint3> const* list = Find(_topPolylines, vertex->GetTopTag())) out.Add(*list);
}

void KXGMFactory::ComputeCurveTesselation(R<KXGeomCurve> const& curve, int option, double t1, double t2) {
  KXGeomCurve* c = curve.Get();
  if (!c || !_visuDebug || option == kTessKeep) return;
  int created = 0;
  KXTList<KXDPoint3>* list = _curvePolylines.GetCreate(c->GetGeomTag(), created);
  if (option == kTessReset) list->RemoveAll();
  if (c->GetGeomDimension() != 1 || (option == kTessIfEmpty && list->count)) return;
  list->RemoveAll();
  double a = std::min(t1, t2), b = std::max(t1, t2);
  if (c->GetGeomType() == KXGeomItem::Line || IsStraightOnFlat(*c)) {
    KXDPoint3 origin;
    KXDVector3 direction;
    if (c->GetGeomType() == KXGeomItem::Line)
      c->_As<KXGeomLine>().GetInfo(origin, direction);
    else
      c->GetDerivative(0, origin, direction, nullptr);
    a = std::max(a, -1e5);
    b = std::min(b, 1e5);
    list->Add(origin + direction * a);
    list->Add(origin + direction * b);
    return;
  }
  KXTList<double> params;
  Discretise(*c, _linearSag, a, b, params, *list);
}

void KXGMFactory::GetCurveTesselation(R<KXGeomCurve> const& curve, int option, KXTList<KXDPoint3>& out, double t1,
                                      double t2) {
  if (!curve.Get() || !_visuDebug) return;
  ComputeCurveTesselation(curve, option, t1, t2);
  if (KXTList<KXDPoint3> const* list = Find(_curvePolylines, curve->GetGeomTag()))
    out = *list;
  else
    out.RemoveAll();
}

// ---- Edges ------------------------------------------------------------------

void KXGMFactory::ComputeEdgeTesselation(R<KXTop1Edge> const& edge, int option, double from, double to) {
  KXTop1Edge* e = edge.Get();
  if (!e || option == kTessKeep || e->GetTopType() != KXTop1Item::Edge) return;
  KXTList<KXDPoint3>* points = Find(_topPolylines, e->GetTopTag());
  KXTList<double>* params = Find(_edgeParams, e->GetTopTag());
  if (!points || !params) return;
  if (option == kTessIfEmpty && (points->count || params->count)) return;

  short o = 1, o2 = 1;
  R<KXGeomCurve> c1 = e->GetCurveRep(0, o);
  R<KXGeomCurve> c2 = e->GetCurveRep(1, o2);
  if (!c1.Get()) return;
  points->RemoveAll();
  params->RemoveAll();

  double tmin = 0, tmax = 0;
  e->GetEdgeLimitOnCrv(c1, o, tmin, tmax);
  if (from > 1e-5) tmin = tmin + (tmax - tmin) * from;
  if (to < 1) tmax = tmin + (tmax - tmin) * to;

  if (IsStraight(c1.Get()) || IsStraight(c2.Get())) {
    KXDPoint3 a, b;
    c1->Get3DPosition(tmin, a);
    c1->Get3DPosition(tmax, b);
    points->Add(o == -1 ? b : a);
    points->Add(o == -1 ? a : b);
    params->Add(o == -1 ? tmax : tmin);
    params->Add(o == -1 ? tmin : tmax);
    return;
  }
  KXTList<double> t;
  KXTList<KXDPoint3> p;
  Discretise(*c1, _linearSag, tmin, tmax, t, p);
  if (o == -1 && p.count) {
    Reverse(p);
    Reverse(t);
  }
  points->Add(p);
  if (t.count) params->Add(t);
}

void KXGMFactory::GetEdgeTesselation(R<KXTop1Edge> const& edge, int option, KXTList<KXDPoint3>& out, double from,
                                     double to) {
  out.RemoveAll();
  if (!edge.Get()) return;
  if (option != kTessFacesOnly) ComputeEdgeTesselation(edge, option, from, to);
  if (KXTList<KXDPoint3> const* list = Find(_topPolylines, edge->GetTopTag())) out.Add(*list);
}

void KXGMFactory::GetEdgeTesselation2D(R<KXTop1Edge> const& edge, R<KXGeomSurf> const& surface, int option,
                                       KXTList<KXDPoint2>& out) {
  out.RemoveAll();
  KXTop1Edge* e = edge.Get();
  KXGeomSurf* s = surface.Get();
  if (!e || !s) return;
  KXTList<KXDPoint3> space;
  GetEdgeTesselation(edge, option, space, 0, 1);
  if (e->GetTopType() != KXTop1Item::Edge) return;

  KXTList<double> const* cached = Find(_edgeParams, e->GetTopTag());
  KXTList<double> params;
  if (cached) params = *cached;
  R<KXGeomCurve2D> c;
  short o2 = 1;
  e->GetCurveRepOn(surface, c, o2);
  if (!c.Get()) return;
  int closedU = 0, closedV = 0;
  double umin = 0, umax = 0, vmin = 0, vmax = 0;
  if (s->IsClosed(closedU, closedV)) s->GetLimits(umin, umax, vmin, vmax);
  double const du = umax - umin, dv = vmax - vmin;

  // Parameters of the first representation mapped onto c.
  short o1 = 1;
  R<KXGeomCurve> c1 = e->GetCurveRep(0, o1);
  if ((!c1.Get() || c1->GetGeomTag() != c->GetGeomTag()) && params.count) {
    double a = 0, b = 0;
    e->GetEdgeLimitOnCrv(R<KXGeomCurve>(c.Get()), o2, a, b);
    double const first = params[0], last = params[params.count - 1];
    double k = last != first ? (b - a) / (last - first) : 0;
    if (o2 == -1) {
      std::swap(a, b);
      k = -k;
    }
    for (int i = 0; i < params.count; ++i) params[i] = (params[i] - first) * k + a;
  }
  for (int i = 0; i < params.count; ++i) {
    KXDPoint2 p;
    c->Get2DPosition(params[i], p);
    out.Add(p);
  }

  // An edge that lies wholly on or beyond the seam of a closed direction is
  // brought inside the parameter range.
  auto seam = [&](bool u, double lo, double hi, double period) {
    for (int i = 0; i < out.count; ++i) {
      double const x = u ? out[i].x : out[i].y;
      if (x > lo + 1e-5 && x < hi - 1e-5) return;
    }
    for (int i = 0; i < out.count; ++i) {
      double& x = u ? out[i].x : out[i].y;
      if (x < lo - 1e-5)
        x += period;
      else if (x > hi + 1e-5)
        x -= period;
    }
  };
  if (closedU) seam(true, umin, umax, du);
  if (closedV) seam(false, vmin, vmax, dv);
}

// ---- Faces ------------------------------------------------------------------

void KXGMFactory::AddLoopInPolygon(R<KXTop1Wire> const& wire, int loop, int& counter,
                                   R<KX3DGeometryModel> const& model, int option, int orient) {
  KXTop1Wire* w = wire.Get();
  KX3DGeometryModel* m = model.Get();
  if (!w || !m || loop < 0 || loop >= kMaxContours) return;
  R<KXGeomSurf> s;
  short so = 1;
  w->GetSurfSupport(s, so);
  int closedU = 0, closedV = 0;
  if (s.Get()) s->IsClosed(closedU, closedV);

  KXTList<KXDPoint2> L;
  for (int i = 0; i < w->GetNbTopEdges(); ++i) {
    R<KXTop1Edge> edge;
    short eo = 1;
    w->GetTopEdge(i, edge, eo);
    KXTList<KXDPoint2> E;
    GetEdgeTesselation2D(edge, s, option, E);
    if (eo == -1) Reverse(E);
    if ((closedU || closedV) && E.count && L.count && Dist2(L[L.count - 1], E[0]) > 0.01) {
      KXDPoint3 a, b;
      s->Get3DPosition(L[L.count - 1].x, L[L.count - 1].y, a);
      s->Get3DPosition(E[0].x, E[0].y, b);
      if ((a - b).Dot(a - b) < 10) {  // the edge has crossed the seam
        double const dx = E[0].x - L[L.count - 1].x, dy = E[0].y - L[L.count - 1].y;
        double shiftU = 0, shiftV = 0;
        if (closedU && std::fabs(dx - kTwoPi) < 0.1) shiftU = -kTwoPi;
        if (closedU && std::fabs(dx + kTwoPi) < 0.1) shiftU = kTwoPi;
        if (closedV && std::fabs(dy - kTwoPi) < 0.1) shiftV = -kTwoPi;
        if (closedV && std::fabs(dy + kTwoPi) < 0.1) shiftV = kTwoPi;
        for (int k = 0; k < E.count; ++k) {
          E[k].x += shiftU;
          E[k].y += shiftV;
        }
      }
    }
    int const before = L.count;
    L.Add(E);
    if (E.count && before >= 2 && Dist2(L[before], L[before - 1]) < 0.01) L.Remove(before);
  }
  if (orient == -1) Reverse(L);

  TriangulationBuffers& buffers = *_buffers;
  buffers.contourSizes[loop] = L.count - 1;
  bool const torus = s.Get() && s->GetGeomType() == KXGeomItem::BSplineSurf_Torus;
  for (int i = 0; i + 1 < L.count; ++i) {
    KXDPoint2 const& p = L[i];
    if (counter < kMaxContourPoints) {
      buffers.contourPoints[counter][0] = torus ? p.x : -p.y;
      buffers.contourPoints[counter][1] = torus ? p.y : p.x;
    }
    ++counter;
    m->AddVertex(p.x, p.y, 0);
  }
}

void KXGMFactory::ComputeFaceTesselation(R<KXTop1Face> const& face, int option) {
  KXTop1Face* f = face.Get();
  if (!f || option == kTessKeep || f->GetTopType() != KXTop1Item::Face) return;
  R<KX3DGeometryModel> model;
  R<KX3DGeometry> geometry;
  f->GetTesselationModel(model);
  f->GetTesselation(geometry);
  if (!model.Get() || !geometry.Get()) return;
  if (option == kTessIfEmpty && model->vertices.count) return;
  model->Reset();
  {
    // An invalid face silently keeps an empty mesh.
    KXErrorQuietScope quiet;
    if (f->IsValid(0)) return;
  }

  R<KXGeomSurf> s;
  short o = 1;
  f->GetSurfRep(s, o);
  KXTList<R<KXTop1Item>> const internal = f->GetInternalLoops();
  // The buffers hold 1,000 loops and 9,999 points: a larger face is refused
  // whole rather than triangulated from part of its points.
  if (internal.count + 1 > kMaxContours) {
    KXError::SetNonSystemError(kSource, __LINE__, "ComputeFaceTesselation.TooManyPoints") << f->GetDescription2();
    return;
  }
  int counter = 1;
  int loops = 0;
  AddLoopInPolygon(f->GetExternalLoop(), loops++, counter, model, option, o);
  for (int i = 0; i < internal.count; ++i) {
    R<KXTop1Wire> w(internal[i].Get() ? &internal[i]->_As<KXTop1Wire>() : nullptr);
    AddLoopInPolygon(w, loops++, counter, model, option, o);
  }
  int const points = counter - 1;
  if (points > KXTrapezoidationMaxPoints) {
    model->Reset();
    KXError::SetNonSystemError(kSource, __LINE__, "ComputeFaceTesselation.TooManyPoints") << f->GetDescription2();
    return;
  }

  TriangulationBuffers& buffers = *_buffers;
  for (int i = 0; i < kMaxTriangles; ++i) buffers.triangles[i][0] = 0;
  int const n = triangulate_polygon(loops, buffers.contourSizes, buffers.contourPoints, buffers.triangles);
  bool ok = n >= 0;
  for (int i = 0; ok && i < n; ++i) {
    if (buffers.triangles[i][0] == 0) break;
    // Every number names a point of the loops.
    for (int k = 0; k < 3; ++k) ok = ok && buffers.triangles[i][k] >= 1 && buffers.triangles[i][k] <= points;
    if (!ok) break;
    ++model->triangleCount;
    for (int k = 0; k < 3; ++k) model->indices.Add(buffers.triangles[i][k] - 1);
  }
  if (!ok) {
    KXError::SetNonSystemError(kSource, __LINE__, "ComputeFaceTesselation.TrapezoidationFailed")
        << f->GetDescription2();
    model->Reset();
    if (_displayError) KXError::Display();
    return;
  }

  auto swapOrder = [&]() {
    for (int i = 0; i + 2 < model->indices.count; i += 3) std::swap(model->indices[i + 1], model->indices[i + 2]);
  };
  if (o == -1 && s.Get() && s->GetGeomType() == KXGeomItem::Plane) swapOrder();

  if (s.Get() && LiftsItsOwnMesh(s->GetGeomType())) {
    KXGeomBSplineSurf& bs = s->_As<KXGeomBSplineSurf>();
    bs.SetSag(_angularSag);
    bs.GetTesselation3DFrom2DTesselation(model, 1);
    if (o == -1) {
      swapOrder();
      for (int i = 0; i < model->vertices.count; ++i) model->vertices[i].normal = model->vertices[i].normal * -1.0;
    }
  } else if (s.Get()) {
    for (int i = 0; i < model->vertices.count; ++i) {
      KX3DGeometryModel::Vertex& v = model->vertices[i];
      KXDPoint3 p;
      KXDVector3 normal;
      s->GetDerivative(v.position.x, v.position.y, p, normal, nullptr);
      double const length = std::sqrt(normal.Dot(normal));
      if (length > 0) normal = normal * (1.0 / length);
      v.position = p;
      v.normal = o == -1 ? normal * -1.0 : normal;
    }
  }
  (void)geometry->Set(*model);
}

void KXGMFactory::GetFaceTesselation(R<KXTop1Face> const& face, int option, R<KX3DGeometryModel>& out) {
  out = R<KX3DGeometryModel>();
  if (!face.Get()) return;
  ComputeFaceTesselation(face, option);
  if (face->GetTopDimension() == 2) face->GetTesselationModel(out);
}

// ---- Everything registered ----------------------------------------------------

void KXGMFactory::ComputeAllPointsTesselation(int onlyShown, int option) {
  KXTList<R<KXGeomItem>> items;
  GetGeomItemList(items, 0);
  for (int i = 0; i < items.count; ++i)
    if (!onlyShown || IsShown(*items[i]))
      ComputePointTesselation(R<KXGeomPoint>(&items[i]->_As<KXGeomPoint>()), option);
}

void KXGMFactory::ComputeAllCurvesTesselation(int onlyShown, int option) {
  KXTList<R<KXGeomItem>> items;
  GetGeomItemList(items, 1);
  for (int i = 0; i < items.count; ++i)
    if (!onlyShown || IsShown(*items[i]))
      ComputeCurveTesselation(R<KXGeomCurve>(&items[i]->_As<KXGeomCurve>()), option, -1e9, 1e9);
}

void KXGMFactory::ComputeAllVerticesTesselation(int onlyShown, int option) {
  KXTList<R<KXTop1Item>> items;
  GetTop1ItemList(items, 0);
  for (int i = 0; i < items.count; ++i)
    if (!onlyShown || IsShown(*items[i]))
      ComputeVertexTesselation(R<KXTop1Vertex>(&items[i]->_As<KXTop1Vertex>()), option);
}

void KXGMFactory::ComputeAllEdgesTesselation(int onlyShown, int option) {
  KXTList<R<KXTop1Item>> items;
  GetTopItemListFromToType(-1, -1, items, KXTop1Item::Edge);
  for (int i = 0; i < items.count; ++i)
    if (!onlyShown || IsShown(*items[i]))
      ComputeEdgeTesselation(R<KXTop1Edge>(&items[i]->_As<KXTop1Edge>()), option, 0, 1);
}

void KXGMFactory::ComputeAllFacesTesselation(int onlyShown, int option) {
  KXTList<R<KXTop1Item>> items;
  GetTopItemListFromToType(-1, -1, items, KXTop1Item::Face);
  for (int i = 0; i < items.count; ++i)
    if (!onlyShown || IsShown(*items[i]))
      ComputeFaceTesselation(R<KXTop1Face>(&items[i]->_As<KXTop1Face>()), option);
}
