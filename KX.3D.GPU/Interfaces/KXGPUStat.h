#pragma once
// KXGPUStat: the process-wide statistics of what the real-time painters keep
// on the graphics card (textures, geometry, render targets, shaders, with
// their byte totals) and of what a frame binds and draws. The GPU resources
// keep it up to date as they are created and released; the command framework
// reads it. Counters are atomic, so reading from another thread is safe.

#include <atomic>
#include <cstdint>

class KXGPUStat {
 public:
  /// The process's statistics, created zeroed on first use.
  static KXGPUStat& Instance();

  void _AddTexture(uint64_t bytes);
  void _RemoveTexture(uint64_t bytes);
  void _AddGeometry(uint64_t bytes);
  void _RemoveGeometry(uint64_t bytes);
  void _AddRenderTarget() { _renderTargets.fetch_add(1, std::memory_order_relaxed); }
  void _RemoveRenderTarget() { _renderTargets.fetch_sub(1, std::memory_order_relaxed); }
  void _AddShader() { _shaders.fetch_add(1, std::memory_order_relaxed); }
  void _RemoveShader() { _shaders.fetch_sub(1, std::memory_order_relaxed); }

  void _BindTexture() { _textureBinds.fetch_add(1, std::memory_order_relaxed); }
  void _BindRenderTarget() { _renderTargetBinds.fetch_add(1, std::memory_order_relaxed); }
  void _DrawGeometry() { _geometryDraws.fetch_add(1, std::memory_order_relaxed); }

  /// Textures and render buffers on the card, and their bytes.
  int64_t TextureCount() const { return _textures.load(std::memory_order_relaxed); }
  uint64_t TextureTotalSize() const { return _textureBytes.load(std::memory_order_relaxed); }
  /// Vertex buffers on the card, and their bytes.
  int64_t GeometryCount() const { return _geometries.load(std::memory_order_relaxed); }
  uint64_t GeometryTotalSize() const { return _geometryBytes.load(std::memory_order_relaxed); }
  int64_t RenderTargetCount() const { return _renderTargets.load(std::memory_order_relaxed); }
  int64_t ShaderCount() const { return _shaders.load(std::memory_order_relaxed); }
  /// Binds and draws counted since the process started.
  uint64_t TextureBinded() const { return _textureBinds.load(std::memory_order_relaxed); }
  uint64_t RenderTargetBinded() const { return _renderTargetBinds.load(std::memory_order_relaxed); }
  uint64_t GeometryDrawn() const { return _geometryDraws.load(std::memory_order_relaxed); }

 private:
  KXGPUStat() = default;

  std::atomic<int64_t> _textures{0};
  std::atomic<uint64_t> _textureBytes{0};
  std::atomic<int64_t> _geometries{0};
  std::atomic<uint64_t> _geometryBytes{0};
  std::atomic<int64_t> _renderTargets{0};
  std::atomic<int64_t> _shaders{0};
  std::atomic<uint64_t> _textureBinds{0};
  std::atomic<uint64_t> _renderTargetBinds{0};
  std::atomic<uint64_t> _geometryDraws{0};
};
