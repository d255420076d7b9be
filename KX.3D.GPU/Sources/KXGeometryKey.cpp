#include "KXGeometryKey.h"

#include <cstdint>
#include <cstring>

#include "KX3DGeometry.h"
#include "KX3DMaterial.h"

namespace {

// hash = hash x 31 + each little-endian byte of the 32-bit value, read as a
// signed 8-bit value. Written field by field so that neither padding nor the
// machine's byte order enters the hash.
KXUInteger HashWord(KXUInteger hash, uint32_t word) {
  for (int i = 0; i < 4; ++i) {
    hash = hash * 31u + static_cast<KXUInteger>(static_cast<int32_t>(static_cast<int8_t>(word >> (8 * i))));
  }
  return hash;
}

KXUInteger HashFloat(KXUInteger hash, float value) {
  // The operators compare floats with ==, which holds 0 and -0 equal: both
  // hash as 0 so that equal keys always hash alike.
  if (value == 0) value = 0;
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return HashWord(hash, bits);
}

}  // namespace

KXGeometryKey::KXGeometryKey(R<KX3DGeometry> const& geometry, R<KX3DMaterial> const& material)
    : _geometry(geometry) {
  KX3DMaterial const* m = material.Get();
  if (m && (m->texture != nullptr || m->normalMap != nullptr)) {
    _entries[0].op = m->textureOperator;
    _entries[0].coordinateSet = 0;
    _count = 1;
  }
  if (m && m->lightMap != nullptr) {
    _entries[_count].op = m->lightMapOperator;
    _entries[_count].coordinateSet = 1;
    ++_count;
  }

  // The start is the address of the geometry's shared reference block / 8 x
  // 23, cut to 32 bits; a geometry that reads null starts at 0, since such
  // keys are all equal.
  KXUInteger hash = 0;
  if (_geometry.Get()) {
    hash = static_cast<KXUInteger>(reinterpret_cast<uintptr_t>(_geometry._ref) >> 3) * 23u;
  }
  for (int i = 0; i < _count; ++i) {
    KX3DTextureOperator const& op = _entries[i].op;
    hash = HashFloat(hash, op.scaleX);
    hash = HashFloat(hash, op.scaleY);
    hash = HashFloat(hash, op.offsetX);
    hash = HashFloat(hash, op.offsetY);
    hash = HashFloat(hash, op.angle);
    hash = HashWord(hash, static_cast<uint32_t>(op.mode));
    hash = HashWord(hash, static_cast<uint32_t>(_entries[i].coordinateSet));
  }
  _hash = hash;
}

bool KXGeometryKey::operator==(KXGeometryKey const& other) const {
  if (_geometry.Get() != other._geometry.Get()) return false;
  if (_count != other._count) return false;
  for (int i = 0; i < _count; ++i) {
    if (_entries[i].coordinateSet != other._entries[i].coordinateSet) return false;
    if (_entries[i].op != other._entries[i].op) return false;
  }
  return true;
}
