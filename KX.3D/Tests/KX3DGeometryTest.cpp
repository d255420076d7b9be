// The compact geometry record: hand-computed golden bytes (header, quantised
// positions, normal bytes, widths of indices and lengths, the older negative
// header), the triangle order of fans and strips, what Get expands per mode,
// records from outside refused without crashing or allocating ahead of their
// bytes, and the mesh operations (AddGeometryModel, ExtractFace,
// IsExtrusionLike, vertex hashes).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "KX3DGeometry.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"
#include "KXTestErrors.h"

namespace {

typedef std::vector<unsigned char> Bytes;

Bytes RecordOf(KX3DGeometry& g) {
  unsigned char const* p = g.buffer.GetBuffer();
  return Bytes(p, p + g.buffer.GetSize64());
}

/// Little-endian bytes of a 32-bit value.
Bytes U32(KXUInteger v) {
  return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16),
          static_cast<unsigned char>(v >> 24)};
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (Bytes const& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

/// Unstreams the bytes into the geometry.
int Unstream(KX3DGeometry& g, Bytes const& bytes) {
  KXStreamBufferConst in(bytes.data(), static_cast<unsigned>(bytes.size()));
  return g.Unstream(in);
}

KXSphere const kUnit(1, KXPoint3(0, 0, 0));

/// Reads the record into the geometry, in the unit sphere, and expands it whole.
bool ReadAndExpand(KX3DGeometry& g, Bytes const& record, KX3DGeometryVisu& mesh) {
  if (Unstream(g, record)) return false;
  g.sphere = kUnit;
  return g.Get(mesh, KX3DGeometry::All) == 0;
}

void AddVertex(KX3DGeometryModel& m, double x, double y, double z, double nx = 0, double ny = 0, double nz = 1) {
  KX3DGeometryModel::Vertex* v = m.vertices.Add();
  v->position = KXDPoint3(x, y, z);
  v->normal = KXDVector3(nx, ny, nz);
}

/// The triangles of a mesh in iteration order.
std::vector<std::vector<int>> Triangles(KX3DGeometryVisu const& mesh) {
  std::vector<std::vector<int>> out;
  KX3DGeometryVisu::Iterator it = mesh.GetIterator();
  int a, b, c;
  while (mesh.GetNextTriangle(it, a, b, c)) out.push_back({a, b, c});
  return out;
}

TEST(KX3DGeometryTest, TheEmptyMeshIsTwentyBytesWithBothSetsPresent) {
  KX3DGeometry g;
  EXPECT_EQ(g.IsEmpty(), 0);  // never written
  KX3DGeometryVisu mesh;
  EXPECT_EQ(g.Get(mesh, KX3DGeometry::All), 1);

  ASSERT_EQ(g.Set(KX3DGeometryModel()), 0);
  EXPECT_EQ(RecordOf(g), Cat({U32(0xC0000000u), U32(0), U32(0), U32(0), U32(0)}));
  EXPECT_EQ(g.IsEmpty(), 1);
  EXPECT_EQ(g.sphere.radius, -1);
  mesh.vertices.Add();
  ASSERT_EQ(g.Get(mesh, KX3DGeometry::All), 0);
  EXPECT_EQ(mesh.vertices.count, 0);
  EXPECT_EQ(Triangles(mesh).size(), 0u);
}

TEST(KX3DGeometryTest, PositionsAndNormalsQuantiseToTheirGoldenBytes) {
  // Each vertex: its three 16-bit values and its latitude and azimuth bytes,
  // in the unit sphere at the origin.
  struct Case {
    double x, y, z, nx, ny, nz;
    Bytes bytes;
  } const cases[] = {
      {0, 0, 0, 0, 1, 0, {0, 0, 0, 0, 0, 0, 0, 63}},
      {0, 0, 0, 0, 0, 1, {0, 0, 0, 0, 0, 0, 126, 63}},  // asin(1) x 127 / float(pi/2) falls short of 127
      {0, 0, 0, 0, -1, 0, {0, 0, 0, 0, 0, 0, 0, 0xC1}},
      {0, 0, 0, 1, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
      {0, 0, 0, -1, 0, 0, {0, 0, 0, 0, 0, 0, 0, 127}},
      {1, 0, 0, 0, 0, -1, {0xFF, 0x7F, 0, 0, 0, 0, 0x82, 63}},  // the rim gives 32767
      {0, -1, 0.5, 0, 0, 1.0000000000000002, {0, 0, 0x01, 0x80, 0xFF, 0x3F, 126, 63}},  // nz just past 1
      {2, -3, 0, 0, 0, 1, {0xFF, 0x7F, 0x01, 0x80, 0, 0, 126, 63}},  // outside the sphere: clamped, not wrapped
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z << " n " << c.nx << " " << c.ny << " " << c.nz);
    KX3DGeometryModel m;
    AddVertex(m, c.x, c.y, c.z, c.nx, c.ny, c.nz);
    KX3DGeometry g;
    ASSERT_EQ(g.Set(m, kUnit), 0);
    EXPECT_EQ(RecordOf(g), Cat({U32(1), c.bytes, U32(0), U32(0), U32(0), U32(0)}));
  }
}

TEST(KX3DGeometryTest, NormalsDecodeThroughTheTables) {
  struct Case {
    KXVector3 normal, decoded;
  } const cases[] = {
      {{0, 1, 0}, {0.0124f, 0.9999f, -0.0062f}},
      {{1, 0, 0}, {1, 0, -0.0062f}},
      {{0, 0, 1}, {0.0003f, 0.0246f, 0.9997f}},
  };
  for (Case const& c : cases) {
    KX3DGeometryModel m;
    AddVertex(m, 0, 0, 0, c.normal.x, c.normal.y, c.normal.z);
    KX3DGeometry g;
    ASSERT_EQ(g.Set(m, kUnit), 0);
    KX3DGeometryVisu mesh;
    ASSERT_EQ(g.Get(mesh, KX3DGeometry::Vertices), 0);
    ASSERT_EQ(mesh.vertices.count, 1);
    KXVector3 const& n = mesh.vertices[0].normal;
    EXPECT_NEAR(n.x, c.decoded.x, 1e-4);
    EXPECT_NEAR(n.y, c.decoded.y, 1e-4);
    EXPECT_NEAR(n.z, c.decoded.z, 1e-4);
  }
}

TEST(KX3DGeometryTest, ByteValuesOutsideTheTablesAndRadiiWithoutScaleStayDefined) {
  // Latitude and azimuth bytes of -128 read as -127 (the tables have no
  // entry -1).
  Bytes const record = Cat({U32(4), {0, 0, 0, 0, 0, 0, 0x80, 0x10}, {0, 0, 0, 0, 0, 0, 0x81, 0x10},
                            {0, 0, 0, 0, 0, 0, 0x00, 0x80}, {0, 0, 0, 0, 0, 0, 0x00, 0x81}, U32(0), U32(0), U32(0),
                            U32(0)});
  KX3DGeometry g;
  KX3DGeometryVisu mesh;
  ASSERT_TRUE(ReadAndExpand(g, record, mesh));
  ASSERT_EQ(mesh.vertices.count, 4);
  EXPECT_EQ(mesh.vertices[0].normal, mesh.vertices[1].normal);
  EXPECT_NEAR(mesh.vertices[0].normal.z, -1, 1e-6);
  EXPECT_EQ(mesh.vertices[2].normal, mesh.vertices[3].normal);
  EXPECT_NEAR(mesh.vertices[2].normal.x, -1, 1e-4);

  // A sphere of radius 0 or less puts every position at the centre.
  for (KXFloat radius : {0.0f, -1.0f}) {
    KX3DGeometryModel m;
    AddVertex(m, 5, -7, 9);
    ASSERT_EQ(g.Set(m, KXSphere(radius, KXPoint3(1, 2, 3))), 0);
    EXPECT_EQ(RecordOf(g), Cat({U32(1), {0, 0, 0, 0, 0, 0, 126, 63}, U32(0), U32(0), U32(0), U32(0)}));
  }
}

TEST(KX3DGeometryTest, SetTakesTheBoxSphereAndTextureSetsPresentForEveryVertex) {
  KX3DGeometryModel m;
  AddVertex(m, -1, 0, 0);
  AddVertex(m, 3, 2, 4);
  m.uv1.Add(KXDPoint2(0.5, 0.25));
  m.uv1.Add(KXDPoint2(1, 2));
  m.uv2.Add(KXDPoint2(9, 9));  // one entry short: the set is absent
  m.indices.Add(0);
  m.indices.Add(1);
  m.indices.Add(0);
  m.triangleCount = 1;
  KX3DGeometry g;
  ASSERT_EQ(g.Set(m), 0);
  EXPECT_FLOAT_EQ(g.sphere.radius, 3);
  EXPECT_EQ(g.sphere.centre, KXPoint3(1, 1, 2));
  Bytes const record = RecordOf(g);
  ASSERT_EQ(record.size(), 4u + 2 * 16 + 4 + 3 + 4 + 4 + 4);
  EXPECT_EQ(Bytes(record.begin(), record.begin() + 4), U32(0x80000002u));

  KX3DGeometryVisu mesh;
  ASSERT_EQ(g.Get(mesh, KX3DGeometry::All), 0);
  ASSERT_EQ(mesh.uv1.count, 2);
  EXPECT_EQ(mesh.uv1[0], KXPoint2(0.5f, 0.25f));
  EXPECT_EQ(mesh.uv2.count, 0);
  EXPECT_NEAR(mesh.vertices[0].position.x, -1, 1e-4);
  EXPECT_NEAR(mesh.vertices[1].position.z, 4, 1e-4);

  // The drawable form of the same numbers writes the same record.
  KX3DGeometryVisu same;
  for (KX3DGeometryModel::Vertex const& v : m.vertices) {
    KX3DGeometryVisu::Vertex* w = same.vertices.Add();
    w->position = KXPoint3(static_cast<KXFloat>(v.position.x), static_cast<KXFloat>(v.position.y),
                           static_cast<KXFloat>(v.position.z));
    w->normal = KXVector3(static_cast<KXFloat>(v.normal.x), static_cast<KXFloat>(v.normal.y),
                          static_cast<KXFloat>(v.normal.z));
  }
  for (KXDPoint2 const& uv : m.uv1) same.uv1.Add(KXPoint2(static_cast<KXFloat>(uv.x), static_cast<KXFloat>(uv.y)));
  same.indices.Add(0);
  same.indices.Add(1);
  same.indices.Add(0);
  same.triangleCount = 1;
  KX3DGeometry again;
  ASSERT_EQ(again.Set(same), 0);
  EXPECT_EQ(RecordOf(again), record);
}

TEST(KX3DGeometryTest, IndicesAndLengthsTakeTheNarrowestWidth) {
  // vertex count, index width; index count, length width.
  struct Case {
    int vertices;
    int indexBytes;
  } const widths[] = {{255, 1}, {256, 2}, {65535, 2}, {65536, 4}};
  for (Case const& c : widths) {
    SCOPED_TRACE(c.vertices);
    KX3DGeometryModel m;
    m.vertices.AddSet(c.vertices);
    KXInteger const last = c.vertices - 1;
    for (KXInteger i : {0, last - 1, last}) m.indices.Add(i);
    m.triangleCount = 1;
    KX3DGeometry g;
    ASSERT_EQ(g.Set(m), 0);
    size_t const indicesAt = 4 + static_cast<size_t>(c.vertices) * 8 + 4;
    Bytes const record = RecordOf(g);
    ASSERT_EQ(record.size(), indicesAt + 3 * c.indexBytes + 12);
    // The last index, little-endian at its width.
    for (int b = 0; b < c.indexBytes; ++b)
      EXPECT_EQ(record[indicesAt + 2 * c.indexBytes + b], static_cast<unsigned char>(last >> (8 * b)));
    KX3DGeometry back;
    ASSERT_EQ(Unstream(back, record), 0);
    KX3DGeometryVisu mesh;
    ASSERT_EQ(back.Get(mesh, KX3DGeometry::NoNormals), 0);
    ASSERT_EQ(mesh.indices.count, 3);
    EXPECT_EQ(mesh.indices[2], last);
  }

  for (int indexCount : {255, 256}) {
    SCOPED_TRACE(indexCount);
    KX3DGeometryModel m;
    m.vertices.AddSet(3);
    for (int i = 0; i < indexCount; ++i) m.indices.Add(i % 3);
    m.fanLengths.Add(indexCount);
    KX3DGeometry g;
    ASSERT_EQ(g.Set(m), 0);
    Bytes const record = RecordOf(g);
    size_t const fansAt = 4 + 3 * 8 + 4 + static_cast<size_t>(indexCount) + 4;
    EXPECT_EQ(Bytes(record.begin() + fansAt, record.begin() + fansAt + 4), U32(1));
    Bytes const length = indexCount == 255 ? Bytes{255} : Bytes{0, 1};
    EXPECT_EQ(Bytes(record.begin() + fansAt + 4, record.end()), Cat({length, U32(0)}));
    KX3DGeometry back;
    EXPECT_EQ(Unstream(back, record), 0);
  }
}

TEST(KX3DGeometryTest, TheNegativeHeaderReadsVerticesWithTheFirstSet) {
  Bytes const vertex = Cat({{0, 0, 0, 0, 0, 0, 0, 63}, U32(0x3F800000u), U32(0x40000000u)});  // uv (1, 2)
  Bytes const record = Cat({U32(4294967293u), vertex, vertex, vertex, U32(3), {0, 1, 2}, U32(1), U32(0), U32(0)});
  KX3DGeometry g;
  KX3DGeometryVisu mesh;
  ASSERT_TRUE(ReadAndExpand(g, record, mesh));
  EXPECT_EQ(mesh.vertices.count, 3);
  ASSERT_EQ(mesh.uv1.count, 3);
  EXPECT_EQ(mesh.uv1[2], KXPoint2(1, 2));
  EXPECT_EQ(mesh.uv2.count, 0);
  EXPECT_EQ(Triangles(mesh), (std::vector<std::vector<int>>{{0, 1, 2}}));

  // Unstream then Stream gives the bytes back unchanged, this form included.
  KXStreamBufferMemory out;
  ASSERT_EQ(g.Stream(out), 0);
  EXPECT_EQ(Bytes(out.GetBuffer(), out.GetBuffer() + out.GetSize64()), record);
}

TEST(KX3DGeometryTest, FansAndStripsGiveTheirTrianglesInOrder) {
  KX3DGeometryModel m;
  m.vertices.AddSet(6);
  for (KXInteger i : {5, 4, 3, 0, 1, 2, 3, 0, 1, 2, 3, 4}) m.indices.Add(i);
  m.triangleCount = 1;
  m.fanLengths.Add(4);
  m.stripLengths.Add(5);
  KX3DGeometry g;
  ASSERT_EQ(g.Set(m), 0);
  KX3DGeometryVisu mesh;
  ASSERT_EQ(g.Get(mesh, KX3DGeometry::All), 0);
  EXPECT_EQ(Triangles(mesh),
            (std::vector<std::vector<int>>{{5, 4, 3}, {0, 1, 2}, {0, 2, 3}, {0, 1, 2}, {1, 3, 2}, {2, 3, 4}}));

  KX3DGeometry::Stats stats;
  ASSERT_EQ(g.GetStats(stats), 0);
  EXPECT_EQ(stats.vertices, 6);
  EXPECT_EQ(stats.triangles, 1);
  EXPECT_EQ(stats.fans, 1);
  EXPECT_EQ(stats.fanTriangles, 2);
  EXPECT_EQ(stats.strips, 1);
  EXPECT_EQ(stats.stripTriangles, 3);

  // A drawable mesh whose primitives run past its indices ends the walk there.
  mesh.indices.count = 7;
  EXPECT_EQ(Triangles(mesh).size(), 3u);
}

TEST(KX3DGeometryTest, ModesExpandWhatTheySay) {
  KX3DGeometryModel m;
  AddVertex(m, 0, 0, 0, 0, 1, 0);
  AddVertex(m, 1, 0, 0);
  AddVertex(m, 0, 1, 0);
  m.uv1.AddSet(3);
  for (KXInteger i : {0, 1, 2}) m.indices.Add(i);
  m.triangleCount = 1;
  KX3DGeometry g;
  ASSERT_EQ(g.Set(m), 0);
  struct Case {
    KX3DGeometry::GetMode mode;
    bool normals, indices;
  } const cases[] = {{KX3DGeometry::All, true, true},
                     {KX3DGeometry::Vertices, true, false},
                     {KX3DGeometry::Positions, false, false},
                     {KX3DGeometry::NoNormals, false, true}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mode);
    KX3DGeometryVisu mesh;
    mesh.indices.Add(99);
    mesh.triangleCount = 9;
    ASSERT_EQ(g.Get(mesh, c.mode), 0);
    ASSERT_EQ(mesh.vertices.count, 3);
    EXPECT_EQ(mesh.uv1.count, 3);
    EXPECT_NEAR(mesh.vertices[2].position.y, 1, 1e-4);
    EXPECT_EQ(mesh.indices.count, c.indices ? 3 : 0);
    EXPECT_EQ(mesh.triangleCount, c.indices ? 1 : 0);
    if (c.normals) {
      EXPECT_NEAR(mesh.vertices[0].normal.y, 1, 1e-3);
    }
  }
}

