// The factory's geometry creators and the projection of curves, wires and
// ellipses onto surfaces. Each registers what it makes.

#include <cmath>

#include "KXError.h"
#include "KXGMFactory.h"
#include "KXGeomBSpline.h"
#include "KXGeomBSpline2D.h"
#include "KXGeomBSplineSurf.h"
#include "KXGeomCurve.h"
#include "KXGeomCurve2D.h"
#include "KXGeomLine.h"
#include "KXGeomLine2D.h"
#include "KXGeomPlane.h"
#include "KXGeomPointOnCrv.h"
#include "KXGeomSurf.h"
#include "KXTop1Edge.h"
#include "KXTop1Vertex.h"
#include "KXTop1Wire.h"

namespace {
char const kSource[] = "KX.GM.Factory/Sources/KXGMFactory_CreateGeom";

bool ValidCoordinate(double v) { return std::fabs(v) <= 1e9; }
bool Null(KXDVector3 const& v) { return v.GetSquareLength() < 1e-10; }
bool Null(KXDVector2 const& v) { return v.GetSquareLength() < 1e-10; }
}  // namespace

// ---------------------------------------------------------------------------
// Lines

R<KXGeomLine> KXGMFactory::CreateLine(KXDPoint3 point, KXDVector3 direction) {
  if (Null(direction)) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateLine.InputVectorNullSamePosition");
    return nullptr;
  }
  if (!ValidCoordinate(point.x) || !ValidCoordinate(point.y) || !ValidCoordinate(point.z)) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateLine.InvalidInputPoint");
    return nullptr;
  }
  R<KXGeomLine> line(new KXGeomLine(point, direction));
  AddGeomItem(line);
  return line;
}

R<KXGeomLine2D> KXGMFactory::CreateLine2D(R<KXGeomSurf> surface, KXDPoint2 point, KXDVector2 direction) {
  if (Null(direction)) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateLine2D.InputVectorNullSamePosition");
    return nullptr;
  }
  if (!ValidCoordinate(point.x) || !ValidCoordinate(point.y)) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateLine2D.InvalidInputPoint");
    return nullptr;
  }
  if (!surface.Get()) surface = R<KXGeomSurf>(GetPlaneZ0());
  R<KXGeomLine2D> line(new KXGeomLine2D(point, direction, surface));
  AddGeomItem(line);
  return line;
}

R<KXGeomLine2D> KXGMFactory::CreateLine2D(R<KXGeomSurf> surface, KXDPoint2 first, KXDPoint2 second) {
  KXDVector2 const d = second - first;
  if (Null(d)) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateLine2D.InputPointsSamePosition");
    return nullptr;
  }
  return CreateLine2D(surface, first, d);
}

R<KXGeomLine2D> KXGMFactory::CreateLine2D(R<KXGeomLine2D> const& line) {
  if (!line.Get()) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateLine2D.NullPointer");
    return nullptr;
  }
  R<KXGeomLine2D> copy(new KXGeomLine2D(line));
  AddGeomItem(copy);
  return copy;
}

// ---------------------------------------------------------------------------
// Planes

R<KXGeomPlane> KXGMFactory::CreatePlane(KXDPoint3 origin, KXDVector3 normal, KXDVector3 xAxis) {
  if (!ValidCoordinate(origin.x) || !ValidCoordinate(origin.y) || !ValidCoordinate(origin.z) || Null(normal) ||
      Null(xAxis)) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreatePlane.InvalidInput");
    return nullptr;
  }
  // On unit vectors: short raw vectors would pass a test on their dot
  // product while far from perpendicular.
  KXDVector3 n = normal, x = xAxis;
  n.Normalize();
  x.Normalize();
  double const halfPi = static_cast<double>(static_cast<float>(M_PI / 2));
  if (!(std::fabs(n.GetAbsoluteAngle(x) - halfPi) < 1e-5)) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreatePlane.InvalidAngleBetweenVectors");
    return nullptr;
  }
  R<KXGeomPlane> plane(new KXGeomPlane(origin, normal, xAxis));
  AddGeomItem(plane);
  return plane;
}

