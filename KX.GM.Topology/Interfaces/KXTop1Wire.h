#pragma once
// KXTop1Wire: a chain of edges (its borders, orientation 1 when the wire runs
// from the edge's start vertex to its end vertex, -1 the other way) lying on
// a surface (its support, orientation 1 or -1). The entry vertex of an edge
// is the one the wire reaches it at; the exit vertex the other.

#include "KXDPoint2.h"
#include "KXDVector2.h"
#include "KXGeomCurve2D.h"
#include "KXGeomSurf.h"
#include "KXTop1Item.h"

class KXTop1Edge;
class KXTop1Vertex;

class KXTop1Wire : public KXTop1Item {
  KX_DECLARE_TYPE()

 public:
  KXTop1Wire();
  explicit KXTop1Wire(R<KXTop1Wire> const& source);
  ~KXTop1Wire() override;
  void ClearWire(int) {}

  void AddTopEdge(R<KXTop1Edge> const& edge, short orientation);
  void SetTopEdges(KXTList<R<KXTop1Item>> const& edges, KXTList<short> const& orientations);
  int GetNbTopEdges() const { return GetNbTopBorder(); }
  /// The border and its orientation; the edge only when the border is one.
  void GetTopEdge(int index, R<KXTop1Edge>& edge, short& orientation) const;
  void GetTopEdges(KXTList<R<KXTop1Item>>& out) const { GetTopBorders(out); }
  void GetTopEdgesOrient(KXTList<short>& out) const { GetTopBordersOrient(out); }
  void GetSurfSupport(R<KXGeomSurf>& surface, short& orientation) const;
  void SetSurfSupport(R<KXGeomSurf> const& surface, short orientation);
  void InvertSurfSupport() { InvertGeomSupport(); }
  int IsSurfSupp(R<KXGeomSurf> const& surface) const;
  /// Reverses the borders (InvertBorders) and the support's orientation.
  void InvertWire();

  /// The entry vertex of edge index (an index at or past the end reads 0).
  R<KXTop1Vertex> GetTopVertex(int index) const;
  /// The n + 1 vertices of the n edges in the wire's order.
  void GetTopVertices(KXTList<R<KXTop1Item>>& out) const;
  void GetPoints2DInfo(KXTList<KXDPoint2>& out) const;
  void GetPositionStart(KXDPoint2& point) const;
  /// The 2D curve of edge index on the support with the parameters at which
  /// the wire enters and leaves it; a null curve when there is none.
  void GetGeomCurve(int index, R<KXGeomCurve2D>& curve, double& tIn, double& tOut, short& orientation) const;
  void GetGeomCurves2DInfo(KXTList<R<KXGeomItem>>& curves, KXTList<double>& parameters,
                           KXTList<short>& orientations) const;
  /// 0 with the directions of travel arriving at and leaving the vertex, 1
  /// when no edge of the wire starts there or the wire has no support.
  int GetVertexDirection(R<KXTop1Vertex> const& vertex, KXDVector2& incoming, KXDVector2& outgoing) const;
  /// The last vertex equals the first within 0.1 (IsEqual: closer than 0.01).
  int IsClosed() const;
  /// 1 counter-clockwise on the support read in its sense, -1 otherwise, 0
  /// on error.
  int ComputeSurfOrient() const;
  void Get3DBox(KXDBox& box) const;
  [[nodiscard]] int IsValid(short append) const;
  [[nodiscard]] int IsValid2D(short append) const { return IsValid(append) ? 1 : 0; }
  void GetDescription(KXString& out) const;
};
