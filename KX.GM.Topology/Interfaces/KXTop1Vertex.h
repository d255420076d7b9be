#pragma once
// KXTop1Vertex: the end of an edge. Its position is given by point
// representations (free 3D points, points on curves or on surfaces), one per
// curve or surface that passes through it; representation 0 is its reference
// position.

#include "KXDPoint2.h"
#include "KXDPoint3.h"
#include "KXGeomCurve.h"
#include "KXGeomCurve2D.h"
#include "KXGeomPoint.h"
#include "KXGeomPointOnCrv.h"
#include "KXGeomSurf.h"
#include "KXTop1Item.h"

class KXTop1Vertex : public KXTop1Item {
  KX_DECLARE_TYPE()

 public:
  KXTop1Vertex();
  explicit KXTop1Vertex(R<KXTop1Vertex> const& source);
  ~KXTop1Vertex() override;

  void ClearVertex(int) {}
  /// A null point is ignored; otherwise added with orientation 0.
  void AddPointRep(R<KXGeomPoint> const& p, int once);
  void AddPointOnCrvRep(R<KXGeomPointOnCrv> const& p, int once);
  /// Counted replacement, each point with orientation 0.
  void SetPointRepList(KXTList<R<KXGeomItem>> const& points);
  KXTList<R<KXGeomItem>> GetPointReps() const;
  /// Representation i as a point; null out of range.
  R<KXGeomPoint> GetPointRep(int i) const;

  /// The position of representation i (0 when i is out of range); p stays
  /// as it was without representations or for a non-point.
  void Get3DPosition(int i, KXDPoint3& p) const;
  /// The (u, v) position on the surface; unchanged without a point on it.
  void Get2DPosition(R<KXGeomSurf> const& surface, KXDPoint2& p) const;
  void GetPointRepOnSurf(R<KXGeomSurf> const& surface, R<KXGeomItem>& out) const;
  void GetPointRepOnCrv(R<KXGeomCurve> const& curve, R<KXGeomPointOnCrv>& first,
                        R<KXGeomPointOnCrv>& second) const;
  /// The parameters on the curve, -1e10 when not found; a 3D line gives one.
  void GetTOnCrv(R<KXGeomCurve> const& curve, double& t1, double& t2) const;
  bool IsOnCrv2D(R<KXGeomCurve2D> const& curve) const;
  /// Representations 0 closer than tol squared (0.01 for 0.1).
  bool IsEqual(R<KXTop1Vertex> const& other, double tol) const;
  /// Takes over the other vertex's points on curves and surfaces this
  /// vertex has no point on.
  void AddGeomFromVx(R<KXTop1Vertex> const& other);
  /// The box of representation 0 widened by 1e-5.
  void Get3DBox(KXDBox& box) const;
  void GetDescription(KXString& out) const;
  [[nodiscard]] int IsValid(short append) const;
  /// Every representation within tol of representation 0.
  [[nodiscard]] int IsValidPosition(double tol, short append) const;
};