R<KXGeomPlane> KXGMFactory::CreatePlane(KXDPoint3 origin, KXDVector3 normal) {
  KXDVector3 n = normal;
  if (!Null(n)) n.NormalizeAndAjust();
  KXDVector3 s;
  if (std::fabs(n.y) < 1e-10)
    s = KXDVector3(0, 1, 0);
  else if (std::fabs(n.x) < 1e-10)
    s = KXDVector3(1, 0, 0);
  else if (std::fabs(n.z) < 1e-10)
    s = KXDVector3(0, 0, 1);
  else
    s = KXDVector3(n.y, n.z, n.x);
  KXDVector3 x = s.Cross(normal);
  if (Null(x) && !Null(n)) {
    // Three equal components: the auxiliary vector is the normal itself.
    // The axis of the normal's smallest component is never parallel to it.
    double const ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    s = ax <= ay && ax <= az ? KXDVector3(1, 0, 0) : ay <= az ? KXDVector3(0, 1, 0) : KXDVector3(0, 0, 1);
    x = s.Cross(normal);
  }
  return CreatePlane(origin, n, x);
}

R<KXGeomPlane> KXGMFactory::CreatePlane(KXDPoint3 p1, KXDPoint3 p2, KXDPoint3 p3) {
  double const r2 = GetResolution2();
  if ((p2 - p1).GetSquareLength() < r2 || (p3 - p1).GetSquareLength() < r2 || (p3 - p2).GetSquareLength() < r2 ||
      (p2 - p1).IsColinear(p3 - p1)) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreatePlane.InvalidInput");
    return nullptr;
  }
  KXGeomPlane* plane = new KXGeomPlane(p1, p2, p3);
  R<KXGeomPlane> ref(plane);
  AddGeomItem(ref);
  return ref;
}

R<KXGeomPlane> KXGMFactory::CreatePlaneFloor(double z, short sense) {
  return CreatePlane(KXDPoint3(0, 0, z), KXDVector3(0, 0, sense == -1 ? -1 : 1), KXDVector3(1, 0, 0));
}

// ---------------------------------------------------------------------------
// Points and copies

R<KXGeomPointOnCrv> KXGMFactory::CreatePointOnCrv(R<KXGeomCurve> const& curve, double t) {
  if (!curve.Get()) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreatePointOnCrv.InputCrvNULL");
    return nullptr;
  }
  if (t < -1e9 || t > 1e9) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreatePointOnCrv.InputT_OutOfRange");
    return nullptr;
  }
  R<KXGeomPointOnCrv> point(new KXGeomPointOnCrv(curve, t));
  AddGeomItem(point);
  return point;
}

R<KXGeomItem> KXGMFactory::CreateGeom_FromGeom(R<KXGeomItem> const& geom) {
  if (!geom.Get() || geom->IsValid(0) != 0) return nullptr;
  return CopyGeomItem(geom);
}

R<KXGeomCurve2D> KXGMFactory::CreateCurve2D(R<KXGeomCurve2D> const& curve) {
  KXGeomCurve2D* c = curve.Get();
  if (!c) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateCurve2D.NullPointer");
    return nullptr;
  }
  if (c->GetGeomType() == KXGeomItem::Line2D) return CreateLine2D(R<KXGeomLine2D>(&c->_As<KXGeomLine2D>()));
  R<KXGeomCurve2D> copy;
  if (c->IsGeomType(KXGeomItem::BSpline2D))
    copy = new KXGeomBSpline2D(R<KXGeomBSpline2D>(&c->_As<KXGeomBSpline2D>()));
  else
    copy = new KXGeomCurve2D(curve);
  AddGeomItem(copy);
  return copy;
}

// ---------------------------------------------------------------------------
// B-spline surfaces

