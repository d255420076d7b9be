#include "KX3Format.h"

#include <climits>
#include <cstring>

#include "KX3DCamera.h"
#include "KX3DCellManager.h"
#include "KX3DGeometry.h"
#include "KX3DGeometryVisu.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KX3DQueries.h"
#include "KX3DRTRadiosity.h"
#include "KX3DScene.h"
#include "KX3DSceneLocation.h"
#include "KX3DTexture.h"
#include "KX3DViewpoint.h"
#include "KXError.h"
#include "KXFactories.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamCursor.h"
#include "KXTime.h"
#include "KXXmlDom.h"
#include "KXXmlParser.h"

namespace {

char const kSource[] = "KX.3D/Sources/Documents/KX3Format";

static_assert(sizeof(KX3DGeometryVisu::Vertex) == 24, "a drawable vertex is stored as its six floats");
static_assert(sizeof(KXPoint2) == 8, "a texture coordinate is stored as its two floats");

/// Bytes copied at a time for blobs and arrays.
constexpr unsigned kBlock = 1u << 16;

/// Records "Unstream.BadCount" for a count that is negative or that the
/// bytes left cannot hold at `unit` bytes each: 1 then, else 0.
int CheckCount(KXStream& s, int count, uint64_t unit, char16_t const* what) {
  if (count >= 0 && (unit == 0 || static_cast<uint64_t>(count) <= KX3Format::GetBytesLeft(s) / unit)) return 0;
  KXError::SetNonSystemError(kSource, __LINE__, "Unstream.BadCount") << what << count;
  return 1;
}

/// Reads count items of T into list (appended), in blocks, so that memory
/// grows only as bytes arrive.
template <class T>
int ReadArray(KXStream& s, KXTList<T>& list, int count) {
  KXInteger const perBlock = static_cast<KXInteger>(kBlock / sizeof(T));
  for (KXInteger done = 0; done < count;) {
    KXInteger const n = count - done < perBlock ? count - done : perBlock;
    T* items = list.AddSet(n);
    if (s.ReadSafe(items, static_cast<unsigned>(n * sizeof(T)))) return 1;
    done += n;
  }
  return 0;
}

template <class T>
int WriteArray(KXStream& s, T const* items, KXInteger count) {
  return count ? s.Write(items, static_cast<unsigned>(count * sizeof(T))) : 0;
}

/// Skips size bytes.
int Skip(KXStream& s, uint64_t size) {
  unsigned char block[4096];
  while (size) {
    unsigned const n = size < sizeof block ? static_cast<unsigned>(size) : static_cast<unsigned>(sizeof block);
    if (s.ReadSafe(block, n)) return 1;
    size -= n;
  }
  return 0;
}

/// A float whose exponent bits are all ones (infinite or not a number) reads 0.
KXFloat Finite(KXFloat value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return (bits & 0x7f800000u) == 0x7f800000u ? 0.0f : value;
}

int WriteOperator(KXStream& s, KX3DTextureOperator const& op) {
  return s.WriteUChar(static_cast<unsigned char>(op.mode)) || s.WriteFloat(op.scaleX) || s.WriteFloat(op.scaleY) ||
         s.WriteFloat(op.offsetX) || s.WriteFloat(op.offsetY) || s.WriteFloat(op.angle);
}

/// Kind and the four sizes and offsets; the angle when withAngle.
int ReadOperator(KXStream& s, KX3DTextureOperator& op, bool withAngle) {
  unsigned char kind = 0;
  if (s.ReadUChar(kind) || s.ReadFloat(op.scaleX) || s.ReadFloat(op.scaleY) || s.ReadFloat(op.offsetX) ||
      s.ReadFloat(op.offsetY))
    return 1;
  op.mode = kind;
  return withAngle ? s.ReadFloat(op.angle) : 0;
}

int SizeFits(uint64_t size) {
  if (size <= static_cast<uint64_t>(INT_MAX)) return 0;
  KXError::SetNonSystemError(kSource, __LINE__, "Stream.TooLarge") << size;
  return 1;
}

}  // namespace

char16_t const KX3Format::kRepositoryPrefix[] = u"kxcm://";

// ---------------------------------------------------------------------------
// Input

KX3Format::Input::Input(KXStream& source, uint64_t total) : _reader(KXCP_UTF8), _total(total) {
  _reader.SetStream(R<KXStream>(&source));
}

KX3Format::Input::~Input() = default;

int KX3Format::Input::Read(void* data, unsigned size, unsigned& done) {
  if (_reader.Read(data, size, done)) return 1;
  _consumed += done;
  if (_total != UINT64_MAX && _consumed > _total) _total = _consumed;
  return 0;
}

int KX3Format::Input::Write(void const*, unsigned) {
  KXError::SetNonSystemError(kSource, __LINE__, "Write.ReadOnlyStream");
  return 1;
}

uint64_t KX3Format::GetBytesLeft(KXStream& stream) {
  if (auto* input = dynamic_cast<Input*>(&stream)) return input->GetLeft();
  if (auto* cursor = dynamic_cast<KXStreamCursor*>(&stream)) {
    uint64_t position = 0;
    if (cursor->GetPos64(position)) {
      KXError::GetLastError().Clear();
      return UINT64_MAX;
    }
    uint64_t const size = cursor->GetSize64();
    return size > position ? size - position : 0;
  }
  return UINT64_MAX;
}

// ---------------------------------------------------------------------------
// Primitives

int KX3Format::Stream(KXStream& s, KXTransform3 const& value) {
  float rows[12];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) rows[3 * r + c] = value(r, c);
  for (float f : rows)
    if (s.WriteFloat(f)) return 1;
  return 0;
}

