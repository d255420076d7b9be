#include "KX3DPointTable.h"

#include <cmath>
#include <cstring>

KX_DEFINE_TYPE(KX3DPointTable, KXObject)

KXUInteger KX3DPointTable::Voxel::GetHash() const {
  double const values[3] = {x + 0.0, y + 0.0, z + 0.0};
  unsigned char bytes[sizeof values];
  std::memcpy(bytes, values, sizeof values);
  KXUInteger h = 0;
  for (unsigned char b : bytes) h = h * 23u + b;
  return h;
}

KX3DPointTable::KX3DPointTable(double precision) : precision(precision), inverse(1 / precision) {}

KX3DPointTable::~KX3DPointTable() = default;

int KX3DPointTable::GetPoint(KXDPoint3 const& p) {
  Voxel const base{std::floor(p.x * inverse), std::floor(p.y * inverse), std::floor(p.z * inverse)};
  Voxel block[8];
  int result = -1;
  for (int k = 0; k < 8; ++k) {
    block[k] = Voxel{base.x + (k & 1), base.y + (k >> 1 & 1), base.z + (k >> 2 & 1)};
    if (result >= 0) continue;
    int found = 0;
    KXInteger const* index = voxels.Get(block[k], found);
    if (found) result = static_cast<int>(*index);
  }
  if (result < 0) {
    result = static_cast<int>(points.GetCount());
    points.Add(p);
  }
  for (Voxel const& voxel : block) voxels.Set(voxel, result);
  return result;
}
