#pragma once
// KXGeomSurf: the base of the kernel's surfaces and the one entry through
// which the kernel evaluates a surface, projects onto it, intersects it with
// a line or a ray and compares two surfaces, whatever its kind: each
// operation switches on the type code to the plane (KXGeomPlane) or the
// B-spline surface. A surface of another code (the bare base, 100) has no
// shape and answers neutral values without failing.

#include "KXDBox.h"
#include "KXGeomItem.h"

class KXGeomLine2D;

class KXGeomSurf : public KXGeomItem {
  KX_DECLARE_TYPE()

 public:
  /// Code 100.
  KXGeomSurf();

  /// The point at (u, v); (0, 0, 0) for a surface without shape.
  void Get3DPosition(double u, double v, KXDPoint3& out) const;
  /// Point and unit normal at (u, v); extra (when given) zero.
  void GetDerivative(double u, double v, KXDPoint3& point, KXDVector3& normal, KXDVector3* extra) const;
  /// The parameters of the nearest point (kept within the limits when clamp
  /// is non-zero); (-999, -999) when there are none.
  KXDPoint2 ProjectOn(KXDPoint3 const& p, int clamp) const;
  /// The parameters of p and the 2D direction of w there.
  void ProjectOn(KXDPoint3 const& p, KXDVector3 const& w, KXDPoint2& uv, KXDVector2& w2, int clamp) const;
  /// The 3D vector of the 2D direction w at uv; (w.x, w.y, 0) without shape.
  void ConvertVector2D(KXDPoint2 const& uv, KXDVector2 const& w, KXDVector3& out) const;
  /// Appends the crossings of the line p + t·w; returns the plane's code (0,
  /// 1 crossing, 2 the line lies in the plane) or the number found.
  int IntersectLine(KXDPoint3 const& p, KXDVector3 const& w, KXTList<KXDPoint2>& uvs, KXTList<double>& ts,
                    int flag) const;
  /// The parameter rectangle; ±1e9 on a plane; unchanged without shape.
  void GetLimits(double& uMin, double& uMax, double& vMin, double& vMax) const;
  /// The box in space of the parameter rectangle uv1-uv2; empty without shape.
  void Get3DBox(KXDPoint2 const& uv1, KXDPoint2 const& uv2, KXDBox& box) const;
  /// The concrete class's clear; for other codes a non-zero reset puts the
  /// item in the cleared state.
  void ClearSurf(int reset);

  /// Codes 101 and 220.
  bool IsPlane() const;
  /// Whether the surface closes on itself in u or v; returns closedU || closedV.
  int IsClosed(int& closedU, int& closedV) const;
  /// A plane's IsOn; false for every other code.
  bool IsOn(KXDPoint3 const& p) const;
  /// The distance from p to the surface.
  double Distance(KXDPoint3 const& p) const;
  /// Appends the crossings of the ray p + t·w: a ray starting within 0.1 of
  /// the surface gives its start's projection and its distance; otherwise the
  /// line's crossings behind -0.1 are dropped. Returns the line's result.
  int IntersectRay(KXDPoint3 const& p, KXDVector3 const& w, KXTList<KXDPoint2>& uvs, KXTList<double>& ts) const;
  /// Whether the 2D line is straight in space on this surface.
  int IsLine3D(R<KXGeomLine2D> const& line) const;
  /// 1 the same surface, -1 the same surface with opposite normals, 0
  /// different. Two planes must also lie within 0.1 of each other.
  int IsEqual(R<KXGeomSurf> const& other) const;

 private:
  /// Origin and normal of a plane-family surface; 0 when there are none.
  int _GetPlaneFrame(KXDPoint3& origin, KXDVector3& normal) const;
};