int KX3Format::Unstream(KXStream& s, KXTransform3& value) {
  value = KXTransform3();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c)
      if (s.ReadFloat(value(r, c))) return 1;
  return 0;
}

int KX3Format::Stream(KXStream& s, KXPlane const& v) {
  return s.WriteFloat(v.a) || s.WriteFloat(v.b) || s.WriteFloat(v.c) || s.WriteFloat(v.d);
}

int KX3Format::Unstream(KXStream& s, KXPlane& v) {
  return s.ReadFloat(v.a) || s.ReadFloat(v.b) || s.ReadFloat(v.c) || s.ReadFloat(v.d);
}

int KX3Format::Stream(KXStream& s, KXVector3 const& v) { return s.WriteFloat(v.x) || s.WriteFloat(v.y) || s.WriteFloat(v.z); }

int KX3Format::Unstream(KXStream& s, KXVector3& v) { return s.ReadFloat(v.x) || s.ReadFloat(v.y) || s.ReadFloat(v.z); }

int KX3Format::Stream(KXStream& s, KXPoint3 const& v) { return s.WriteFloat(v.x) || s.WriteFloat(v.y) || s.WriteFloat(v.z); }

int KX3Format::Unstream(KXStream& s, KXPoint3& v) { return s.ReadFloat(v.x) || s.ReadFloat(v.y) || s.ReadFloat(v.z); }

int KX3Format::Stream(KXStream& s, KXBox const& v) { return Stream(s, v.min) || Stream(s, v.max); }

int KX3Format::Unstream(KXStream& s, KXBox& v) { return Unstream(s, v.min) || Unstream(s, v.max); }

int KX3Format::Stream(KXStream& s, KXSphere const& v) { return Stream(s, v.centre) || s.WriteFloat(v.radius); }

int KX3Format::Unstream(KXStream& s, KXSphere& v) { return Unstream(s, v.centre) || s.ReadFloat(v.radius); }

int KX3Format::Stream(KXStream& s, KX3DProxy const& v) { return Stream(s, v.box) || Stream(s, v.sphere); }

int KX3Format::Unstream(KXStream& s, KX3DProxy& v) { return Unstream(s, v.box) || Unstream(s, v.sphere); }

int KX3Format::Stream(KXStream& s, KX3DViewpoint const& v) {
  return Stream(s, v.eye) || Stream(s, v.sight) || Stream(s, v.up) || s.WriteFloat(v.fov);
}

int KX3Format::Unstream(KXStream& s, KX3DViewpoint& v) {
  KXVector3 sight;
  if (Unstream(s, v.eye) || Unstream(s, sight)) return 1;
  v.SetSight(sight);
  return Unstream(s, v.up) || s.ReadFloat(v.fov);
}

int KX3Format::Stream(KXStream& s, KXTime const& v) { return s.WriteUInt(v.low) || s.WriteUInt(v.high); }

int KX3Format::Unstream(KXStream& s, KXTime& v) { return s.ReadUInt(v.low) || s.ReadUInt(v.high); }

int KX3Format::Stream(KXStream& s, KXCryptoSHA256 const& v) {
  unsigned char bytes[32];
  for (int w = 0; w < 8; ++w)
    for (int b = 0; b < 4; ++b) bytes[4 * w + b] = static_cast<unsigned char>(v.words[w] >> (24 - 8 * b));
  return s.Write(bytes, 32);
}

int KX3Format::Unstream(KXStream& s, KXCryptoSHA256& v) {
  unsigned char bytes[32];
  if (s.ReadSafe(bytes, 32)) return 1;
  for (int w = 0; w < 8; ++w)
    v.words[w] = (KXUInteger(bytes[4 * w]) << 24) | (KXUInteger(bytes[4 * w + 1]) << 16) |
                 (KXUInteger(bytes[4 * w + 2]) << 8) | KXUInteger(bytes[4 * w + 3]);
  return 0;
}

int KX3Format::StreamCounted(KXStream& s, KXString const& value) {
  if (value.Length() > kMaxText) {
    KXError::SetNonSystemError(kSource, __LINE__, "Stream.TextTooLong") << value.Length() << kMaxText;
    return 1;
  }
  return s.FastWriteString(value);
}

int KX3Format::UnstreamCounted(KXStream& s, KXString& value) {
  value = KXString();
  unsigned short n = 0;
  if (s.ReadUShort(n)) return 1;
  if (n > kMaxText) {
    KXError::SetNonSystemError(kSource, __LINE__, "Unstream.TextTooLong") << static_cast<KXInteger>(n) << kMaxText;
    return 1;
  }
  unsigned char bytes[2 * kMaxText];
  char16_t units[kMaxText];
  if (n && s.ReadSafe(bytes, 2u * n)) return 1;
  for (unsigned i = 0; i < n; ++i) units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  value = KXString(units, n);
  return 0;
}

// ---------------------------------------------------------------------------
// Writing

KX3Format::KX3Format() = default;

KX3Format::~KX3Format() = default;

int KX3Format::_Id(KXObjectRefBase const& object) const {
  if (!object.GetObject()) return -1;
  int found = 0;
  KXInteger const* id = _ids.Get(R<KXObject>(object), found);
  return found ? *id : -1;
}

