#pragma once
// KXGeomBSplineSurf: the kernel's only curved surface, a non-rational
// tensor-product B-spline surface in model space. The same class carries the
// canonical forms (rectangle, cylinder, cone, elevation, sphere, torus, and
// the recognised surface of revolution): such a surface keeps its
// approximating control net and knot vectors together with the canonical
// values it was built from, and the type code says which form it is. The
// canonical circles are the quadratic non-rational circles of KXGeomBSpline,
// so the nets approximate the exact shapes closely but not exactly; normals
// of the canonical forms come from the exact shapes.
//
// The net is stored by rows: row i is the u index, the position j inside a
// row the v index; every row has the length of row 0. Degrees follow from the
// counts: degU = |uKnots| − nU − 1, degV = |vKnots| − nV − 1.
//
// Evaluation keeps its basis values in storage of its own call, sized to the
// knot vectors, so any number of surfaces may be evaluated at once and knot
// vectors have no size limit.

#include <vector>

#include "KXDBox.h"
#include "KXDPoint2.h"
#include "KXDPoint3.h"
#include "KXDTransform3.h"
#include "KXDVector2.h"
#include "KXDVector3.h"
#include "KXGeomSurf.h"
#include "KXString.h"
#include "KXTList.h"

class KX3DGeometryModel;
class KXGeomBSpline;
class KXGeomBSpline2D;
class KXGeomLine2D;
class KXXmlDom;

class KXGeomBSplineSurf : public KXGeomSurf {
  KX_DECLARE_TYPE()

 public:
  /// Tag −1, type 990, surface type 0, no net or knots, every value 0, sag 0.1.
  KXGeomBSplineSurf();
  /// A copy of the other's item data, net, knots, canonical values, frame,
  /// axis, sag and cone values; the profile curve is shared, not copied.
  explicit KXGeomBSplineSurf(R<KXGeomBSplineSurf> const& other);
  ~KXGeomBSplineSurf() override;

  /// Surface type 0, type 990, net and knots emptied; canonical values kept.
  void RemoveAllList();
  /// Surface type 0, net and knots emptied. reset non-zero: the item is
  /// re-initialised (tag −999, type −1); otherwise the profile curve's use
  /// count falls by one. The profile curve is dropped in both cases.
  void ClearBSplineSurf(int reset);

  // Net and knots.

  int GetSurfaceType() const { return surfaceType; }
  /// The degrees, control-point counts (nV −1 without rows) and knot counts;
  /// returns degV.
  int GetSizes(int& degU, int& degV, int& nU, int& nV, int& nKnotsU, int& nKnotsV) const;
  /// The control point (i, j); (−999, −999, −999) outside the net.
  void GetControlPointsUV(int i, int j, KXDPoint3& point) const;
  /// Empties points; column non-zero: position index of every row; column 0:
  /// row index. Stays empty for an index outside the net.
  void GetControlPoints(int column, int index, KXTList<KXDPoint3>& points) const;
  /// A copy of the u knots (u non-zero) or the v knots.
  void GetKnots(int u, KXTList<double>& knots) const;
  /// The i-th knot scaled to 0..1 over the knot range; −999 (then scaled) for
  /// an index outside the list; the knot itself with fewer than two knots or
  /// a range of zero length.
  double GetKnotU_0_1(int i) const;
  double GetKnotV_0_1(int i) const;
  /// ±1e9, then the knot ranges when IsValid(0) reports 0 (a direction
  /// without knots stays unbounded). Returns 0.
  int GetLimits(double& uMin, double& uMax, double& vMin, double& vMax) const;
  /// The box of the control points (empty without any).
  void Get3DBox_ControlPolygon(KXDBox& box) const;
  /// Always 0: no two B-spline surfaces are reported equal.
  int IsEqual(R<KXGeomBSplineSurf> const&) const { return 0; }

  // Evaluation.

