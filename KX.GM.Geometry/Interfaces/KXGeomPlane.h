#pragma once
// KXGeomPlane: the unbounded plane P(u, v) = O + u·X + v·Y with unit normal N
// and Y = N × X, so that u and v are lengths along X and Y. It carries most
// faces of a building and gives the parameter space of their 2D curves.
//
// A 3D transform keeps the frame unit and remembers in scaleU and scaleV the
// length that it gave to X and Y; the 2D geometry on the plane follows the
// transform by that parameter scaling (Transfo3DTo2D). Only the last
// transform's scales are kept.

#include "KXGeomSurf.h"

class KXGeomLine;

class KXGeomPlane : public KXGeomSurf {
  KX_DECLARE_TYPE()

 public:
  /// Code 101, origin (0, 0, 0), normal (0, 0, 1), X (1, 0, 0), Y (0, 1, 0).
  KXGeomPlane();
  /// Code 101, SetInfo(origin, normal, xAxis), scales 1.
  KXGeomPlane(KXDPoint3 const& origin, KXDVector3 const& normal, KXDVector3 const& xAxis);
  /// Code 101, CreateForm3Points(p1, p2, p3), scales 1.
  KXGeomPlane(KXDPoint3 const& p1, KXDPoint3 const& p2, KXDPoint3 const& p3);
  /// The source's item data and every field, scales included.
  explicit KXGeomPlane(R<KXGeomPlane> const& src);

  /// Stores the three, makes N and X unit (snapped onto an axis within
  /// 1e-12), then Y = N × X. X is not made perpendicular to N.
  void SetInfo(KXDPoint3 const& origin, KXDVector3 const& normal, KXDVector3 const& xAxis);
  /// The plane through three points, O = p1 and X along p2 − p1: 0; non-zero,
  /// with the default axes at p1 and the check's error recorded, when the
  /// points do not make a valid frame (collinear points).
  [[nodiscard]] int CreateForm3Points(KXDPoint3 const& p1, KXDPoint3 const& p2, KXDPoint3 const& p3);
  void GetInfo(KXDPoint3& origin, KXDVector3& normal) const;
  void GetInfo(KXDPoint3& origin, KXDVector3& normal, KXDVector3& xAxis, KXDVector3& yAxis) const;
  /// a·x + b·y + c·z = d with (a, b, c) = N and d = N·O.
  void GetInfo(double& a, double& b, double& c, double& d) const;
  void GetScales(double& scaleU, double& scaleV) const {
    scaleU = _scaleU;
    scaleV = _scaleV;
  }

  void Get3DPosition(double u, double v, KXDPoint3& out) const { out = _origin + _xAxis * u + _yAxis * v; }
  /// point = P(u, v), normal = N, extra (when given) zero.
  void GetDerivative(double u, double v, KXDPoint3& point, KXDVector3& normal, KXDVector3* extra) const;
  /// The parameters of the foot of the perpendicular from p.
  KXDPoint2 ProjectOn(KXDPoint3 const& p) const {
    KXDVector3 const r = p - _origin;
    return {r.Dot(_xAxis), r.Dot(_yAxis)};
  }
  /// The unit 2D direction of w; (1, 0) when its projection is shorter than 1e-5.
  KXDVector2 ProjectOn(KXDVector3 const& w) const;
  void ConvertVector2D(KXDVector2 const& w, KXDVector3& out) const { out = _xAxis * w.x + _yAxis * w.y; }
  /// The unsigned distance |N·p − N·O|.
  double Distance(KXDPoint3 const& p) const { return std::fabs(_normal.Dot(p - _origin)); }
  /// Closer than 0.1.
  bool IsOn(KXDPoint3 const& p) const { return Distance(p) < 0.1; }
  /// Moves O by d·N.
  void Offset(double d) { _origin += _normal * d; }
  /// 1 crossing at t with its parameters; 2 the line lies within 0.1 of the
  /// plane (t = 0, uv = p's parameters); 0 parallel and apart (uv and t
  /// unchanged).
  int IntersectLine(KXDPoint3 const& p, KXDVector3 const& w, KXDPoint2& uv, double& t) const;
  /// The same on the line's origin and direction; out = the crossing when 1.
  int IntersectLine(R<KXGeomLine> const& line, KXDPoint3& out) const;
  /// 0 not parallel; 1 parallel apart, 10 within 0.1 (negative when the
  /// normals are opposite).
  int IsParallel(R<KXGeomPlane> const& other) const;
  /// 1 or -1 (opposite normals) when parallel within 0.1, else 0.
  int IsEqual(R<KXGeomPlane> const& other) const;
  /// Whether the plane crosses the box.
  int Intersect(KXDBox const& box) const { return box.Intersect(_origin, _normal); }
  /// The box of the four corners of the parameter rectangle uv1-uv2.
  void Get3DBox(KXDPoint2 const& uv1, KXDPoint2 const& uv2, KXDBox& box) const;
  /// Moves the frame; the lengths given to X and Y become the scales, the
  /// frame is made unit again. Returns 0.
  int Transform3D(KXDTransform3 const& t);
  /// The scaling of the parameters by (scaleU, scaleV); t is not used.
  KXDTransform2 Transfo3DTo2D(KXDTransform3 const& t) const;
  /// 0, or 1 with "IsValid.InvalidData", "IsValid.InvalidAngleBetweenAngle" or
  /// "IsValid.InvalidvY".
  [[nodiscard]] int IsValid(short append) const;
  /// A non-zero reset puts the item in the cleared state.
  void ClearPlane(int reset);
  /// "PtO", "vNorm" and "vX". Returns 0.
  int StreamGeomData(KXXmlDom& element) const;
  /// " [ Plane_1 :  Origin( x , y , z ) ,Norm( ... ) ,X( ... ) ,Y( ... ) ] ".
  void GetDescription(KXString& out) const;

 private:
  KXDPoint3 _origin;
  KXDVector3 _normal{0, 0, 1};
  KXDVector3 _xAxis{1, 0, 0};
  KXDVector3 _yAxis{0, 1, 0};
  double _scaleU = 1.0;
  double _scaleV = 1.0;
};