int KX3Format::StreamAll(KXStream& stream, R<KXObject> const& root,
                         KXTDictionary<R<KX3DMaterial>, KXString>* materialNames,
                         KXTDictionary<KXString, R<KX3DMaterial>>* library) {
  _materialNames = materialNames;
  if (stream.WriteUChar(TagHeader) || stream.WriteInt(static_cast<int>(kVersion))) return 1;
  if (Stream(stream, root)) return 1;
  KXInteger const count = library ? library->GetCount() : 0;
  for (KXInteger i = 0; i < count; ++i)
    if (Stream(stream, R<KXObject>(library->ValueAt(i)))) return 1;
  if (stream.WriteUChar(TagEnd) || stream.WriteInt(_Id(root)) || stream.WriteInt(count)) return 1;
  for (KXInteger i = 0; i < count; ++i)
    if (stream.WriteString(library->KeyAt(i)) || stream.WriteInt(_Id(library->ValueAt(i)))) return 1;
  return 0;
}

int KX3Format::Stream(KXStream& s, R<KXObject> const& object) {
  if (!object) return 0;
  int found = 0;
  (void)_ids.Get(object, found);
  if (found) return 0;
  int const id = _ids.GetCount();
  _ids.Set(object, id);
  KXType const& type = object->GetType();
  KXObject* o = object.Get();
  if (type.Is(KX3DTexture::GetClassType())) return _StreamTexture(s, *static_cast<KX3DTexture*>(o), id);
  if (type.Is(KX3DGeometry::GetClassType())) return _StreamMesh(s, *static_cast<KX3DGeometry*>(o), id);
  if (type.Is(KX3DGeometryVisu::GetClassType())) return _StreamDrawable(s, *static_cast<KX3DGeometryVisu*>(o), id);
  if (type.Is(KX3DGroup::GetClassType())) {
    auto& group = *static_cast<KX3DGroup*>(o);
    return group.XMLStreaming() ? _StreamXMLGroup(s, group, id) : _StreamGroup(s, group, id);
  }
  if (type.Is(KX3DMaterial::GetClassType())) return _StreamMaterial(s, *static_cast<KX3DMaterial*>(o), id);
  if (type.Is(KX3DScene::GetClassType())) return _StreamScene(s, *static_cast<KX3DScene*>(o), id);
  if (type.Is(KX3DRTRadiosity::GetClassType())) return _StreamRadiosity(s, *static_cast<KX3DRTRadiosity*>(o), id);
  if (type.Is(KX3DCellManager::GetClassType())) return _StreamCells(s, *static_cast<KX3DCellManager*>(o), id);
  if (type.Is(KX3DSceneLocation::GetClassType()))
    return _StreamLocation(s, *static_cast<KX3DSceneLocation*>(o), id);
  KXError::SetNonSystemError(kSource, __LINE__, "Stream.UnknownType") << type.GetName();
  return 0;
}

int KX3Format::_StreamTexture(KXStream& s, KX3DTexture& texture, int id) {
  if (texture.url.BeginWith(KXString(kRepositoryPrefix))) {
    return s.WriteUChar(TagTexture) || s.WriteInt(id) || Stream(s, KXCryptoSHA256()) || s.WriteInt(0) ||
           StreamCounted(s, texture.url);
  }
  KXStreamBufferMemory data;
  if (texture.Stream(data) || SizeFits(data.GetSize64())) return 1;
  KXCryptoSHA256 const digest = KXCryptoSHA256::HashStd(data.GetBuffer(), data.GetSize64());
  int known = 0;
  (void)_digests.Get(digest, known);
  if (s.WriteUChar(TagTexture) || s.WriteInt(id) || Stream(s, digest)) return 1;
  if (known) return s.WriteInt(0);
  _digests.Set(digest, R<KXObject>(&texture));
  return s.WriteInt(static_cast<int>(data.GetSize64())) ||
         WriteArray(s, data.GetBuffer(), static_cast<KXInteger>(data.GetSize64()));
}

int KX3Format::_StreamMesh(KXStream& s, KX3DGeometry& mesh, int id) {
  if (Stream(s, R<KXObject>(mesh.material))) return 1;
  if (s.WriteUChar(TagMesh) || s.WriteInt(id) || s.WriteInt(_Id(mesh.material)) || Stream(s, mesh.sphere)) return 1;
  if (mesh.buffer.GetSize64() == 0) {
    // A mesh that never had a record is stored as the empty record, so that
    // the file stays readable.
    unsigned char const empty[20] = {};
    if (s.Write(empty, sizeof empty)) return 1;
  } else if (mesh.Stream(s)) {
    return 1;
  }
  return s.WriteUInt(mesh.flags);
}

int KX3Format::_StreamDrawable(KXStream& s, KX3DGeometryVisu& mesh, int id) {
  // The record holds the separate triangles, then the strips, then the fans;
  // the mesh keeps the fans before the strips.
  int64_t const triangles = 3 * static_cast<int64_t>(mesh.triangleCount);
  int64_t fanIndices = 0, stripIndices = 0;
  for (KXInteger n : mesh.fanLengths) fanIndices += n;
  for (KXInteger n : mesh.stripLengths) stripIndices += n;
  if (mesh.triangleCount < 0 || triangles + fanIndices + stripIndices != mesh.indices.GetCount()) {
    KXError::SetNonSystemError(kSource, __LINE__, "Stream.InvalidMesh") << mesh.indices.GetCount();
    return 1;
  }
  int const* indices = mesh.indices.begin();
  return s.WriteUChar(TagDrawableMesh) || s.WriteInt(id) || s.WriteInt(mesh.vertices.GetCount()) ||
         WriteArray(s, mesh.vertices.begin(), mesh.vertices.GetCount()) || s.WriteInt(mesh.uv1.GetCount()) ||
         WriteArray(s, mesh.uv1.begin(), mesh.uv1.GetCount()) || s.WriteInt(mesh.indices.GetCount()) ||
         WriteArray(s, indices, static_cast<KXInteger>(triangles)) ||
         WriteArray(s, indices + triangles + fanIndices, static_cast<KXInteger>(stripIndices)) ||
         WriteArray(s, indices + triangles, static_cast<KXInteger>(fanIndices)) || s.WriteInt(mesh.triangleCount) ||
         s.WriteInt(mesh.stripLengths.GetCount()) ||
         WriteArray(s, mesh.stripLengths.begin(), mesh.stripLengths.GetCount()) ||
         s.WriteInt(mesh.fanLengths.GetCount()) || WriteArray(s, mesh.fanLengths.begin(), mesh.fanLengths.GetCount());
}

