#pragma once
// KX3DPointTable: welds 3D points. Each distinct point gets an index; a
// point whose voxel (edge precision) lies within one voxel on every axis of
// a voxel already claimed shares that voxel's index. Every lookup claims the
// eight voxels of the block starting at the point's voxel, so welding areas
// of later points overlap and extend earlier ones. The table only grows.

#include "KXDPoint3.h"
#include "KXObject.h"
#include "KXType.h"
#include "KXTDictionary.h"
#include "KXTList.h"

class KX3DPointTable : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// A voxel key: the integer voxel coordinates held as doubles.
  struct Voxel {
    double x = 0, y = 0, z = 0;
    bool operator==(Voxel const& o) const { return x == o.x && y == o.y && z == o.z; }
    /// h = h * 23 + byte over the 24 bytes in memory order, each coordinate
    /// with 0.0 added so that -0.0 hashes as +0.0 (equality compares values).
    KXUInteger GetHash() const;
  };

  explicit KX3DPointTable(double precision);
  ~KX3DPointTable() override;

  /// The index of p's weld point, p appended when it is new.
  int GetPoint(KXDPoint3 const& p);
  /// Point number i as first stored; i is an index GetPoint(p) returned.
  KXDPoint3 const& GetPoint(int i) const { return points[i]; }

  double precision;
  double inverse;
  KXTList<KXDPoint3> points;
  KXTDictionary<Voxel, KXInteger> voxels;
};