R<KXGeomBSplineSurf> KXGMFactory::CreateCylinderSurf(KXDPoint3 centre, KXDVector3 axis, KXDVector3 reference,
                                                     double radius, double from, double to) {
  double const r = std::fabs(radius);
  if (!(r > 0.1 && r < 1e9) || std::fabs(axis.Dot(reference)) >= 1e-5) return nullptr;
  KXGeomBSplineSurf* s = new KXGeomBSplineSurf();
  if (s->CreateCylinder(centre, reference, axis.Cross(reference), radius, from, to)) {
    delete s;  // the surface class refused it: nothing to register
    return nullptr;
  }
  R<KXGeomBSplineSurf> ref(s);
  AddGeomItem(ref);
  return ref;
}

R<KXGeomBSplineSurf> KXGMFactory::CreateTorusSurf(KXDPoint3 centre, KXDVector3 axis, KXDVector3 reference,
                                                  double major, double minor) {
  double const big = std::fabs(major), small = std::fabs(minor);
  if (!(big > 0.1 && big < 1e9) || !(small > 0.1 && small < 1e9) || !(small < big - 0.1) ||
      std::fabs(axis.Dot(reference)) >= 1e-5)
    return nullptr;
  KXGeomBSplineSurf* s = new KXGeomBSplineSurf();
  if (s->CreateTorus(centre, reference, axis.Cross(reference), major, minor)) {
    delete s;
    return nullptr;
  }
  R<KXGeomBSplineSurf> ref(s);
  AddGeomItem(ref);
  return ref;
}

R<KXGeomBSplineSurf> KXGMFactory::CreateSphereSurf(KXDPoint3 centre, double radius) {
  double const r = std::fabs(radius);
  if (!(r > 0.1 && r < 1e9)) return nullptr;
  KXGeomBSplineSurf* s = new KXGeomBSplineSurf();
  if (s->CreateSphere(centre, radius)) {
    delete s;
    return nullptr;
  }
  R<KXGeomBSplineSurf> ref(s);
  AddGeomItem(ref);
  return ref;
}

R<KXGeomSurf> KXGMFactory::CreateSurf_RevolCurve2D(R<KXGeomCurve2D> const& profile, double from, double to,
                                                   KXDPoint3 origin, KXDVector3 axis, KXDVector3 reference,
                                                   double offset, double, double, R<KXGeomSurf>) {
  KXGeomCurve2D* c = profile.Get();
  if (!c || !c->IsLine3D()) return nullptr;
  KXDPoint2 p0, p1;
  KXDVector2 d;
  c->Get2DDerivative(from, p0, d, nullptr);
  c->Get2DPosition(to, p1);
  if (std::fabs(d.y) > 1e-5) {
    if (std::fabs(d.x) > 1e-5) return nullptr;
    return CreateCylinderSurf(origin, axis, reference, std::fabs(offset + p0.x), p0.y, p1.y);
  }
  return CreatePlane(origin + axis * p0.y, axis, reference);
}

R<KXGeomSurf> KXGMFactory::CreateBSplineSurf_ExtrudeCurve2D(R<KXGeomCurve2D> const& curve, double t, double from,
                                                            double to, R<KXGeomSurf> surface) {
  KXGeomCurve2D* c = curve.Get();
  if (!c) return nullptr;
  if (!surface.Get()) surface = c->GetSurface();
  if (!surface.Get()) return nullptr;
  KXDPoint3 p;
  KXDVector3 tangent;
  c->GetDerivative(t, p, tangent, nullptr);
  KXDPoint2 uv;
  c->Get2DPosition(t, uv);
  KXDPoint3 onSurface;
  KXDVector3 normal;
  surface->GetDerivative(uv.x, uv.y, onSurface, normal, nullptr);
  if (c->IsLine3D()) return CreatePlane(p, tangent.Cross(normal), normal);
  if (c->GetGeomType() != KXGeomItem::BSpline2D_Circ) return nullptr;
  double radius = 0;
  KXDPoint2 centre;
  KXDVector2 first, second;
  c->_As<KXGeomBSpline2D>().GetCircle2D(radius, centre, first, second);
  KXDPoint3 centre3;
  KXDVector3 first3, second3;
  surface->Get3DPosition(centre.x, centre.y, centre3);
  surface->ConvertVector2D(centre, first, first3);
  surface->ConvertVector2D(centre, second, second3);
  KXGeomBSplineSurf* s = new KXGeomBSplineSurf();
  if (s->CreateCylinder(centre3, first3, second3, radius, from, to)) {
    delete s;
    return nullptr;
  }
  R<KXGeomSurf> ref(s);
  AddGeomItem(ref);
  return ref;
}