// Records from outside: each refused one fails with its key and leaves the
// geometry without a record; the good record is accepted.
TEST(KX3DGeometryTest, RecordsFromOutsideAreCheckedAsTheyArrive) {
  Bytes const vertices = Cat({U32(3), Bytes(24, 0)});
  auto record = [&](Bytes indices, KXInteger triangles, Bytes fans, Bytes strips) {
    return Cat({vertices, indices, U32(static_cast<KXUInteger>(triangles)), fans, strips});
  };
  Bytes const good = record(Cat({U32(6), {0, 1, 2, 2, 1, 0}}), 1, Cat({U32(1), {3}}), U32(0));
  KX3DGeometry g;
  ASSERT_EQ(Unstream(g, good), 0);

  struct Case {
    char const* what;
    Bytes bytes;
    char const* key;
  } const cases[] = {
      {"index at the vertex count", record(Cat({U32(3), {0, 1, 3}}), 1, U32(0), U32(0)), "Unstream.InvalidIndex"},
      {"negative index count", record(U32(0xFFFFFFFFu), 0, U32(0), U32(0)), "Unstream.InvalidLength"},
      {"negative triangle count", record(U32(0), -1, U32(0), U32(0)), "Unstream.InvalidLength"},
      {"triangles past the indices", record(Cat({U32(3), {0, 1, 2}}), 2, U32(0), U32(0)), "Unstream.InvalidLength"},
      {"fan of two", record(Cat({U32(2), {0, 1}}), 0, Cat({U32(1), {2}}), U32(0)), "Unstream.InvalidLength"},
      {"strip past the indices", record(Cat({U32(6), {0, 1, 2, 2, 1, 0}}), 1, Cat({U32(1), {3}}), Cat({U32(1), {3}})),
       "Unstream.InvalidLength"},
      {"negative fan count", record(U32(0), 0, U32(0x80000000u), U32(0)), "Unstream.InvalidLength"},
      {"cut in the vertices", Bytes(good.begin(), good.begin() + 20), "Read.OutOfBound"},
      {"cut in the strips", Bytes(good.begin(), good.end() - 1), "Read.OutOfBound"},
      {"a billion vertices announced", Cat({U32(1000000000u), Bytes(64, 0)}), "Read.OutOfBound"},
      {"two billion indices announced", Cat({vertices, U32(0x7FFFFFFFu), {0, 1}}), "Read.OutOfBound"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    KX3DGeometry bad;
    EXPECT_FAILS_WITH(Unstream(bad, c.bytes), c.key);
    EXPECT_EQ(bad.buffer.GetSize64(), 0u);
    EXPECT_LT(bad.buffer.GetCapacity(), 1u << 20);  // nothing allocated ahead of the bytes
    KX3DGeometryVisu mesh;
    EXPECT_EQ(bad.Get(mesh, KX3DGeometry::All), 1);
  }
}

TEST(KX3DGeometryTest, RecordsWrittenBySetAreAccepted) {
  KX3DGeometryModel m;
  for (int i = 0; i < 300; ++i) AddVertex(m, i, i % 7, -i, 0, 0, 1);
  for (int i = 0; i < 300; ++i) m.uv2.Add(KXDPoint2(i, -i));
  for (KXInteger i : {0, 1, 2, 299, 298, 297, 3, 4, 5, 6, 7}) m.indices.Add(i);
  m.triangleCount = 2;
  m.stripLengths.Add(5);
  KX3DGeometry g;
  ASSERT_EQ(g.Set(m), 0);
  KXStreamBufferMemory bytes;
  ASSERT_EQ(g.Stream(bytes), 0);
  ASSERT_EQ(bytes.SetPos64(0), 0);
  KX3DGeometry back;
  ASSERT_EQ(back.Unstream(bytes), 0);
  EXPECT_EQ(RecordOf(back), RecordOf(g));
}

TEST(KX3DGeometryTest, AddGeometryModelShiftsIndicesOnly) {
  KX3DGeometryModel a;
  for (int i = 0; i < 4; ++i) AddVertex(a, i, 0, 0);
  for (KXInteger i : {0, 1, 2}) a.indices.Add(i);
  a.triangleCount = 1;
  a.uv1.AddSet(4);
  KX3DGeometryModel b;
  for (int i = 0; i < 3; ++i) AddVertex(b, 0, i, 0);
  for (KXInteger i : {0, 1, 2, 2, 1, 0}) b.indices.Add(i);
  b.triangleCount = 1;
  b.fanLengths.Add(3);
  b.stripLengths.Add(3);
  b.uv1.AddSet(3);

  EXPECT_EQ(a.AddGeometryModel(R<KX3DGeometryModel>(&b)), 1);
  EXPECT_EQ(a.vertices.count, 7);
  EXPECT_EQ(a.vertices[5].position, KXDPoint3(0, 1, 0));
  EXPECT_EQ(a.triangleCount, 2);
  std::vector<KXInteger> const indices(a.indices.begin(), a.indices.end());
  EXPECT_EQ(indices, (std::vector<KXInteger>{0, 1, 2, 4, 5, 6, 6, 5, 4}));
  EXPECT_EQ(a.fanLengths.count, 1);
  EXPECT_EQ(a.fanLengths[0], 3);
  EXPECT_EQ(a.stripLengths[0], 3);
  EXPECT_EQ(a.uv1.count, 4);  // no longer one per vertex: stored without
  EXPECT_EQ(a.AddGeometryModel(R<KX3DGeometryModel>()), 0);
  EXPECT_EQ(a.vertices.count, 7);
}

TEST(KX3DGeometryTest, ModelTransformMovesPointsAndTurnsNormals) {
  KX3DGeometryModel m;
  AddVertex(m, 1, 2, 3, 1, 0, 0);
  m.uv1.Add(KXDPoint2(5, 6));
  KXDTransform3 t;  // a quarter turn about z, then 10 along x
  t(0, 0) = 0;  // x -> y, y -> -x
  t(0, 1) = 1;
  t(1, 0) = -1;
  t(1, 1) = 0;
  t(3, 0) = 10;
  m.Transform(t);
  EXPECT_EQ(m.vertices[0].position, KXDPoint3(8, 1, 3));
  EXPECT_EQ(m.vertices[0].normal, KXDVector3(0, 1, 0));
  EXPECT_EQ(m.uv1[0], KXDPoint2(5, 6));
  m.Reset();
  EXPECT_EQ(m.vertices.count + m.uv1.count + m.indices.count + m.triangleCount, 0);
}

TEST(KX3DGeometryTest, VerticesEqualByValueHashAlike) {
  KX3DGeometryModel::Vertex a, b;
  a.position = KXDPoint3(-0.0, 1, 2);
  b.position = KXDPoint3(0.0, 1, 2);
  a.normal = KXDVector3(0, -0.0, 1);
  b.normal = KXDVector3(0, 0.0, 1);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.GetHash(), b.GetHash());
  b.position.x = 1e-300;
  EXPECT_NE(a.GetHash(), b.GetHash());

  KX3DGeometryVisu::Vertex c, d;
  c.normal = KXVector3(-0.0f, 0, 1);
  d.normal = KXVector3(0.0f, 0, 1);
  EXPECT_EQ(c, d);
  EXPECT_EQ(c.GetHash(), d.GetHash());
}