  /// The point at (u, v) (wrapped on closed directions) and the exact normal
  /// of a canonical form; (−999, −999, −999) as normal for other forms.
  /// Returns 0.
  int GetPoint(double u, double v, KXDPoint3& point, KXDVector3& normal) const;
  void Get3DPosition(double u, double v, KXDPoint3& point) const;
  /// GetPoint, with the normal of the plane through three nearby surface
  /// points where GetPoint gives no usable normal (squared length below 1e−5,
  /// above 10, or not finite). second (when given) is zeroed.
  void GetDerivative(double u, double v, KXDPoint3& point, KXDVector3& normal, KXDVector3* second) const;
  /// The 3D direction of the parameter direction d at uv, from central
  /// differences along u and v.
  void ConvertVector2D(KXDPoint2 const& uv, KXDVector2 const& d, KXDVector3& out) const;
  /// A box around the surface over the parameter rectangle, widened by 10.
  void Get3DBox(KXDPoint2 const& uvMin, KXDPoint2 const& uvMax, KXDBox& box) const;
  /// The basis values at t of the knot vector for the degree; last is the last
  /// control-point index. basis is resized to the knot count.
  static void ComputeBoxFonctions(double t, KXTList<double> const& knots, int degree, int last,
                                  std::vector<double>& basis);
  /// The same values by the list form of the recurrence; *out is set to 0.
  static KXTList<double> OldComputeBoxFonctions(double t, KXTList<double> knots, int degree, int* out);
  /// A table of the basis functions of one direction at 101 samples: count
  /// functions, value of function i at sample j at index i · 101 + j.
  KXTList<double> DebugBoxFonctions(int inU, int degree, int& count, int& samples) const;

  // Text and XML.

  /// " [ BS_Cyl_7 :  ,Deg=2X1 ,NbContPts=17X2 ,NbKnots=20X4 ] ".
  void GetDescription(KXString& text) const;
  /// "TypeBS", then the canonical values of a cylinder, cone, sphere or torus
  /// (0), or the rectangle's corners under one "ContPt" (0); 1 for other forms.
  int StreamGeomData(KXXmlDom& element) const;

  // Canonical forms.

  /// Cylinder about origin + t·(xAxis × yAxis) between the two limits (either
  /// order). 1 for a span or radius below 0.01, parallel or zero axes.
  [[nodiscard]] int CreateCylinder(KXDPoint3 origin, KXDVector3 xAxis, KXDVector3 yAxis, double radius, double a,
                                   double b);
  /// Cone from the base circle about origin to the top circle at the height
  /// along xAxis × yAxis (a negative height builds downwards). 1 for a height
  /// or base radius below 0.01, parallel or zero axes.
  [[nodiscard]] int CreateCone(KXDPoint3 origin, KXDVector3 xAxis, KXDVector3 yAxis, double baseRadius,
                               double topRadius, double height);
  /// Sphere in the model's frame; 1 for a radius below 0.01.
  [[nodiscard]] int CreateSphere(KXDPoint3 centre, double radius);
  /// Torus of ring radius R and tube radius r; 1 when either is below 0.01,
  /// R < r + 0.01, or an axis is zero.
  [[nodiscard]] int CreateTorus(KXDPoint3 origin, KXDVector3 xAxis, KXDVector3 yAxis, double ringRadius,
                                double tubeRadius);
  /// The profile swept along d, from −a·d to +b·d. Returns 0.
  int CreateElevation(R<KXGeomBSpline2D> const& profile, KXDVector3 d, double a, double b);
  /// The creator of the type with the values as the XML reader passes them;
  /// 1 for any other type.
  [[nodiscard]] int CreateCanonic(int type, KXDPoint3 p, KXDVector3 x, KXDVector3 y, double b, double c, double d,
                                  double e);

