#include "KX2DPointTable.h"

#include <cmath>
#include <cstring>

KX_DEFINE_TYPE(KX2DPointTable, KXObject)

KXUInteger KX2DPointTableVoxel::GetHash() const {
  unsigned char bytes[16];
  std::memcpy(bytes, &x, 8);
  std::memcpy(bytes + 8, &y, 8);
  KXUInteger h = 0;
  for (unsigned char b : bytes) h = h * 23u + b;
  return h;
}

KX2DPointTable::KX2DPointTable(KXDouble tolerance) : _tolerance(tolerance), _inverseTolerance(1 / tolerance) {}

KXInteger KX2DPointTable::GetPoint(KXDPoint2 const& point) {
  // Adding 0 turns a cell of −0 into +0: the two compare equal, so they must
  // hash alike.
  KXDouble const i = std::floor(point.x * _inverseTolerance) + 0.0;
  KXDouble const j = std::floor(point.y * _inverseTolerance) + 0.0;
  KX2DPointTableVoxel const voxels[4] = {{i, j}, {i, j + 1}, {i + 1, j}, {i + 1, j + 1}};
  KXInteger index = -1;
  for (KX2DPointTableVoxel const& voxel : voxels) {
    int found;
    KXInteger const* value = _voxels.Get(voxel, found);
    if (found && *value >= 0) {
      index = *value;
      break;
    }
  }
  if (index < 0) {
    index = _points.count;
    _points.Add(point);
  }
  for (KX2DPointTableVoxel const& voxel : voxels) _voxels.Set(voxel, index);
  return index;
}

void KX2DPointTable::RemoveAll() {
  _points.RemoveAll();
  _voxels.RemoveAll();
}