// Two squares in the plane z = 0, each of two triangles; the second square
// shares no vertex index with the first.
KX3DGeometryVisu TwoSquares() {
  KX3DGeometryVisu mesh;
  KXPoint3 const corners[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}};
  for (KXPoint3 const& p : corners) {
    KX3DGeometryVisu::Vertex* v = mesh.vertices.Add();
    v->position = p;
    v->normal = KXVector3(0, 0, 1);
  }
  for (int i : {4, 5, 6, 4, 6, 7, 0, 1, 2, 0, 2, 3}) mesh.indices.Add(i);
  mesh.triangleCount = 4;
  return mesh;
}

TEST(KX3DGeometryTest, ExtractFaceSplitsTheFaceUnderThePoint) {
  KX3DGeometryVisu const mesh = TwoSquares();
  KX3DGeometryVisu inside, outside;
  ASSERT_EQ(mesh.ExtractFace(KXPoint3(0.75f, 0.25f, 0.005f), inside, outside), 0);
  EXPECT_EQ(inside.triangleCount, 2);  // the seed triangle grew to its square
  ASSERT_EQ(inside.vertices.count, 4);
  EXPECT_EQ(inside.vertices[0].position, KXPoint3(0, 0, 0));  // in order of first use
  EXPECT_EQ(inside.vertices[3].position, KXPoint3(0, 1, 0));
  EXPECT_EQ(std::vector<int>(inside.indices.begin(), inside.indices.end()), (std::vector<int>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(outside.triangleCount, 2);
  EXPECT_EQ(outside.vertices[0].position, KXPoint3(2, 0, 0));
  EXPECT_EQ(inside.uv1.count + outside.uv1.count, 0);

  // Appended to, not cleared; a point 0.02 above the plane seeds nothing.
  ASSERT_EQ(mesh.ExtractFace(KXPoint3(0.75f, 0.25f, 0.02f), inside, outside), 0);
  EXPECT_EQ(inside.triangleCount, 2);
  EXPECT_EQ(outside.triangleCount, 6);
  EXPECT_EQ(outside.vertices.count, 4 + 8);
}

TEST(KX3DGeometryTest, ExtrusionLikeMeshesHaveCoplanarVertexNormals) {
  KX3DGeometry g;
  EXPECT_EQ(g.IsExtrusionLike(), 1);  // no record, no triangle
  ASSERT_EQ(g.Set(TwoSquares()), 0);
  EXPECT_EQ(g.IsExtrusionLike(), 1);

  KX3DGeometryVisu curved;
  KXVector3 const normals[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  KXPoint3 const points[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  for (int i = 0; i < 3; ++i) {
    KX3DGeometryVisu::Vertex* v = curved.vertices.Add();
    v->position = points[i];
    v->normal = normals[i];
    curved.indices.Add(i);
  }
  curved.triangleCount = 1;
  ASSERT_EQ(g.Set(curved), 0);
  EXPECT_EQ(g.extrusionLike, -1);  // every Set forgets the cached answer
  EXPECT_EQ(g.IsExtrusionLike(), 0);
  EXPECT_EQ(g.extrusionLike, 0);
}

}  // namespace