int KX3Format::_StreamGroup(KXStream& s, KX3DGroup& group, int id) {
  if (Stream(s, R<KXObject>(group.material))) return 1;
  for (KX3DReference const& child : group.children)
    if (Stream(s, R<KXObject>(child.object))) return 1;
  int visible = 0;
  for (KX3DReference const& child : group.children)
    if (child.object && (child.object->flags & KX3DObject::Visible)) ++visible;
  if (s.WriteUChar(TagGroup) || s.WriteInt(id) || s.WriteInt(_Id(group.material)) || s.WriteUInt(group.flags) ||
      s.WriteInt(visible))
    return 1;
  for (KX3DReference const& child : group.children) {
    if (!child.object || !(child.object->flags & KX3DObject::Visible)) continue;
    if (Stream(s, child.transform) || s.WriteInt(_Id(child.object))) return 1;
  }
  return 0;
}

int KX3Format::_StreamXMLGroup(KXStream& s, KX3DGroup& group, int id) {
  KXXmlDom element;
  KXStreamBufferMemory xml;
  if (group.Stream(element) || KXXmlParser::Stream(element, xml, 1, 1) || SizeFits(xml.GetSize64())) return 1;
  return s.WriteUChar(TagXMLGroup) || s.WriteInt(id) || s.WriteString(group.GetType().GetName()) ||
         s.WriteInt(static_cast<int>(xml.GetSize64())) ||
         WriteArray(s, xml.GetBuffer(), static_cast<KXInteger>(xml.GetSize64()));
}

int KX3Format::_StreamMaterial(KXStream& s, KX3DMaterial& m, int id) {
  for (R<KX3DTexture> const* slot : {&m.texture, &m.normalMap, &m.reflectionMap, &m.lightMap})
    if (Stream(s, R<KXObject>(*slot))) return 1;
  KXString name;
  if (_materialNames) {
    int found = 0;
    KXString const* entry = _materialNames->Get(R<KX3DMaterial>(&m), found);
    if (found) name = *entry;
  }
  auto slotId = [this](R<KX3DTexture> const& t) { return t ? _Id(t) : 0; };
  return s.WriteUChar(TagMaterial) || s.WriteInt(id) || s.WriteFloat(m.hue) || s.WriteFloat(m.saturation) ||
         s.WriteFloat(m.diffusion) || s.WriteFloat(m.roughness) || s.WriteFloat(m.emissive) ||
         s.WriteFloat(m.reflection) || s.WriteFloat(m.opacity) || WriteOperator(s, m.textureOperator) ||
         WriteOperator(s, m.lightMapOperator) || s.WriteFloat(m.bumpIntensity) || s.WriteUInt(m.flags) ||
         s.WriteInt(slotId(m.texture)) || s.WriteInt(slotId(m.normalMap)) || s.WriteInt(slotId(m.reflectionMap)) ||
         s.WriteInt(slotId(m.lightMap)) || StreamCounted(s, name);
}

int KX3Format::_StreamScene(KXStream& s, KX3DScene& scene, int id) {
  R<KX3DObject> const root = scene.GetObject();
  KX3DProxy proxy;
  proxy.box = KXBox();
  proxy.sphere = KXSphere(-1, KXPoint3(0, 0, 0));
  if (root) {
    if (KX3DQueries::ComputeBox(root, KXTransform3(), proxy.box) == 0 && !proxy.box.IsEmpty())
      proxy.sphere = proxy.box.GetBS();
    else
      proxy.box = KXBox();
  }
  if (s.WriteUChar(TagSceneProxy) || s.WriteInt(0) || Stream(s, proxy)) return 1;
  if (Stream(s, R<KXObject>(root))) return 1;
  if (scene.radiosity && scene.radiosity->Cleanup(root)) return 1;
  if (Stream(s, R<KXObject>(scene.radiosity)) || Stream(s, R<KXObject>(scene.cellManager)) ||
      Stream(s, R<KXObject>(scene.location)))
    return 1;
  if (s.WriteUChar(TagScene) || s.WriteInt(id) || Stream(s, scene.viewpoint)) return 1;
  int cameras = 0;
  for (R<KX3DCamera> const& camera : scene.cameras)
    if (camera) ++cameras;
  if (s.WriteInt(cameras)) return 1;
  for (R<KX3DCamera> const& camera : scene.cameras)
    if (camera && (s.WriteString(camera->name) || Stream(s, camera->viewpoint))) return 1;
  return s.WriteInt(_Id(root)) || s.WriteInt(_Id(scene.radiosity)) || s.WriteInt(_Id(scene.cellManager)) ||
         s.WriteInt(_Id(scene.location));
}

int KX3Format::_StreamRadiosity(KXStream& s, KX3DRTRadiosity& radiosity, int id) {
  return s.WriteUChar(TagRadiosity) || s.WriteInt(id) || radiosity.Stream(s);
}

