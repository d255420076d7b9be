#include "KXGPUStat.h"

KXGPUStat& KXGPUStat::Instance() {
  static KXGPUStat stat;
  return stat;
}

void KXGPUStat::_AddTexture(uint64_t bytes) {
  _textures.fetch_add(1, std::memory_order_relaxed);
  _textureBytes.fetch_add(bytes, std::memory_order_relaxed);
}

void KXGPUStat::_RemoveTexture(uint64_t bytes) {
  _textures.fetch_sub(1, std::memory_order_relaxed);
  _textureBytes.fetch_sub(bytes, std::memory_order_relaxed);
}

void KXGPUStat::_AddGeometry(uint64_t bytes) {
  _geometries.fetch_add(1, std::memory_order_relaxed);
  _geometryBytes.fetch_add(bytes, std::memory_order_relaxed);
}

void KXGPUStat::_RemoveGeometry(uint64_t bytes) {
  _geometries.fetch_sub(1, std::memory_order_relaxed);
  _geometryBytes.fetch_sub(bytes, std::memory_order_relaxed);
}
