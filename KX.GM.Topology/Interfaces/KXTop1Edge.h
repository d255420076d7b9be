#pragma once
// KXTop1Edge: a bounded piece of curve from a start vertex (border 0) to an
// end vertex (border 1), carried by one or more curve representations: a 3D
// curve, or a 2D curve in the parameters of each surface it lies on. The edge
// parameter u runs from 0 at the start vertex to 1 at the end vertex on every
// representation; a representation's orientation is 1 when its parameter
// grows from start to end, -1 otherwise.

#include "KXDPoint2.h"
#include "KXDPoint3.h"
#include "KXDVector2.h"
#include "KXDVector3.h"
#include "KXGeomCurve.h"
#include "KXGeomCurve2D.h"
#include "KXGeomSurf.h"
#include "KXTop1Item.h"

class KXTop1Vertex;

class KXTop1Edge : public KXTop1Item {
  KX_DECLARE_TYPE()

 public:
  KXTop1Edge();
  explicit KXTop1Edge(R<KXTop1Edge> const& source);
  ~KXTop1Edge() override;
  void ClearEdge(int) {}

  // Vertices.

  /// In the edge's order, or reversed with orientation -1; null unless the
  /// edge has exactly two borders and the border is a vertex.
  void GetVertices(R<KXTop1Vertex>& first, R<KXTop1Vertex>& second, short orientation) const;
  void GetStartVertex(R<KXTop1Vertex>& out) const;
  void GetEndVertex(R<KXTop1Vertex>& out) const;
  /// Counted replacement of the two vertices (orientations 0).
  void SetVertices(R<KXTop1Vertex> const& start, R<KXTop1Vertex> const& end);
  int IsFirstVertex(R<KXTop1Vertex> const& vertex) const;
  /// 1 same vertices in the same order, -1 reversed, 0 otherwise.
  int IdemVx(R<KXTop1Edge> const& other) const;

  // Curve representations.
  void AddCurveRep(R<KXGeomCurve> const& curve, short orientation);
  void AddCurve2DRep(R<KXGeomCurve2D> const& curve, short orientation);
  void SetCurveRepList(KXTList<R<KXGeomItem>> const& curves, KXTList<short> const& orientations);
  int GetNbCurvesRep() const { return GetNbGeomRep(); }
  KXTList<R<KXGeomItem>> GetCurveReps() const { return _reps; }
  KXTList<short> GetCurveRepsOri() const { return _repOrients; }
  R<KXGeomCurve> GetCurveRep(int index, short& orientation) const;
  /// The support of representation index when it is a surface; the output
  /// stays as it was for an index outside the list or an empty slot.
  void GetSurfOn(int index, R<KXGeomSurf>& surface) const;
  void GetCurveRepOn(R<KXGeomSurf> const& surface, R<KXGeomCurve2D>& curve, short& orientation) const;
  int GetCurveIndRepOn(R<KXGeomSurf> const& surface) const;
  int IsOn(R<KXGeomSurf> const& surface) const;

  // Parameters, positions and geometry.

  /// The curve parameters of the two vertices on the curve (see the
  /// orientation rule in the source).
  void GetEdgeLimitOnCrv(R<KXGeomCurve> const& curve, short orientation, double& t0, double& t1) const;
  /// The edge parameter of a curve parameter; -999 when the curve is not a
  /// representation, 0 when the edge's limits on it coincide.
  double GetTOnEdge(R<KXGeomCurve> const& curve, double t) const;
  void Get3DPosition(double u, KXDPoint3& point, int index) const;
  void GetDerivative(double u, KXDPoint3& point, KXDVector3& tangent) const;
  int GetPositionOn(double u, R<KXGeomSurf> const& surface, KXDPoint2& point) const;
  int GetDerivativeOn(double u, R<KXGeomSurf> const& surface, KXDPoint2& point, KXDVector2& derivative) const;
  int ProjectOn(KXDPoint2 const& point, R<KXGeomSurf> const& surface, double& u) const;
  int IsLine3D() const;
  void Get3DBox(KXDBox& box) const;
  /// 1 or -1 for the two senses of the fold between the faces of the first
  /// two surface curves, 0 flat, 999 without two surface curves.
  int GetConvexity(double u, short orientation1, short orientation2, short side) const;

  // Validity and description.
  [[nodiscard]] int IsValid(short append) const;
  [[nodiscard]] int IsValidVertices(double tolerance, short append) const;
  [[nodiscard]] int IsValidGeometry(double tolerance, short append) const;
  void GetDescription(KXString& out) const;
};