// ---------------------------------------------------------------------------
// 2D B-splines

R<KXGeomBSpline2D> KXGMFactory::CreateCircle2D(R<KXGeomSurf> surface, KXDPoint2 centre, KXDVector2 first,
                                               KXDVector2 second, double radius) {
  if (radius < 1e-5 || radius > 1e9) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateCircle2D.InputRadiusVectorNull");
    return nullptr;
  }
  if (Null(first) || Null(second)) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateCircle2D.InputVectorNull");
    return nullptr;
  }
  KXDVector2 a = first, b = second;
  a.Normalize();
  b.Normalize();
  if (std::fabs(a.Dot(b)) > 1e-5) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateCircle2D.InvalidInputVectorsNotPerpendicular");
    return nullptr;
  }
  if (!ValidCoordinate(centre.x) || !ValidCoordinate(centre.y)) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateCircle2D.InvalidInputPoint");
    return nullptr;
  }
  if (!surface.Get()) surface = R<KXGeomSurf>(GetPlaneZ0());
  KXGeomBSpline2D* circle = new KXGeomBSpline2D();
  (void)circle->CreateFromCircle(centre, first, second, radius, surface);
  R<KXGeomBSpline2D> ref(circle);
  AddGeomItem(ref);
  return ref;
}

R<KXGeomBSpline2D> KXGMFactory::CreateBS2D_FromPtsCont2DAndKnots(KXTList<KXDPoint2> const& points,
                                                                 KXTList<double> const& knots,
                                                                 R<KXGeomSurf> const& surface) {
  // The path of outside data (kernel XML): the curve must make sense.
  bool ok = points.count >= 1 && knots.count - points.count - 1 >= 1;
  for (KXDPoint2 const& p : points) ok = ok && ValidCoordinate(p.x) && ValidCoordinate(p.y);
  for (double k : knots) ok = ok && ValidCoordinate(k);
  KXGeomBSpline2D* curve = nullptr;
  if (ok) {
    curve = new KXGeomBSpline2D();
    curve->SetInfo(points, knots, surface);
    ok = curve->IsValid(0) == 0;
  }
  if (!ok) {
    if (curve) {
      // Give the surface back its use before the curve goes.
      curve->SetSurface(nullptr);
      delete curve;
    }
    KXError::SetNonSystemError(kSource, __LINE__, "CreateBS2D_FromPtsCont2DAndKnots.InvalidInput");
    return nullptr;
  }
  R<KXGeomBSpline2D> ref(curve);
  AddGeomItem(ref);
  return ref;
}

R<KXGeomBSpline2D> KXGMFactory::CreateBS2D_FromPointsAndDirs2D(KXTList<KXDPoint2> const& points,
                                                               KXTList<KXDVector2> const& directions, double ratio,
                                                               R<KXGeomSurf> const& surface) {
  KXGeomBSpline2D* curve = new KXGeomBSpline2D();
  curve->SetSurface(surface);
  if (curve->CreateFromPointsAndDirs2D(points, directions, ratio) != 0) {
    curve->SetSurface(nullptr);
    delete curve;
    return nullptr;
  }
  R<KXGeomBSpline2D> ref(curve);
  AddGeomItem(ref);
  return ref;
}

// ---------------------------------------------------------------------------
// Projection onto surfaces