int KX3Format::_StreamCells(KXStream& s, KX3DCellManager& cells, int id) {
  for (KXInteger i = 0; i < cells.cells.GetCount(); ++i) {
    KX3DCellManager::Cell const& cell = cells.cells.ValueAt(i);
    if (Stream(s, R<KXObject>(cells.cells.KeyAt(i))) || Stream(s, cell.floor)) return 1;
    for (R<KX3DGeometryVisu> const& gate : cell.gateKeys)
      if (Stream(s, R<KXObject>(gate))) return 1;
  }
  // Gates that no cell lists still need their mesh's record.
  for (KXInteger i = 0; i < cells.gates.GetCount(); ++i)
    if (Stream(s, R<KXObject>(cells.gates.KeyAt(i)))) return 1;
  if (s.WriteUChar(TagCells) || s.WriteInt(id) || s.WriteInt(cells.cells.GetCount())) return 1;
  for (KXInteger i = 0; i < cells.cells.GetCount(); ++i) {
    KX3DCellManager::Cell const& cell = cells.cells.ValueAt(i);
    if (s.WriteInt(_Id(cells.cells.KeyAt(i))) || s.WriteInt(_Id(cell.floor)) || Stream(s, cell.floorPlane)) return 1;
  }
  if (s.WriteInt(cells.gates.GetCount())) return 1;
  for (KXInteger i = 0; i < cells.gates.GetCount(); ++i) {
    KX3DCellManager::Gate const& gate = cells.gates.ValueAt(i);
    if (s.WriteInt(_Id(cells.gates.KeyAt(i))) || s.WriteInt(_Id(gate.cell1)) || s.WriteInt(_Id(gate.cell2)) ||
        s.WriteUChar(gate.closed == 0 ? 1 : 0))
      return 1;
  }
  return 0;
}

int KX3Format::_StreamLocation(KXStream& s, KX3DSceneLocation& l, int id) {
  return s.WriteUChar(TagLocation) || s.WriteInt(id) || s.WriteFloat(l.latitude) || s.WriteFloat(l.longitude) ||
         s.WriteFloat(l.altitude) || s.WriteFloat(l.north) || Stream(s, l.time);
}

// ---------------------------------------------------------------------------
// Reading

template <class T>
R<T> KX3Format::_Find(int id) const {
  if (id < 0) return R<T>();
  int found = 0;
  R<KXObject> const* object = _objects.Get(id, found);
  R<T> typed;
  if (found) typed.SafeSet(*object);
  return typed;
}

R<KX3DTexture> KX3Format::_Claim(int id) {
  R<KX3DTexture> texture = id == 0 ? R<KX3DTexture>() : _Find<KX3DTexture>(id);
  if (!texture) return texture;
  int found = 0;
  _claimed.LocateInsert(R<KXObject>(texture), found);
  if (!found) return texture;
  R<KX3DTexture> const copy = texture->Duplicate();
  _claimed.Insert(R<KXObject>(copy));
  return copy;
}

int KX3Format::UnstreamAll(KXStream& stream, R<KXObject>& root,
                           KXTDictionary<KXString, R<KX3DMaterial>>* namedMaterials,
                           KXTDictionary<KXString, R<KX3DMaterial>>* library, KXTList<R<KXObject>>* created) {
  version = 0;
  root = nullptr;
  Input in(stream, GetBytesLeft(stream));
  int const result = _ReadRecords(in, root, namedMaterials, library, created);
  // Textures that no material took have no other owner.
  for (R<KX3DTexture> const& texture : _looseTextures)
    if (texture && !_claimed.Contains(R<KXObject>(texture))) delete texture.Get();
  _looseTextures.RemoveAll();
  if (result) return 1;
  if (root && root->GetType().Is(KX3DGroup::GetClassType())) static_cast<KX3DGroup*>(root.Get())->ComputeBS();
  return 0;
}

