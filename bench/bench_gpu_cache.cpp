// The resource cache against plain OpenGL, in the same run on Mesa's
// llvmpipe (surfaceless EGL, off-screen): making a 512 x 512 mip-mapped
// texture through the cache (image read, upload with mip-maps, stage
// filters) against glTexImage2D with gluBuild2DMipmaps of the same pixels;
// making the vertex buffer of a 20,000-triangle geometry through the cache
// (the stored geometry expanded, records and indices packed, two buffer
// objects) against two raw buffer objects filled from the same records and
// indices already in memory. Each iteration ends with glFinish and the
// resource released, so both ends do the whole work.

#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <vector>

#include "KX3DGeometry.h"
#include "KX3DGeometryVisu.h"
#include "KX3DTexture.h"
#include "KXCachedRessourceManagerOGL.h"
#include "KXContextAGL.h"
#include "KXOGLProcs.h"
#include "KXUIImage.h"

namespace {

constexpr int kSide = 512;
constexpr int kGrid = 100;  // 2 x 100 x 100 triangles

typedef KXCachedRessourceManagerOGL<KXVertexBufferGPUOGL> Cache;

// One off-screen context for the whole run, current on the benchmark thread.
KXContextAGL& Context() {
  static KXUIImageData* frame = [] {
    auto* f = new KXUIImageData;
    (void)f->Create(16, 16);
    return f;
  }();
  static KXContextAGL* context = [] {
    auto* c = new KXContextAGL(0);
    (void)c->Init(R<KXUIImageData>(frame));
    return c;
  }();
  return *context;
}

KXUIImageData const& Pixels() {
  static KXUIImageData* pixels = [] {
    auto* p = new KXUIImageData;
    (void)p->Create(kSide, kSide);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) p->At(x, y) = KXUIColor(0xFF000000u | uint32_t(x * 509 + y * 131));
    return p;
  }();
  return *pixels;
}

void CacheTexture(benchmark::State& state) {
  (void)Context();
  KXUIImage image;
  (void)image.SetImageData(Pixels());
  Cache cache;
  for (auto _ : state) {
    KX3DTexture texture(image);
    KXTexture2DOGL const* out = nullptr;
    if (cache.GetOrCreateTexture(&texture, KXTextureStage::Diffuse, 0, out)) state.SkipWithError("texture");
    glFinish();
    (void)cache.CleanAll();
  }
}
BENCHMARK(CacheTexture)->Unit(benchmark::kMillisecond);

void RawTexture(benchmark::State& state) {
  (void)Context();
  KXUIImageData const& pixels = Pixels();
  for (auto _ : state) {
    GLuint name = 0;
    glGenTextures(1, &name);
    KXOGL().glActiveTextureARB(GL_TEXTURE0_ARB);
    glBindTexture(GL_TEXTURE_2D, name);
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, kSide, kSide, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.GetPixels());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    glFinish();
    glDeleteTextures(1, &name);
  }
}
BENCHMARK(RawTexture)->Unit(benchmark::kMillisecond);

// The part of CacheTexture that RawTexture skips: reading the texture's
// pixels out of its image.
void TextureImageRead(benchmark::State& state) {
  KXUIImage image;
  (void)image.SetImageData(Pixels());
  for (auto _ : state) {
    KX3DTexture texture(image);
    KXUIImageData pixels;
    if (texture.GetImageData(pixels)) state.SkipWithError("read");
    benchmark::DoNotOptimize(pixels.GetPixels());
  }
}
BENCHMARK(TextureImageRead)->Unit(benchmark::kMillisecond);

// A wavy grid of kGrid x kGrid quads, each two triangles.
KX3DGeometryVisu const& Grid() {
  static KX3DGeometryVisu* grid = [] {
    auto* g = new KX3DGeometryVisu;
    for (int j = 0; j <= kGrid; ++j)
      for (int i = 0; i <= kGrid; ++i) {
        KX3DGeometryVisu::Vertex v;
        v.position = KXPoint3(KXFloat(i), KXFloat(j), KXFloat((i * j) % 7));
        v.normal.z = 1;
        g->vertices.Add(v);
        g->uv1.Add(KXPoint2(0, 0));
        g->uv2.Add(KXPoint2(0, 0));
      }
    for (int j = 0; j < kGrid; ++j)
      for (int i = 0; i < kGrid; ++i) {
        int const a = j * (kGrid + 1) + i, b = a + 1, c = a + kGrid + 1, d = c + 1;
        for (int k : {a, b, d, a, d, c}) g->indices.Add(k);
      }
    g->triangleCount = 2 * kGrid * kGrid;
    return g;
  }();
  return *grid;
}

void CacheVertexBuffer(benchmark::State& state) {
  (void)Context();
  KX3DGeometry geometry;
  if (geometry.Set(Grid())) state.SkipWithError("geometry");
  Cache cache;
  KXGeometryKey const key(&geometry, nullptr);
  for (auto _ : state) {
    cache._frame++;
    KXVertexBufferGPUOGL const* out = nullptr;
    if (cache.GetOrCreateVertexBuffer(key, out) || !out) state.SkipWithError("buffer");
    glFinish();
    cache._frame++;
    (void)cache.Draw3DEnd();  // not requested in this frame: released
  }
  (void)cache.CleanAll();
}
BENCHMARK(CacheVertexBuffer)->Unit(benchmark::kMicrosecond);

void RawVertexBuffer(benchmark::State& state) {
  (void)Context();
  KXVertexData data;
  KX3DGeometry geometry;
  if (data.Build(Grid(), KXGeometryKey(&geometry, nullptr))) state.SkipWithError("data");
  KXOGLProcs const& gl = KXOGL();
  for (auto _ : state) {
    GLuint buffers[2] = {0, 0};
    gl.glGenBuffersARB(2, buffers);
    gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffers[0]);
    gl.glBufferDataARB(GL_ARRAY_BUFFER_ARB, GLsizeiptrARB(data.records.size()), data.records.data(),
                       GL_STATIC_DRAW_ARB);
    gl.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, buffers[1]);
    gl.glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, GLsizeiptrARB(data.indices.size()), data.indices.data(),
                       GL_STATIC_DRAW_ARB);
    gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    gl.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    glFinish();
    gl.glDeleteBuffersARB(2, buffers);
  }
}
BENCHMARK(RawVertexBuffer)->Unit(benchmark::kMicrosecond);

}  // namespace