R<KXGeomCurve2D> KXGMFactory::ProjectCurve(R<KXGeomSurf> const& surface, R<KXGeomCurve> const& curve) {
  KXGeomSurf* s = surface.Get();
  KXGeomCurve* c = curve.Get();
  if (!s || !c) {
    KXError::SetNonSystemError(kSource, __LINE__, "ProjectCurve.InputNULL");
    return nullptr;
  }
  if (c->IsLine3D()) {
    KXDPoint3 p;
    KXDVector3 t;
    c->GetDerivative(0, p, t, nullptr);
    KXDPoint2 uv;
    KXDVector2 w;
    s->ProjectOn(p, t, uv, w, 1);
    return CreateLine2D(surface, uv, w);
  }
  if (c->IsGeomType(KXGeomItem::BSpline2D) && s->GetGeomType() == KXGeomItem::Plane) {
    KXGeomBSpline2D const& from = c->_As<KXGeomBSpline2D>();
    KXGeomPlane const& plane = s->_As<KXGeomPlane>();
    KXGeomBSpline2D* image = new KXGeomBSpline2D();
    int const code = from.GetGeomType();
    if (code == KXGeomItem::BSpline2D || code == KXGeomItem::BSpline2D_Line) {
      // A segment is projected as its two control points with its knots, so
      // that a parameter means the same point on both curves.
      KXTList<KXDPoint3> points3;
      from.GetControlPoints3D(points3);
      KXTList<KXDPoint2> points2;
      for (KXDPoint3 const& p : points3) points2.Add(plane.ProjectOn(p));
      KXTList<double> knots;
      from.GetKnots(knots);
      image->SetInfo(points2, knots, surface);
      if (code == KXGeomItem::BSpline2D_Line) {
        image->kind = KXGeomBSpline2D::KindSegment;
        (void)image->SetGeomType(KXGeomItem::BSpline2D_Line);
      }
    } else {
      double r1 = 0, r2 = 0;
      KXDPoint2 centre;
      KXDVector2 a, b;
      from.GetCanonic2D(r1, r2, centre, a, b);
      R<KXGeomSurf> own = from.GetSurface();
      KXDPoint3 centre3;
      KXDVector3 a3, b3;
      if (own.Get()) {
        own->Get3DPosition(centre.x, centre.y, centre3);
        own->ConvertVector2D(centre, a, a3);
        own->ConvertVector2D(centre, b, b3);
      }
      KXDPoint2 const c2 = plane.ProjectOn(centre3);
      KXDVector2 const a2 = plane.ProjectOn(a3), b2 = plane.ProjectOn(b3);
      if (code == KXGeomItem::BSpline2D_Circ)
        (void)image->CreateFromCircle(c2, a2, b2, r1, surface);
      else
        (void)image->CreateFromEllipse(c2, a2, b2, r1, r2, surface);
    }
    R<KXGeomCurve2D> ref(image);
    AddGeomItem(ref);
    return ref;
  }
  if (c->IsGeomType(KXGeomItem::BSpline)) {
    KXGeomBSpline const& from = c->_As<KXGeomBSpline>();
    KXTList<KXDPoint3> points3;
    from.GetControlPoints(points3);
    KXTList<KXDPoint2> points;
    for (KXDPoint3 const& p : points3) points.Add(s->ProjectOn(p, 0));
    int closedU = 0, closedV = 0;
    s->IsClosed(closedU, closedV);
    double const turn = 2 * M_PI;
    auto unwrap = [&](bool alongU) {
      for (int i = 1; i < points.count; ++i) {
        KXDPoint2 const& before = points[i - 1];
        KXDPoint2 p = points[i];
        double const d0 = (p - before).GetSquareLength();
        for (double shift : {-turn, turn}) {
          KXDPoint2 q = p;
          (alongU ? q.x : q.y) += shift;
          if ((q - before).GetSquareLength() < d0 - 1e-10) {
            points[i] = q;
            break;
          }
        }
      }
    };
    if (closedU) unwrap(true);
    if (closedV) unwrap(false);
    KXTList<double> knots;
    from.GetKnots(knots);
    KXGeomBSpline2D* image = new KXGeomBSpline2D();
    image->SetInfo(points, knots, surface);
    R<KXGeomCurve2D> ref(image);
    AddGeomItem(ref);
    return ref;
  }
  return nullptr;
}