int KX3Format::_ReadRecords(Input& in, R<KXObject>& root, KXTDictionary<KXString, R<KX3DMaterial>>* namedMaterials,
                            KXTDictionary<KXString, R<KX3DMaterial>>* library, KXTList<R<KXObject>>* created) {
  for (;;) {
    unsigned char tag = 0;
    int id = 0;
    if (in.ReadUChar(tag) || in.ReadInt(id)) return 1;
    R<KXObject> object;
    int failed = 0;
    switch (tag) {
      case TagHeader:
        version = static_cast<KXUInteger>(id);
        if (version > kVersion) {
          KXError::SetNonSystemError(kSource, __LINE__, "UnstreamAll.VersionMismatch") << id;
          return 1;
        }
        continue;
      case TagEnd: {
        root = _Find<KXObject>(id);
        if (version <= 16) return 0;
        int count = 0;
        if (in.ReadInt(count) || CheckCount(in, count, 6, u"library")) return 1;
        for (int i = 0; i < count; ++i) {
          KXString name;
          int material = 0;
          if (in.ReadString(name) || in.ReadInt(material)) return 1;
          R<KX3DMaterial> const entry = _Find<KX3DMaterial>(material);
          if (library) library->Set(name, entry);
        }
        return 0;
      }
      case TagSceneProxy: {
        KX3DProxy proxy;
        if (Unstream(in, proxy)) return 1;
        continue;
      }
      case TagTexture:
        failed = _UnstreamTexture(in, object, created);
        break;
      case TagXMLGroup:
        failed = _UnstreamXMLGroup(in, object, created);
        break;
      case TagGroup:
      case TagMesh:
      case TagMaterial:
      case TagScene:
      case TagRadiosity:
      case TagCells:
      case TagDrawableMesh:
      case TagLocation: {
        KXObject* made = nullptr;
        switch (tag) {
          case TagGroup: made = new KX3DGroup; break;
          case TagMesh: made = new KX3DGeometry; break;
          case TagMaterial: made = new KX3DMaterial; break;
          case TagScene: made = new KX3DScene; break;
          case TagRadiosity: made = new KX3DRTRadiosity; break;
          case TagCells: made = new KX3DCellManager; break;
          case TagDrawableMesh: made = new KX3DGeometryVisu; break;
          default: made = new KX3DSceneLocation; break;
        }
        object = made;
        if (created) created->Add(object);
        KXString name;
        switch (tag) {
          case TagGroup: failed = _UnstreamGroup(in, *static_cast<KX3DGroup*>(made)); break;
          case TagMesh: failed = _UnstreamMesh(in, *static_cast<KX3DGeometry*>(made)); break;
          case TagMaterial: failed = _UnstreamMaterial(in, *static_cast<KX3DMaterial*>(made), name); break;
          case TagScene: failed = _UnstreamScene(in, *static_cast<KX3DScene*>(made), created); break;
          case TagRadiosity: failed = _UnstreamRadiosity(in, *static_cast<KX3DRTRadiosity*>(made)); break;
          case TagCells: failed = _UnstreamCells(in, *static_cast<KX3DCellManager*>(made)); break;
          case TagDrawableMesh: failed = _UnstreamDrawable(in, *static_cast<KX3DGeometryVisu*>(made)); break;
          default: failed = _UnstreamLocation(in, *static_cast<KX3DSceneLocation*>(made)); break;
        }
        if (!created) {
          // Without a list nobody else would own what this reader made.
          if (failed) {
            delete made;
            return 1;
          }
        }
        if (!failed && tag == TagMaterial && !name.IsEmpty() && namedMaterials)
          namedMaterials->Set(name, R<KX3DMaterial>(static_cast<KX3DMaterial*>(made)));
        break;
      }
      default:
        KXError::SetNonSystemError(kSource, __LINE__, "Unstream.UnknownType") << static_cast<KXInteger>(tag);
        return 1;
    }
    if (failed) return 1;
    _objects.Set(id, object);
  }
}

int KX3Format::_UnstreamGroup(KXStream& s, KX3DGroup& group) {
  int material = -1, count = 0;
  if (s.ReadInt(material)) return 1;
  group.material = _Find<KX3DMaterial>(material);
  if (version > 10 && s.ReadUInt(group.flags)) return 1;
  if (s.ReadInt(count) || CheckCount(s, count, 52, u"children")) return 1;
  KXInteger depth = 1;
  auto add = [&](int childId, KXTransform3 const& transform) {
    KX3DReference child;
    child.object = _Find<KX3DObject>(childId);
    child.SetTransfo(transform);
    if (child.object) {
      int found = 0;
      KXInteger const* below = _depths.Get(R<KXObject>(child.object), found);
      if (found && *below + 1 > depth) depth = *below + 1;
    }
    group.children.Add(child);
  };
  for (int i = 0; i < count; ++i) {
    KXTransform3 transform;
    int child = -1;
    if (Unstream(s, transform) || s.ReadInt(child)) return 1;
    add(child, transform);
  }
  if (version <= 10) {
    if (s.ReadInt(count) || CheckCount(s, count, 4, u"children")) return 1;
    for (int i = 0; i < count; ++i) {
      int child = -1;
      if (s.ReadInt(child)) return 1;
      add(child, KXTransform3());
    }
  }
  if (depth > kMaxGroupDepth) {
    KXError::SetNonSystemError(kSource, __LINE__, "Unstream.TooDeep") << kMaxGroupDepth;
    return 1;
  }
  _depths.Set(R<KXObject>(&group), depth);
  return 0;
}

int KX3Format::_UnstreamXMLGroup(KXStream& s, R<KXObject>& object, KXTList<R<KXObject>>* created) {
  KXString className;
  if (s.ReadString(className)) return 1;
  KX3DGroup* group = KX3DGroupFactory(className);
  if (!group) {
    KXError::SetNonSystemError(kSource, __LINE__, "UnstreamAll.UnknownClass") << className;
    return 1;
  }
  object = group;
  if (created) created->Add(object);
  int size = 0;
  KXStreamBufferMemory xml;
  KXXmlDom element;
  int failed = s.ReadInt(size) || CheckCount(s, size, 1, u"xml") || s.CopyTo(xml, static_cast<unsigned>(size)) ||
               xml.SetPos64(0) || KXXmlParser::Parse(xml, element) || group->Unstream(*this, element);
  if (!failed) _depths.Set(object, 1);
  if (failed && !created) delete group;
  return failed;
}

int KX3Format::_UnstreamMesh(KXStream& s, KX3DGeometry& mesh) {
  int material = -1;
  if (s.ReadInt(material)) return 1;
  mesh.material = _Find<KX3DMaterial>(material);
  if (Unstream(s, mesh.sphere) || mesh.Unstream(s)) return 1;
  return version >= 10 ? s.ReadUInt(mesh.flags) : 0;
}