  /// 0 when the surface is of that form, else 1 with the form's error recorded
  /// (appended when append is non-zero).
  int IsRectangle(short append) const;
  int IsCylinder(short append) const;
  int IsCone(short append) const;
  int IsSphere(short append) const;
  int IsTorus(short append) const;
  int IsRevol(short append) const;
  int IsElevation(short append) const;
  /// type receives the form the data really has; 0 when it is the stored
  /// one, else 1 with "CheckType.WrongType" recorded.
  int CheckType(int& type, short append) const;
  /// CheckType for every form but the free surface, which has no form to
  /// check and answers 0.
  [[nodiscard]] int IsValid(short append) const;
  /// The cylinder's values; "GetCylinder.BSplineSurfNotCylinder" otherwise.
  void GetCylinder(KXDPoint3& origin, KXDVector3& xAxis, KXDVector3& yAxis, double& radius, double& lower,
                   double& upper) const;
  /// The torus's values; "GetCylinder.BSplineSurfNotTorus" otherwise.
  void GetTorus(KXDPoint3& origin, KXDVector3& xAxis, KXDVector3& yAxis, double& ringRadius,
                double& tubeRadius) const;
  /// 1 when the 2D line's image is straight: any line on a rectangle, a line
  /// along v on a cylinder, cone or elevation.
  int IsLine3D(R<KXGeomLine2D> const& line) const;
  /// Moves the net and the canonical values; the type follows CheckType.
  [[nodiscard]] int Transform3D(KXDTransform3 const& t);
  /// Analytic projection on a cylinder or torus: 1, or 0 (uv untouched) on
  /// the axis and for other forms. clamp keeps a cylinder's v in 0..1.
  int ProjectOn(KXDPoint3 const& p, KXDPoint2& uv, int clamp) const;
  /// The same with the unit directions of increasing u and v there.
  int ProjectOn(KXDPoint3 const& p, KXDPoint2& uv, KXDVector3& du, KXDVector3& dv, int clamp) const;
  /// The same with the 2D direction of d there.
  int ProjectOn(KXDPoint3 const& p, KXDVector3 const& d, KXDPoint2& uv, KXDVector2& d2, int clamp) const;
  /// Appends the crossings of the line p + λ·d with a cylinder that lie in its
  /// parameter ranges; 1 when there were any. A line parallel to the axis
  /// answers 0.
  int IntersectLine(KXDPoint3 const& p, KXDVector3 const& d, KXTList<KXDPoint2>& uvs, KXTList<double>& params,
                    int flag) const;
  /// Makes the u values, then the v values, continuous across the seam of a
  /// closed direction, and brings their mean into the knot range.
  void ReorganizePtCont2D(KXTList<KXDPoint2>& points) const;

  // Tessellation.

  /// The sag, kept within [0.001, 100].
  void SetSag(double s);
  /// The grid steps and their counts for the sag.
  void ComputeDuDv(double s, double& du, double& dv, int& nu, int& nv) const;
  /// Fills the model with a mesh of the surface: kind 1 a grid refined to the
  /// sag, 11 the given parameter mesh (points, triangles, rings) refined, any
  /// other kind the grid alone. 1 when a grid cannot be made.
  int GetTesselation(KXTList<KXDPoint3>& points, KXTList<KXDVector3>& normals, KXTList<int>& triangles,
                     KXTList<KXTList<int>>& rings, R<KX3DGeometryModel> const& model, int kind) const;
  /// One refinement pass: splits the edges of the triangles whose centroid
  /// lies farther than tol from the surface. Returns the largest sag measured.
  double ComputeSubdivision(double tol, KXTList<KXDPoint3>& points, KXTList<KXDVector3>& normals,
                            KXTList<KXDPoint2>& parameters, KXTList<KXTList<int>>& borders, KXTList<int>& triangles,
                            KXTList<double>& sags, KXTList<KXTList<int>>& rings) const;
  /// Replaces a triangulation in parameter space (vertices (u, v, ·), plain
  /// triangles) by the surface's points, normals and refined triangles.
  int GetTesselation3DFrom2DTesselation(R<KX3DGeometryModel> const& model, int flag) const;

  /// The fields, in declaration order.
  int surfaceType = 0;
  KXTList<KXTList<KXDPoint3>> controlNet;
  KXTList<double> uKnots;
  KXTList<double> vKnots;
  double radiusX = 0;
  double radiusY = 0;
  double lowerLimit = 0;
  double upperLimit = 0;
  KXDPoint3 origin;
  KXDVector3 xAxis;
  KXDVector3 yAxis;
  KXDVector3 zAxis;
  R<KXGeomBSpline> profileCurve;
  KXDVector3 extrusionVector;
  KXDPoint3 axisPoint;
  KXDVector3 axisDirection;
  double sag = 0.1;
  double coneHalfAngle = 0;
  double coneCos = 0;
  double coneSin = 0;

 private:
  /// The point at (u, v) without wrapping or normal.
  KXDPoint3 _Evaluate(double u, double v) const;
  /// Records a failed form check (set or appended by the flag). Returns 1.
  int _Fail(int line, char const* key, short append) const;
  /// Steps 1 to 4 of a cylinder's, cone's or torus's frame; 1 when an axis is zero.
  int _SetFrame(KXDPoint3 const& o, KXDVector3 const& x, KXDVector3 const& y);
  /// Sets the surface type and the item's code.
  void _SetType(int type);
  /// Grid of kinds other than 11: 1 when the net cannot make one.
  int _MakeGrid(KXTList<KXDPoint3>& points, KXTList<KXDVector3>& normals, KXTList<KXDPoint2>& parameters,
                KXTList<int>& triangles, KXTList<KXTList<int>>& rings) const;
};