int KXGMFactory::ProjectWire_OnSurf(R<KXGeomSurf> const& surface, R<KXTop1Wire> const& wire) {
  KXTop1Wire* w = wire.Get();
  if (!w) return 1;
  for (int i = 0; i < w->GetNbTopEdges(); ++i) {
    R<KXTop1Edge> edge;
    short sense = 0;
    w->GetTopEdge(i, edge, sense);
    if (!edge.Get()) return 1;
    R<KXTop1Vertex> start, end;
    edge->GetVertices(start, end, 1);
    short orient = 0;
    R<KXGeomCurve> curve = edge->GetCurveRep(0, orient);
    if (!curve.Get() || !start.Get() || !end.Get()) return 1;
    R<KXGeomCurve2D> image = ProjectCurve(surface, curve);
    if (!image.Get()) return 1;
    for (KXTop1Vertex* v : {start.Get(), end.Get()}) {
      R<KXGeomPointOnCrv> first, second;
      v->GetPointRepOnCrv(curve, first, second);
      for (KXGeomPointOnCrv* p : {first.Get(), second.Get()}) {
        if (!p) continue;
        R<KXGeomPointOnCrv> q = CreatePointOnCrv(R<KXGeomCurve>(image.Get()), p->GetT());
        if (!q.Get()) return 1;
        v->AddPointOnCrvRep(q, 0);
      }
    }
    edge->AddCurveRep(R<KXGeomCurve>(image.Get()), orient);
  }
  w->SetSurfSupport(surface, 1);
  return 0;
}

R<KXGeomBSpline2D> KXGMFactory::CreateEllipseOnCylinder(R<KXGeomBSplineSurf> const& cylinder,
                                                        R<KXGeomBSpline2D> const& ellipse) {
  KXGeomBSplineSurf* cyl = cylinder.Get();
  KXGeomBSpline2D* e = ellipse.Get();
  if (!cyl || !e) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateEllipseOnCylinder.InputNull");
    return nullptr;
  }
  if (cyl->GetGeomType() != KXGeomItem::BSplineSurf_Cylinder) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateEllipseOnCylinder.InputNotCylinder");
    return nullptr;
  }
  R<KXGeomSurf> own = e->GetSurface();
  if (!own.Get() || own->GetGeomType() != KXGeomItem::Plane) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateEllipseOnCylinder.InputEllipse2DNotOnPlane");
    return nullptr;
  }
  KXDPoint3 centre;
  KXDVector3 x, y;
  double radius = 0, lower = 0, upper = 0;
  cyl->GetCylinder(centre, x, y, radius, lower, upper);
  KXDPoint3 origin;
  KXDVector3 normal;
  own->_As<KXGeomPlane>().GetInfo(origin, normal);
  if (normal.IsColinear(x.Cross(y))) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateEllipseOnCylinder.CreateALine2D");
    return nullptr;
  }
  KXTList<KXDPoint3> points3;
  e->GetControlPoints3D(points3);
  KXTList<KXDPoint2> points;
  for (KXDPoint3 const& p : points3) {
    KXDPoint2 uv;
    if (cyl->ProjectOn(p, uv, 0)) points.Add(uv);
  }
  if (points.count != 17) return nullptr;
  double const turn = 6.283185307179586;
  if (points[0].x < 1e-5 && points[16].x < turn - 1e-5) {
    points[16].x += turn;
  } else if (points[16].x > turn - 1e-5 && points[0].x > 1e-5) {
    points[0].x -= turn;
  } else {
    for (int i = 1; i < 17; ++i) {
      if (points[i].x < points[i - 1].x - 1e-5) {
        for (int j = i; j < 17; ++j) points[j].x += turn;
        break;
      }
    }
  }
  KXTList<double> knots;
  e->GetKnots(knots);
  KXGeomBSpline2D* curve = new KXGeomBSpline2D(points, knots, R<KXGeomSurf>(cyl));
  if (curve->IsValid(0) != 0) {
    curve->SetSurface(nullptr);
    delete curve;
    return nullptr;
  }
  R<KXGeomBSpline2D> ref(curve);
  AddGeomItem(ref);
  return ref;
}
