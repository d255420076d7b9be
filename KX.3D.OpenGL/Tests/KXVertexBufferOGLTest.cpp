// Vertex buffers: the record layout per key, the index width by vertex
// count, the triangle count of fans and strips, and a quad drawn from buffer
// objects and from memory.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>

#include "KX3DGeometry.h"
#include "KX3DGeometryVisu.h"
#include "KX3DMaterial.h"
#include "KX3DTexture.h"
#include "KXContextAGL.h"
#include "KXGPUStat.h"
#include "KXTestErrors.h"
#include "KXVertexBufferOGL.h"

namespace {

void AddVertex(KX3DGeometryVisu& g, float x, float y) {
  KX3DGeometryVisu::Vertex v;
  v.position = KXPoint3(x, y, 0);
  v.normal.z = 1;
  g.vertices.Add(v);
  g.uv1.Add(KXPoint2(x, y));
  g.uv2.Add(KXPoint2(10 + x, 20 + y));
}

// A quad over the clip square (-1..1) as one fan of four vertices.
void Quad(KX3DGeometryVisu& g) {
  AddVertex(g, -1, -1), AddVertex(g, 1, -1), AddVertex(g, 1, 1), AddVertex(g, -1, 1);
  for (int i : {0, 1, 2, 3}) g.indices.Add(i);
  g.fanLengths.Add(4);
}

float FloatAt(KXVertexData const& d, unsigned vertex, unsigned offset) {
  float f;
  std::memcpy(&f, d.records.data() + size_t(vertex) * d.stride + offset, 4);
  return f;
}

}  // namespace

TEST(KXVertexBufferOGL, RecordsFollowTheKey) {
  KX3DGeometry geometry;
  KX3DGeometryVisu quad;
  Quad(quad);
  KX3DMaterial lightOnly, both;
  lightOnly.lightMap = new KX3DTexture(KXString());
  both.texture = new KX3DTexture(KXString());
  both.lightMap = new KX3DTexture(KXString());
  struct Case {
    KX3DMaterial* material;
    unsigned stride;
    int flags;
    int firstSet;  // the coordinate set at offset 24, -1 for none
  } const cases[] = {{nullptr, 24, 0, -1}, {&lightOnly, 32, 1, 1}, {&both, 40, 3, 0}};
  for (Case const& c : cases) {
    KXVertexData data;
    ASSERT_EQ(data.Build(quad, KXGeometryKey(&geometry, c.material)), 0);
    EXPECT_EQ(data.stride, c.stride);
    EXPECT_EQ(data.flags, c.flags);
    EXPECT_EQ(data.records.size(), 4u * c.stride);
    EXPECT_EQ(FloatAt(data, 2, 0), 1.0f);    // x of vertex 2
    EXPECT_EQ(FloatAt(data, 2, 20), 1.0f);   // normal z
    if (c.firstSet >= 0) {
      KXVector2 expected[4];
      KX3DTextureOperator op;  // the materials' operators are the defaults
      ASSERT_EQ(op.GetTextureCoord(quad, c.firstSet, expected), 0);
      EXPECT_EQ(FloatAt(data, 3, 24), expected[3].x) << "stride " << c.stride;
      EXPECT_EQ(FloatAt(data, 3, 28), expected[3].y);
    }
    EXPECT_EQ(data.triangles, 2u);
  }
}

TEST(KXVertexBufferOGL, IndexWidthAndTriangleCount) {
  for (int count : {65535, 65536}) {
    KX3DGeometryVisu g;
    for (int i = 0; i < count; ++i) AddVertex(g, float(i % 7), float(i % 5));
    for (int i : {0, 1, count - 1}) g.indices.Add(i);
    g.triangleCount = 1;
    KXVertexData data;
    ASSERT_EQ(data.Build(g, KXGeometryKey(nullptr, nullptr)), 0);
    EXPECT_EQ(data.indexSize, count < 65536 ? 2u : 4u) << count;
    ASSERT_EQ(data.indices.size(), 3 * data.indexSize);
    uint32_t last = 0;
    std::memcpy(&last, data.indices.data() + 2 * data.indexSize, data.indexSize);
    EXPECT_EQ(last, uint32_t(count - 1));
  }

  KX3DGeometryVisu g;
  for (int i = 0; i < 6; ++i) AddVertex(g, float(i), 0);
  for (int i : {0, 1, 2, 3, 4}) g.indices.Add(i);  // a fan of 5: 3 triangles
  g.fanLengths.Add(5);
  g.indices.Add(5);  // a strip of 1: none
  g.stripLengths.Add(1);
  KXVertexData data;
  ASSERT_EQ(data.Build(g, KXGeometryKey(nullptr, nullptr)), 0);
  EXPECT_EQ(data.triangles, 3u);

  // A triangle naming a vertex that does not exist is left out.
  KX3DGeometryVisu bad;
  Quad(bad);
  for (int i : {0, 1, 9}) bad.indices.Add(i);
  bad.triangleCount = 1;
  ASSERT_EQ(data.Build(bad, KXGeometryKey(nullptr, nullptr)), 0);
  EXPECT_EQ(data.triangles, 2u);
}

TEST(KXVertexBufferOGL, QuadsDrawFromBuffersAndMemory) {
  KXUIImageData image;
  ASSERT_EQ(image.Create(4, 4), 0);
  KXContextAGL context(0);
  ASSERT_EQ(context.Init(R<KXUIImageData>(&image)), 0) << KXTest::ErrorKeys();
  KX3DGeometryVisu quad;
  Quad(quad);
  KX3DGeometry geometry;
  KXGeometryKey key(&geometry, nullptr);

  KXVertexBufferGPUOGL gpu;
  EXPECT_FAILS_WITH(gpu.Draw(), "KXVertexBufferGPUOGL.Draw.NotCreated");
  ASSERT_EQ(gpu.Create(quad, key), 0) << KXTest::ErrorKeys();
  EXPECT_EQ(gpu.GetVertexStride(), 24u);
  EXPECT_EQ(gpu.GetIndexSize(), 2u);
  EXPECT_FAILS_WITH(gpu.Create(quad, key), "KXVertexBufferGPUOGL.Create.AlreadyCreated");
  KXVertexBufferMemoryOGL memory;
  EXPECT_FAILS_WITH(memory.Draw(), "KXVertexBufferMemoryOGL.Draw.NotCreated");
  ASSERT_EQ(memory.Create(quad, key), 0) << KXTest::ErrorKeys();

  uint64_t const drawn = KXGPUStat::Instance().GeometryDrawn();
  for (int kind = 0; kind < 2; ++kind) {
    glViewport(0, 0, 4, 4);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(1, 1, 0, 1);
    ASSERT_EQ(kind == 0 ? gpu.Draw() : memory.Draw(), 0);
    context.SwapBuffer();
    EXPECT_EQ(image.At(0, 0).value, 0xFFFFFF00u) << (kind == 0 ? "buffer objects" : "memory");
    EXPECT_EQ(image.At(3, 3).value, 0xFFFFFF00u);
  }
  EXPECT_EQ(KXGPUStat::Instance().GeometryDrawn(), drawn + 1) << "only the buffer objects count draws";

  KX3DGeometryVisu empty;
  KXVertexBufferMemoryOGL none;
  EXPECT_FAILS_WITH(none.Create(empty, key), "KXVertexBufferMemoryOGL.Create.InvalidData");
}
