#pragma once
// KXTop1Face: a bounded region of one surface (representation 0, orientation
// 1 when the face's normal is the surface's own). Border 0 is the external
// loop (a wire, usually orientation 1), the further borders are the internal
// loops (holes, orientation -1). Edges are numbered loop by loop in border
// order and inside a loop in the wire's order; the classification reports
// boundary edges by that global index.

#include "KXDPoint2.h"
#include "KXDPoint3.h"
#include "KXDVector2.h"
#include "KXDVector3.h"
#include "KXGeomCurve2D.h"
#include "KXGeomSurf.h"
#include "KXTop1Item.h"

class KXTop1Edge;
class KXTop1Vertex;
class KXTop1Wire;

class KXTop1Face : public KXTop1Item {
  KX_DECLARE_TYPE()

 public:
  KXTop1Face();
  explicit KXTop1Face(R<KXTop1Face> const& source);
  ~KXTop1Face() override;
  void ClearFace(int) {}

  // Loops and surface.
  R<KXTop1Wire> GetExternalLoop() const;
  KXTList<R<KXTop1Item>> GetInternalLoops() const;
  R<KXTop1Wire> GetInternalLoop(int i) const;
  void SetExternalLoop(R<KXTop1Wire> const& wire);
  void AddInternalLoop(R<KXTop1Wire> const& wire);
  void SetInternalLoops(KXTList<R<KXTop1Item>> const& wires);
  void GetSurfRep(R<KXGeomSurf>& surface, short& orientation) const;
  void SetSurfRep(R<KXGeomSurf> const& surface, short orientation);
  int IsSurface(R<KXGeomSurf> const& surface) const;
  void InvertSurfRep() { InvertGeomRep(0); }
  /// Reverses every wire and the surface's orientation.
  void InvertFace();

  // Edges and vertices.
  void GetEdges(KXTList<R<KXTop1Item>>& list) const;
  void GetExternalEdges(KXTList<R<KXTop1Item>>& list) const;
  void GetEdgesWithOrient(KXTList<R<KXTop1Item>>& edges, KXTList<short>& orientations) const;
  R<KXTop1Edge> GetEdge(int loop, int index, short& orientation) const;
  void GetEdge(int globalIndex, R<KXTop1Edge>& edge) const;
  short GetEdgeOrient(R<KXTop1Edge> const& edge) const;
  void GetNextPrevEdge(R<KXTop1Edge> const& edge, R<KXTop1Edge>& previous, R<KXTop1Edge>& next) const;
  R<KXTop1Vertex> GetVertex(int loop, int index) const;
  int GetVertexDirection(R<KXTop1Vertex> const& vertex, KXDVector2& incoming, KXDVector2& outgoing) const;

  // 2D geometry.
  void GetGeomCurves2DInfo(KXTList<R<KXGeomItem>>& curves, KXTList<double>& parameters,
                           KXTList<short>& orientations, int externalOnly) const;
  void GetPoints2D(KXTList<KXDPoint2>& points, int loop, int linesOnly) const;
  void ComputeBox2D(KXDBox& box) const;
  void Get2DBox(KXDBox& box) const { ComputeBox2D(box); }

  // Plane tests.
  int IsOnPlaneZ0() const;
  int IsOnHorizontalPlane(double& height) const;
  bool IsOnPlaneInfo(KXDPoint3& origin, KXDVector3& normal) const;

  // Boxes, centre, projection.
  void Get3DBox(KXDBox& box) const;
  void Get3DVerticesBox(KXDBox& box) const;
  /// 0 with the area-weighted centroid of the tessellation and the surface
  /// normal there; 1 without surface or without triangles of any area.
  [[nodiscard]] int GetCenter(KXDPoint3& point, KXDVector3& normal) const;
  void Project(KXDPoint3 const& point, KXDPoint3& projected, KXDVector3& normal) const;

  // Classification and ray.

  /// 1 inside, -1 outside, 0 on the boundary (item: the vertex or edge), -999
  /// for a null curve in the cache. The curve lists are the caller's cache,
  /// filled when empty.
  int IsInOutFace(KXDPoint2 const& point, R<KXTop1Item>& boundary, KXTList<R<KXGeomItem>>& curves,
                  KXTList<double>& parameters, KXTList<short>& orientations, KXDBox const& box, double tolerance,
                  int externalOnly) const;
  int IsInOutFace(KXDPoint2 const& point, R<KXTop1Item>& boundary, double tolerance, int useBox,
                  int externalOnly) const;
  /// Whether a hit nearer than distance was accepted (distance, point and
  /// normal then updated).
  bool IntersectRay(KXDPoint3 const& origin, KXDVector3 const& direction, KXDPoint3& hit, double& distance,
                    KXDVector3& normal, int frontOnly) const;

  [[nodiscard]] int IsValid(short append) const;
  void GetDescription(KXString& out) const;
};
