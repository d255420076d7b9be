#pragma once
// KX2DPointTable: an index of plan points that merges points lying within
// about one tolerance of each other. Each point owns the four voxels of the
// grid (cell size = tolerance) around its cell; a later point that finds one
// of its own four voxels taken shares that point's index.

#include "KXDPoint2.h"
#include "KXObject.h"
#include "KXTDictionary.h"
#include "KXTList.h"
#include "KXType.h"

/// A voxel of the table's grid, (cell x, cell y) as two doubles; hashed over
/// its 16 bytes with h = h·23 + byte.
struct KX2DPointTableVoxel {
  KXDouble x = 0;
  KXDouble y = 0;
  KXUInteger GetHash() const;
  bool operator==(KX2DPointTableVoxel const& o) const { return x == o.x && y == o.y; }
};

class KX2DPointTable : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// An empty table merging points within about the tolerance (> 0).
  explicit KX2DPointTable(KXDouble tolerance);

  /// The index of the point in the table, adding it when no stored point
  /// shares a voxel with it.
  KXInteger GetPoint(KXDPoint2 const& point);
  /// A copy of the points, in insertion order.
  KXTList<KXDPoint2> GetPoints() const { return _points; }
  /// Empties the points and the voxels (the storage is kept).
  void RemoveAll();
  KXDouble GetTolerance() const { return _tolerance; }

 private:
  KXDouble _tolerance;
  KXDouble _inverseTolerance;
  KXTList<KXDPoint2> _points;
  KXTDictionary<KX2DPointTableVoxel, KXInteger> _voxels;
};