int KX3Format::_UnstreamDrawable(KXStream& s, KX3DGeometryVisu& mesh) {
  if (version < 15) {
    KX3DGeometry compact;
    if (Unstream(s, compact.sphere) || compact.Unstream(s)) return 1;
    if (compact.Get(mesh, KX3DGeometry::All)) {
      KXError::SetNonSystemError(kSource, __LINE__, "Unstream.InvalidMesh");
      return 1;
    }
    return 0;
  }
  int vertices = 0, uvs = 0, indices = 0, triangles = 0, strips = 0, fans = 0;
  if (s.ReadInt(vertices) || CheckCount(s, vertices, 24, u"vertices") || ReadArray(s, mesh.vertices, vertices) ||
      s.ReadInt(uvs) || CheckCount(s, uvs, 8, u"uv") || ReadArray(s, mesh.uv1, uvs) || s.ReadInt(indices) ||
      CheckCount(s, indices, 4, u"indices"))
    return 1;
  KXTList<int> stored;
  if (ReadArray(s, stored, indices)) return 1;
  for (int index : stored)
    if (index < 0 || index >= vertices) {
      KXError::SetNonSystemError(kSource, __LINE__, "Unstream.InvalidIndex") << index;
      return 1;
    }
  KXTList<KXInteger> stripLengths, fanLengths;
  if (s.ReadInt(triangles) || s.ReadInt(strips) || CheckCount(s, strips, 4, u"strips") ||
      ReadArray(s, stripLengths, strips) || s.ReadInt(fans) || CheckCount(s, fans, 4, u"fans") ||
      ReadArray(s, fanLengths, fans))
    return 1;
  int64_t const triangleIndices = 3 * static_cast<int64_t>(triangles);
  int64_t stripIndices = 0, fanIndices = 0;
  bool bad = triangles < 0;
  for (KXInteger n : stripLengths) bad = bad || n < 0, stripIndices += n;
  for (KXInteger n : fanLengths) bad = bad || n < 0, fanIndices += n;
  if (bad || triangleIndices + stripIndices + fanIndices != indices) {
    KXError::SetNonSystemError(kSource, __LINE__, "Unstream.InvalidLength") << indices;
    return 1;
  }
  // Back to the mesh's order: triangles, fans, strips.
  int const* from = stored.begin();
  mesh.indices.Add(stored);
  int* to = mesh.indices.begin();
  if (fanIndices) std::memcpy(to + triangleIndices, from + triangleIndices + stripIndices, sizeof(int) * fanIndices);
  if (stripIndices)
    std::memcpy(to + triangleIndices + fanIndices, from + triangleIndices, sizeof(int) * stripIndices);
  mesh.triangleCount = triangles;
  mesh.stripLengths = stripLengths;
  mesh.fanLengths = fanLengths;
  return 0;
}

int KX3Format::_UnstreamMaterial(KXStream& s, KX3DMaterial& m, KXString& name) {
  if (s.ReadFloat(m.hue) || s.ReadFloat(m.saturation) || s.ReadFloat(m.diffusion) || s.ReadFloat(m.roughness) ||
      s.ReadFloat(m.emissive) || s.ReadFloat(m.reflection) || s.ReadFloat(m.opacity))
    return 1;
  m.emissive = Finite(m.emissive);
  m.reflection = Finite(m.reflection);
  if (version == 0) {
    unsigned char hasTexture = 0;
    if (s.ReadUChar(hasTexture)) return 1;
    if (!hasTexture) return 0;
    int texture = 0;
    if (s.ReadInt(texture) || ReadOperator(s, m.textureOperator, false)) return 1;
    m.texture = _Claim(texture);
    return 0;
  }
  if (ReadOperator(s, m.textureOperator, version >= 9)) return 1;
  if (version >= 18 && ReadOperator(s, m.lightMapOperator, true)) return 1;
  if (version >= 2 && s.ReadFloat(m.bumpIntensity)) return 1;
  if (version >= 20 && s.ReadUInt(m.flags)) return 1;
  int texture = 0, normalMap = 0, reflectionMap = 0, lightMap = 0;
  if (s.ReadInt(texture) || s.ReadInt(normalMap)) return 1;
  if (version >= 16 && s.ReadInt(reflectionMap)) return 1;
  if (version >= 18 && s.ReadInt(lightMap)) return 1;
  m.texture = _Claim(texture);
  m.normalMap = _Claim(normalMap);
  m.reflectionMap = _Claim(reflectionMap);
  m.lightMap = _Claim(lightMap);
  return version >= 13 ? UnstreamCounted(s, name) : 0;
}

int KX3Format::_UnstreamTexture(KXStream& s, R<KXObject>& object, KXTList<R<KXObject>>* created) {
  int size = 0;
  if (version >= 19) {
    KXCryptoSHA256 digest;
    if (Unstream(s, digest) || s.ReadInt(size) || CheckCount(s, size, 1, u"texture")) return 1;
    if (digest.IsEmpty() && version == kVersion) {
      if (Skip(s, static_cast<uint64_t>(size))) return 1;
      KXString url;
      if (UnstreamCounted(s, url)) return 1;
      if (!url.BeginWith(KXString(kRepositoryPrefix))) {
        // Only repository addresses may stand for the data: any other would
        // let a file make the program open a path or an address of its own.
        KXError::SetNonSystemError(kSource, __LINE__, "Unstream.AddressNotAllowed") << url;
        return 0;
      }
      auto* texture = new KX3DTexture(url);
      _looseTextures.Add(R<KX3DTexture>(texture));
      object = texture;
      return 0;
    }
    int known = 0;
    R<KXObject>* entry = _digests.Get(digest, known);
    R<KXStreamCursor> data;
    if (known) data.SafeSet(*entry);
    if (data) {
      if (Skip(s, static_cast<uint64_t>(size))) return 1;
    } else {
      if (size == 0) {
        KXError::SetNonSystemError(kSource, __LINE__, "Unstream.EmptyTexture");
        return 1;
      }
      auto* memory = new KXStreamBufferMemory;
      if (s.CopyTo(*memory, static_cast<unsigned>(size)) || memory->SetPos64(0)) {
        delete memory;
        return 1;
      }
      data = memory;
      _digests.Set(digest, R<KXObject>(data));
    }
    auto* texture = new KX3DTexture(data);
    _looseTextures.Add(R<KX3DTexture>(texture));
    object = texture;
    return 0;
  }
  if (s.ReadInt(size) || CheckCount(s, size, 1, u"texture")) return 1;
  auto* memory = new KXStreamBufferMemory;
  if (s.CopyTo(*memory, static_cast<unsigned>(size)) || memory->SetPos64(0)) {
    delete memory;
    return 1;
  }
  KXCryptoSHA256 const digest = KXCryptoSHA256::HashStd(memory->GetBuffer(), memory->GetSize64());
  int known = 0;
  R<KXObject>* entry = _digests.Get(digest, known);
  R<KX3DTexture> same;
  if (known) same.SafeSet(*entry);
  if (same) {
    delete memory;
    object = R<KXObject>(same);
    return 0;
  }
  auto* texture = new KX3DTexture(R<KXStreamCursor>(memory));
  object = texture;
  if (created)
    created->Add(object);
  else
    _looseTextures.Add(R<KX3DTexture>(texture));
  _digests.Set(digest, object);
  return 0;
}

