#include "KX3DVertexTable.h"

#include <cmath>
#include <cstring>

bool KX3DVertexTable::Voxel::operator==(Voxel const& o) const {
  for (int i = 0; i < 6; ++i)
    if (c[i] != o.c[i]) return false;
  return true;
}

KXUInteger KX3DVertexTable::Voxel::GetHash() const {
  KXUInteger h = 17;
  for (float v : c) {
    // -0 and +0 are one cell.
    float const f = v == 0 ? 0.0f : v;
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    h = h * 31u + bits;
  }
  return h;
}

KX3DVertexTable::KX3DVertexTable(float positionCell, float normalCell)
    : _positionCell(positionCell), _normalCell(normalCell) {}

KX3DVertexTable::~KX3DVertexTable() = default;

int KX3DVertexTable::GetPoint(KXPoint3 const& point, KXVector3 const& normal) {
  float const base[6] = {std::floor(point.x / _positionCell), std::floor(point.y / _positionCell),
                         std::floor(point.z / _positionCell), std::floor(normal.x / _normalCell),
                         std::floor(normal.y / _normalCell),  std::floor(normal.z / _normalCell)};
  Voxel candidates[64];
  for (int k = 0; k < 64; ++k)
    for (int c = 0; c < 6; ++c) candidates[k].c[c] = base[c] + ((k >> c) & 1 ? 1.0f : 0.0f);
  KXInteger index = -1;
  for (Voxel const& v : candidates) {
    int found = 0;
    KXInteger const* at = _cells.Get(v, found);
    if (found) {
      index = *at;
      break;
    }
  }
  if (index < 0) {
    index = _points.GetCount();
    _points.Add(point);
    _normals.Add(normal);
  }
  for (Voxel const& v : candidates) _cells.Set(v, index);
  return int(index);
}
