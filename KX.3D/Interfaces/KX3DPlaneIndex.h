#pragma once
// KX3DPlaneIndex: a bitmap laid on a plane. A grid of cells over a
// parallelogram (origin, edges u and v) of the plane; a cell is set when some
// visible, mostly opaque surface of the scene crosses the plane inside it.
// It answers, without touching the scene again, whether a straight move along
// the plane runs into such a surface and where; the interactive walk-through
// builds one at the eye's height to stop the eye at walls.
//
// Grid coordinates (s, t, w): a point lies at origin + s u + t v + w n (n
// the unit normal); s and t run from 0 to 1 across the grid. Cell (x, y) is
// bit x + width y of the bitmap, least significant bit first; cells outside
// the grid are never set and read as empty.

#include "KX3DObject.h"
#include "KXObject.h"
#include "KXType.h"
#include "KXPlane.h"
#include "KXTransform3.h"

class KX3DPlaneIndex : public KXObject {
  KX_DECLARE_TYPE()

 public:
  KX3DPlaneIndex() = default;
  ~KX3DPlaneIndex() override;
  KX3DPlaneIndex(KX3DPlaneIndex const&) = delete;
  KX3DPlaneIndex& operator=(KX3DPlaneIndex const&) = delete;

  /// Builds an empty grid of width x height cells over the parallelogram; u
  /// and v are neither zero nor parallel. Always 0.
  int Create(int width, int height, KXPoint3 const& origin, KXVector3 const& u, KXVector3 const& v);
  /// Marks the cells crossed by the triangle's trace on the plane. 0.
  int Add(KXPoint3 const& a, KXPoint3 const& b, KXPoint3 const& c);
  /// Adds every triangle of the graph under the transform, leaving out
  /// hidden objects, objects of opacity below 0.7 and subgraphs whose
  /// computed sphere does not reach the plane. Groups are not filled. 0.
  int Add(R<KX3DObject> const& object, KXTransform3 const& transform);
  /// Tests the move from point by distance x direction: 1 free (distance
  /// unchanged), 0 blocked with distance set to the fraction of the move at
  /// which the first set cell begins.
  [[nodiscard]] int Intersect(KXPoint3 const& point, KXVector3 const& direction, KXFloat& distance) const;
  /// 1 when the disc of that radius around the point lies inside the grid.
  int IsValid(KXPoint3 const& point, KXFloat radius) const;
  /// Whether cell (x, y) is set; 0 outside the grid.
  int IsSet(int x, int y) const;

  KXPlane plane{1, 0, 0, 0};
  KXTransform3 toGrid;
  unsigned char* bits = nullptr;
  int width = 0;
  int height = 0;
  KXPoint3 origin;
  KXVector3 u;
  KXVector3 v;

 private:
  void _Set(int x, int y);
  int _Add(KX3DObject* object, KXTransform3 const& transform, int depth);
};