int KX3Format::_UnstreamScene(KXStream& s, KX3DScene& scene, KXTList<R<KXObject>>* created) {
  int cameras = 0;
  if (Unstream(s, scene.viewpoint) || s.ReadInt(cameras) || CheckCount(s, cameras, 42, u"cameras")) return 1;
  for (int i = 0; i < cameras; ++i) {
    auto* camera = new KX3DCamera;
    scene.cameras.Add(R<KX3DCamera>(camera));
    if (created) created->Add(R<KXObject>(camera));
    if (s.ReadString(camera->name) || Unstream(s, camera->viewpoint)) return 1;
  }
  int root = -1, radiosity = -1, cells = -1, location = -1;
  if (s.ReadInt(root)) return 1;
  scene.SetObject(_Find<KX3DObject>(root));
  if (version >= 3 && version <= 10) {
    int skipped = 0;
    if (s.ReadInt(skipped) || CheckCount(s, skipped, 40, u"entries") || Skip(s, 40 * static_cast<uint64_t>(skipped)))
      return 1;
  }
  if (version >= 4 && s.ReadInt(radiosity)) return 1;
  if (version >= 5 && s.ReadInt(cells)) return 1;
  if (version >= 11 && s.ReadInt(location)) return 1;
  scene.radiosity = _Find<KX3DRTRadiosity>(radiosity);
  scene.cellManager = _Find<KX3DCellManager>(cells);
  scene.location = _Find<KX3DSceneLocation>(location);
  return 0;
}

int KX3Format::_UnstreamRadiosity(KXStream& s, KX3DRTRadiosity& radiosity) {
  if (version >= 6) return radiosity.Unstream(s);
  int count = 0;
  if (s.ReadInt(count) || CheckCount(s, count, 56, u"maps")) return 1;
  for (int i = 0; i < count; ++i) {
    int ignored = 0;
    KXTransform3 transform;
    if (s.ReadInt(ignored) || Unstream(s, transform) || s.ReadInt(ignored)) return 1;
  }
  return 0;
}

int KX3Format::_UnstreamCells(KXStream& s, KX3DCellManager& manager) {
  int cells = 0;
  if (s.ReadInt(cells) || CheckCount(s, cells, 24, u"cells")) return 1;
  for (int i = 0; i < cells; ++i) {
    int key = -1, volume = -1;
    KXPlane plane;
    if (s.ReadInt(key) || s.ReadInt(volume) || Unstream(s, plane)) return 1;
    R<KX3DGeometryVisu> const mesh = _Find<KX3DGeometryVisu>(key);
    if (!mesh) continue;
    KX3DCellManager::Cell cell;
    cell.floor = _Find<KXObject>(volume);
    cell.floorPlane = plane;
    manager.cells.Set(mesh, cell);
  }
  int gates = 0;
  if (s.ReadInt(gates) || CheckCount(s, gates, version >= 14 ? 13 : 12, u"gates")) return 1;
  for (int i = 0; i < gates; ++i) {
    int key = -1, first = -1, second = -1;
    unsigned char open = 0;
    if (s.ReadInt(key) || s.ReadInt(first) || s.ReadInt(second) || (version >= 14 && s.ReadUChar(open))) return 1;
    R<KX3DGeometryVisu> const mesh = _Find<KX3DGeometryVisu>(key);
    if (!mesh) continue;
    KX3DCellManager::Gate gate;
    R<KX3DGeometryVisu> const sides[2] = {_Find<KX3DGeometryVisu>(first), _Find<KX3DGeometryVisu>(second)};
    gate.cell1 = R<KXObject>(sides[0]);
    gate.cell2 = R<KXObject>(sides[1]);
    for (R<KX3DGeometryVisu> const& side : sides) {
      int found = 0;
      KX3DCellManager::Cell* cell = side ? manager.cells.Get(side, found) : nullptr;
      if (found) cell->gateKeys.Add(mesh);
    }
    gate.closed = version >= 14 && open != 1 ? 1 : 0;
    manager.gates.Set(mesh, gate);
  }
  return 0;
}

int KX3Format::_UnstreamLocation(KXStream& s, KX3DSceneLocation& l) {
  return s.ReadFloat(l.latitude) || s.ReadFloat(l.longitude) || s.ReadFloat(l.altitude) || s.ReadFloat(l.north) ||
         Unstream(s, l.time);
}
