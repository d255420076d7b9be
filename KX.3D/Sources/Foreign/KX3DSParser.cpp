#include "KX3DSParser.h"

#include <cmath>
#include <cstring>

#include "KX3DGeometryVisu.h"
#include "KX3DMaterial.h"
#include "KXError.h"
#include "KXStreamCursor.h"

KX_DEFINE_TYPE(KX3DSParser, KXObject)

namespace {

char const kSource[] = "KX.3D/Sources/Foreign/KX3DSParser";

// Chunk identifiers.
enum Chunk : uint16_t {
  kMain = 0x4D4D,
  kEditor = 0x3D3D,
  kNamedObject = 0x4000,
  kTriangleMesh = 0x4100,
  kVertexList = 0x4110,
  kFaceList = 0x4120,
  kSmoothingGroups = 0x4150,
  kMeshMatrix = 0x4160,
  kKeyframer = 0xB000,
  kObjectNode = 0xB002,
  kNodeHeader = 0xB010,
  kPivot = 0xB013,
  kPositionTrack = 0xB020,
  kRotationTrack = 0xB021,
  kScaleTrack = 0xB022,
};

constexpr uint64_t kHeader = 6;
/// The millimetres of an inch: the keyframer's hierarchy is in inches.
constexpr KXFloat kInch = 25.4f;
/// Kept bytes of a name.
constexpr int kLongestName = 4095;

uint16_t U16(unsigned char const* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(unsigned char const* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
KXFloat F32(unsigned char const* p) {
  uint32_t const bits = U32(p);
  KXFloat value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

int Fail(int line, char const* key) {
  KXError::SetNonSystemError(kSource, line, key);
  return 1;
}

/// Reads size bytes at the position into the buffer.
int ReadAt(KXStreamCursor& stream, uint64_t at, KXTList<unsigned char>& buffer, uint64_t size) {
  buffer.RemoveAll();
  if (!size) return 0;
  buffer.AddSet(static_cast<KXInteger>(size));
  if (stream.SetPos64(at)) return 1;
  return stream.Read(buffer.items, static_cast<unsigned>(size));
}

/// Calls read(id, data start, end) for each sub-chunk between at and end;
/// a tail too short for a header is ignored.
template <class F>
int Walk(KX3DSParser& parser, KXStreamCursor& stream, uint64_t at, uint64_t end, F read) {
  while (at + kHeader <= end) {
    if (stream.SetPos64(at)) return 1;
    uint16_t id;
    uint64_t chunkEnd;
    if (parser.ReadChunkHeader(stream, end, id, chunkEnd)) return 1;
    if (read(id, at + kHeader, chunkEnd)) return 1;
    at = chunkEnd;
  }
  return 0;
}

/// The first key of a track: its count-bearing header, then 6 bytes per key
/// before the values. 0 with found set when there is a key.
int FirstKey(KXStreamCursor& stream, uint64_t at, uint64_t end, int values, KXFloat* out, bool& found) {
  found = false;
  uint64_t const size = 10 + 4 + 6 + 4 * static_cast<uint64_t>(values);
  if (at + 14 > end) return Fail(__LINE__, "Parse.BadChunkLength");
  KXTList<unsigned char> data;
  if (ReadAt(stream, at, data, at + size <= end ? size : 14)) return 1;
  if (!(U32(data.items + 10) & 0xFFFF)) return 0;
  if (at + size > end) return Fail(__LINE__, "Parse.BadChunkLength");
  for (int i = 0; i < values; ++i) out[i] = F32(data.items + 20 + 4 * i);
  found = true;
  return 0;
}

}  // namespace

KX3DSParser::~KX3DSParser() {
  for (KXInteger i = _made.GetCount() - 1; i >= 0; --i) delete _made[i].Get();
}

void KX3DSParser::TakeObjects(KXTList<R<KXObject>>& objects) {
  for (R<KXObject> const& object : _made) objects.Add(object);
  _made.RemoveAll();
}

int KX3DSParser::ReadChunkHeader(KXStreamCursor& stream, uint64_t limit, uint16_t& id, uint64_t& end) {
  uint64_t at;
  if (stream.GetPos64(at)) return 1;
  unsigned char header[kHeader];
  if (stream.Read(header, kHeader)) return 1;
  id = U16(header);
  uint64_t const length = U32(header + 2);
  if (length < kHeader || length > limit - at) {
    KXError::SetNonSystemError(kSource, __LINE__, "Parse.BadChunkLength") << static_cast<KXInteger>(id)
                                                                           << static_cast<KXInteger>(at);
    return 1;
  }
  end = at + length;
  return 0;
}

int KX3DSParser::ReadString(KXStreamCursor& stream, uint64_t limit, KXString& text) {
  char kept[kLongestName + 1];
  int n = 0;
  uint64_t at;
  if (stream.GetPos64(at)) return 1;
  for (;; ++at) {
    if (at >= limit) return Fail(__LINE__, "Parse.BadString");
    unsigned char c;
    if (stream.Read(&c, 1)) return 1;
    if (!c) break;
    if (n < kLongestName) kept[n++] = static_cast<char>(c);
  }
  kept[n] = 0;
  text = KXString::ConvertCP(kept, KXCP_CP1252);
  return 0;
}

int KX3DSParser::Parse(KXStreamCursor& stream, R<KX3DScene>& scene) {
  uint64_t at;
  if (stream.GetPos64(at)) return 1;
  uint64_t const size = stream.GetSize64();
  while (at + kHeader <= size) {
    if (stream.SetPos64(at)) return 1;
    uint16_t id;
    uint64_t end;
    if (ReadChunkHeader(stream, size, id, end)) return 1;
    if (id == kMain && Parse_main3ds(stream, at + kHeader, end)) return 1;
    if (end >= size) break;
    at = end;
  }
  if (!_scene) return Fail(__LINE__, "Parse.NoScene");
  scene = _scene;
  return 0;
}

int KX3DSParser::Parse_main3ds(KXStreamCursor& stream, uint64_t at, uint64_t end) {
  int const failed = Walk(*this, stream, at, end, [&](uint16_t id, uint64_t from, uint64_t to) {
    if (id == kEditor) return Parse_editor3d(stream, from, to);
    if (id == kKeyframer) return Parse_keyframes(stream, from, to);
    return 0;
  });
  if (failed) return 1;
  if (_objects.GetCount() && _scene && !_scene->GetObject()) {
    // No hierarchy: every mesh side by side, as stored.
    auto* root = _Make(new KX3DGroup);
    for (KXInteger i = 0; i < _objects.GetCount(); ++i)
      root->children.Add(KX3DReference(R<KX3DObject>(_objects.ValueAt(i).mesh.Get())));
    root->ComputeBS();
    _scene->SetObject(R<KX3DObject>(root));
  }
  return 0;
}

int KX3DSParser::Parse_editor3d(KXStreamCursor& stream, uint64_t at, uint64_t end) {
  _scene = _Make(new KX3DScene);
  return Walk(*this, stream, at, end, [&](uint16_t id, uint64_t from, uint64_t to) {
    return id == kNamedObject ? Parse_editobject(stream, from, to) : 0;
  });
}

int KX3DSParser::Parse_editobject(KXStreamCursor& stream, uint64_t at, uint64_t end) {
  if (stream.SetPos64(at)) return 1;
  KXString name;
  if (ReadString(stream, end, name)) return 1;
  uint64_t from;
  if (stream.GetPos64(from)) return 1;
  int found;
  (void)_objects.GetCreate(name, found);
  return Walk(*this, stream, from, end, [&](uint16_t id, uint64_t data, uint64_t to) {
    if (id != kTriangleMesh) return 0;
    Object read;
    if (Parse_trianglemesh(stream, data, to, read)) return 1;
    _objects.Set(name, read);
    return 0;
  });
}

int KX3DSParser::Parse_trianglemesh(KXStreamCursor& stream, uint64_t at, uint64_t end, Object& object) {
  _positions.RemoveAll();
  _indices.RemoveAll();
  _groups.RemoveAll();
  _hasFaces = false;
  KXTransform3 matrix;
  int const failed = Walk(*this, stream, at, end, [&](uint16_t id, uint64_t from, uint64_t to) {
    if (id == kVertexList) return Parse_vertexlist(stream, from, to);
    if (id == kFaceList) return Parse_facelist(stream, from, to);
    if (id == kMeshMatrix) return Parse_meshmatrix(stream, from, to, matrix);
    return 0;
  });
  if (failed) return 1;
  // A vertex list after the face list may have fewer vertices than the faces name.
  for (int index : _indices)
    if (index >= _positions.GetCount()) {
      KXError::SetNonSystemError(kSource, __LINE__, "Parse.FaceIndexOutOfRange")
          << static_cast<KXInteger>(index) << _positions.GetCount();
      return 1;
    }
  if (_groups.GetCount() * 3 < _indices.GetCount()) _groups.RemoveAll();

  // Faces of different smoothing groups do not share vertices: a corner
  // whose vertex already belongs to another group gets a copy of its own.
  KXTList<KXPoint3> positions = _positions;
  KXTList<int64_t> groupOf;
  groupOf.AddSet(positions.GetCount());
  for (int64_t& g : groupOf) g = -1;
  KXInteger const corners = _indices.GetCount();
  if (_groups.GetCount()) {
    for (KXInteger k = 0; k < corners; ++k) {
      int64_t const group = _groups[k / 3];
      int const v = _indices[k];
      if (groupOf[v] < 0) {
        groupOf[v] = group;
      } else if (groupOf[v] != group) {
        _indices[k] = static_cast<int>(positions.GetCount());
        positions.Add(positions[v]);
        groupOf.Add(-1);
      }
    }
  }
  KX3DGeometryVisu mesh;
  mesh.vertices.AddSet(positions.GetCount());
  for (KXInteger i = 0; i < positions.GetCount(); ++i) {
    mesh.vertices[i].position = positions[i];
    mesh.vertices[i].normal = KXVector3(0, 0, 0);
  }
  for (KXInteger k = 0; k + 2 < corners; k += 3) {
    KX3DGeometryVisu::Vertex* v[3] = {&mesh.vertices[_indices[k]], &mesh.vertices[_indices[k + 1]],
                                      &mesh.vertices[_indices[k + 2]]};
    KXVector3 const n = (v[1]->position - v[0]->position).Cross(v[2]->position - v[0]->position);
    for (auto* corner : v) corner->normal += n;
  }
  for (KX3DGeometryVisu::Vertex& v : mesh.vertices)
    if (v.normal.GetSquareLength() > 0) v.normal.Normalize();
  mesh.indices = _indices;
  mesh.triangleCount = static_cast<int>(corners / 3);

  auto* geometry = _Make(new KX3DGeometry);
  if (geometry->Set(mesh)) return 1;
  geometry->flags &= ~KXUInteger(KX3DObject::Solid);
  auto* material = _Make(new KX3DMaterial);
  material->diffusion = 0.5f;
  material->reflection = 0.5f;
  material->roughness = 0.5f;
  geometry->material = material;
  object.mesh = geometry;
  object.transform = matrix;
  return 0;
}

int KX3DSParser::Parse_vertexlist(KXStreamCursor& stream, uint64_t at, uint64_t end) {
  KXTList<unsigned char> data;
  if (at + 2 > end) return Fail(__LINE__, "Parse.BadChunkLength");
  if (ReadAt(stream, at, data, 2)) return 1;
  uint64_t const n = U16(data.items);
  if (at + 2 + n * 12 > end) return Fail(__LINE__, "Parse.BadChunkLength");
  if (ReadAt(stream, at + 2, data, n * 12)) return 1;
  _positions.RemoveAll();
  for (uint64_t i = 0; i < n; ++i) {
    unsigned char const* p = data.items + 12 * i;
    KXPoint3 point(F32(p), F32(p + 4), F32(p + 8));
    // Far or unreadable vertices (infinite or not a number) go to the origin.
    if (!((point - KXPoint3(0, 0, 0)).GetLength() <= kFarthest)) point = KXPoint3(0, 0, 0);
    _positions.Add(point);
  }
  return 0;
}

int KX3DSParser::Parse_facelist(KXStreamCursor& stream, uint64_t at, uint64_t end) {
  KXTList<unsigned char> data;
  if (at + 2 > end) return Fail(__LINE__, "Parse.BadChunkLength");
  if (ReadAt(stream, at, data, 2)) return 1;
  uint64_t const n = U16(data.items);
  if (at + 2 + n * 8 > end) return Fail(__LINE__, "Parse.BadChunkLength");
  if (ReadAt(stream, at + 2, data, n * 8)) return 1;
  _indices.RemoveAll();
  KXInteger const vertices = _positions.GetCount();
  for (uint64_t f = 0; f < n; ++f)
    for (int c = 0; c < 3; ++c) {
      int const index = U16(data.items + 8 * f + 2 * c);
      if (index >= vertices) {
        KXError::SetNonSystemError(kSource, __LINE__, "Parse.FaceIndexOutOfRange")
            << static_cast<KXInteger>(index) << vertices;
        return 1;
      }
      _indices.Add(index);
    }
  _hasFaces = true;
  _groups.RemoveAll();
  return Walk(*this, stream, at + 2 + n * 8, end, [&](uint16_t id, uint64_t from, uint64_t to) {
    if (id != kSmoothingGroups) return 0;
    if (from + n * 4 > to) return Fail(__LINE__, "Parse.BadChunkLength");
    KXTList<unsigned char> groups;
    if (ReadAt(stream, from, groups, n * 4)) return 1;
    _groups.RemoveAll();
    for (uint64_t f = 0; f < n; ++f) _groups.Add(U32(groups.items + 4 * f));
    return 0;
  });
}

int KX3DSParser::Parse_meshmatrix(KXStreamCursor& stream, uint64_t at, uint64_t end, KXTransform3& matrix) {
  if (at + 48 > end) return Fail(__LINE__, "Parse.BadChunkLength");
  KXTList<unsigned char> data;
  if (ReadAt(stream, at, data, 48)) return 1;
  matrix = KXTransform3();
  for (int row = 0; row < 4; ++row)
    for (int c = 0; c < 3; ++c) matrix.m[4 * row + c] = F32(data.items + 4 * (3 * row + c));
  return 0;
}

int KX3DSParser::Parse_keyframes(KXStreamCursor& stream, uint64_t at, uint64_t end) {
  int const failed = Walk(*this, stream, at, end, [&](uint16_t id, uint64_t from, uint64_t to) {
    return id == kObjectNode ? Parse_objectinfo(stream, from, to) : 0;
  });
  if (failed) return 1;
  if (_scene && _scene->GetObject()) {
    if (auto* root = static_cast<KX3DGroup*>(_scene->GetObject().Get())) root->ComputeBS();
  }
  return 0;
}

int KX3DSParser::Parse_objectinfo(KXStreamCursor& stream, uint64_t at, uint64_t end) {
  bool hasHeader = false;
  KXString name;
  int parentIndex = -1;
  KXFloat pivot[3] = {0, 0, 0}, position[3] = {0, 0, 0}, rotation[4] = {0, 0, 0, 1}, scale[3] = {1, 1, 1};
  int const failed = Walk(*this, stream, at, end, [&](uint16_t id, uint64_t from, uint64_t to) {
    bool found;
    switch (id) {
      case kNodeHeader: {
        if (stream.SetPos64(from) || ReadString(stream, to, name)) return 1;
        uint64_t p;
        if (stream.GetPos64(p)) return 1;
        if (p + 6 > to) return Fail(__LINE__, "Parse.BadChunkLength");
        KXTList<unsigned char> data;
        if (ReadAt(stream, p, data, 6)) return 1;
        parentIndex = static_cast<int16_t>(U16(data.items + 4));
        hasHeader = true;
        return 0;
      }
      case kPivot: {
        if (from + 12 > to) return Fail(__LINE__, "Parse.BadChunkLength");
        KXTList<unsigned char> data;
        if (ReadAt(stream, from, data, 12)) return 1;
        for (int i = 0; i < 3; ++i) pivot[i] = F32(data.items + 4 * i);
        return 0;
      }
      case kPositionTrack:
        return FirstKey(stream, from, to, 3, position, found);
      case kRotationTrack:
        return FirstKey(stream, from, to, 4, rotation, found);
      case kScaleTrack:
        return FirstKey(stream, from, to, 3, scale, found);
      default:
        return 0;
    }
  });
  if (failed) return 1;
  if (!hasHeader) return 0;

  KX3DGroup* parent;
  if (parentIndex == -1) {
    if (!_scene) return Fail(__LINE__, "Parse.NoScene");
    if (!_scene->GetObject()) {
      auto* root = _Make(new KX3DGroup);
      _scene->SetObject(R<KX3DObject>(root));
      auto* top = _Make(new KX3DGroup);
      _top = top;
      KXTransform3 inches;
      KXTransform3::GetScaling(KXVector3(kInch, kInch, kInch), inches);
      root->children.Add(KX3DReference(R<KX3DObject>(top), inches));
    }
    parent = static_cast<KX3DGroup*>(_top.Get());
  } else {
    if (parentIndex < 0 || parentIndex >= _nodes.GetCount()) {
      KXError::SetNonSystemError(kSource, __LINE__, "Parse.BadParentIndex")
          << static_cast<KXInteger>(parentIndex) << _nodes.GetCount();
      return 1;
    }
    parent = static_cast<KX3DGroup*>(_nodes[parentIndex].Get());
  }
  if (!parent) return Fail(__LINE__, "Parse.NoScene");

  KXTransform3 m, inverse;
  auto* node = _Make(new KX3DGroup);
  int found;
  Object const* object = _objects.Get(name, found);
  if (found) {
    node->children.Add(KX3DReference(R<KX3DObject>(object->mesh.Get())));
    m = object->transform;
    KXFloat const det = m.GetDet3();
    // A flat or unreadable mesh matrix places the mesh as stored.
    if (std::isfinite(det) && det != 0 && m.GetInverse3(inverse)) inverse = KXTransform3();
  }
  _nodes.Add(R<KX3DObject>(node));

  KXTransform3 g;
  if (m.GetDet3() < 0) {
    KXTransform3 mirror;
    KXTransform3::GetScaling(KXVector3(-1, 1, 1), mirror);
    g = inverse * mirror * m;
    g.m[12] = g.m[13] = g.m[14] = 0;
    inverse.m[12] = -inverse.m[12];
  }
  inverse.m[12] -= pivot[0];
  inverse.m[13] -= pivot[1];
  inverse.m[14] -= pivot[2];
  KXTransform3 scaling, turn, move;
  KXTransform3::GetScaling(KXVector3(scale[0], scale[1], scale[2]), scaling);
  KXVector3 const axis(rotation[1], rotation[2], rotation[3]);
  if (std::fabs(rotation[0]) > 1e-12f && axis.GetSquareLength() > 1e-12f)
    (void)KXTransform3::GetRotation(axis, -rotation[0], turn);
  KXTransform3::GetTranslation(KXVector3(position[0], position[1], position[2]), move);
  parent->children.Add(KX3DReference(R<KX3DObject>(node), g * inverse * scaling * turn * move));
  return 0;
}
