#include "KX3DRTRadiosity.h"

#include <climits>
#include <cmath>

#include "KX3DEvents.h"
#include "KX3DGeometry.h"
#include "KX3DGeometryVisu.h"
#include "KX3DGroup.h"
#include "KX3DTexture.h"
#include "KX3Format.h"
#include "KXError.h"
#include "KXPlane.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamFile.h"

KX_DEFINE_TYPE(KX3DRTRadiosity, KXObject)

namespace {

char const kSource[] = "KX.3D/Sources/RayTracing/KX3DRTRadiosity";

/// Bytes of one stored map before its picture: transform and size.
constexpr uint64_t kMapHead = 12 * 4 + 4;

}  // namespace

KX3DRTRadiosity::KX3DRTRadiosity() {
  for (KXPointer kind :
       {KX3DEvents::Kind(&KX3DEvents::ModifiedGraph), KX3DEvents::Kind(&KX3DEvents::ModifiedOccurence)}) {
    _kinds.Add(kind);
    _callbacks.Add(
        KX3DEvents::AddCallback(R<KXObject>(this), kind, KXEventSource::Fn(&KX3DRTRadiosity::OnModifiedScene)));
  }
}

KX3DRTRadiosity::~KX3DRTRadiosity() {
  for (KXInteger i = 0; i < _kinds.GetCount(); ++i) {
    R<KXEventSource> const& source = KX3DEvents::_GetEventSources().Get(_kinds[i]);
    if (source) source->RemoveCallback(_callbacks[i]);
  }
  for (RadiosityMap const& map : maps) delete map.texture.Get();
}

void KX3DRTRadiosity::OnModifiedScene(R<KXObject> const&, KXEvent const&, R<KXObject> const&) { dirty = 1; }

int KX3DRTRadiosity::AddRadiosity(R<KX3DTexture> const& texture, KXTransform3 const& rectangle, KXFloat scale) {
  dirty = 1;
  RadiosityMap map;
  map.texture = texture;
  map.scale = scale;
  if (rectangle.GetInverse3(map.transform)) KXError::GetLastError().Clear();
  for (KXInteger i = maps.GetCount() - 1; i >= 0; --i) {
    if (!(maps[i].transform == map.transform)) continue;
    if (maps[i].texture != texture) delete maps[i].texture.Get();
    maps.Remove(i);
  }
  maps.Add(map);
  return 0;
}

int KX3DRTRadiosity::GetRadiosity(KX3DOccurence const& face, R<KX3DTexture>& texture, KXTransform3& transform,
                                  KXFloat& scale) {
  if (dirty) {
    if (Attach(face.root)) return 1;
    dirty = 0;
  }
  int found = 0;
  RadiosityMap const* map = faces.Get(face, found);
  if (!found) {
    texture = nullptr;
    transform = KXTransform3();
    scale = 1;
    return 0;
  }
  texture = map->texture;
  transform = map->transform;
  scale = map->scale;
  return 0;
}

int KX3DRTRadiosity::Attach(R<KX3DObject> const& root) {
  faces = KXTDictionary<KX3DOccurence, RadiosityMap>();
  if (!root) return 0;
  KX3DOccurence occurence = KX3DOccurence::Get(root);
  return Attach(occurence);
}

int KX3DRTRadiosity::Attach(KX3DOccurence& occurence) {
  R<KX3DObject> const leaf = occurence.GetLeaf();
  if (!leaf) return 0;
  if (leaf->GetType().Is(KX3DGroup::GetClassType())) {
    KXInteger const n = static_cast<KX3DGroup*>(leaf.Get())->children.GetCount();
    for (KXInteger i = 0; i < n; ++i) {
      if (occurence.Push(i)) break;
      (void)Attach(occurence);
      occurence.Pop();
    }
    return 0;
  }
  KXTransform3 rectangle, inverse;
  if (GetRectangle(occurence, rectangle)) return 0;
  if (rectangle.GetInverse3(inverse)) {
    KXError::GetLastError().Clear();
    return 0;
  }
  for (RadiosityMap const& map : maps)
    if (map.transform == inverse) {
      faces.Set(occurence, map);
      break;
    }
  return 0;
}

int KX3DRTRadiosity::GetFaces(KX3DOccurence const& root, KXTList<KX3DOccurence>& list) {
  R<KX3DObject> const leaf = root.GetLeaf();
  if (!leaf) return 0;
  if (leaf->GetType().Is(KX3DGeometry::GetClassType())) {
    list.Add(root);
    return 0;
  }
  if (!leaf->GetType().Is(KX3DGroup::GetClassType())) return 0;
  KX3DOccurence walk = root;
  KXInteger const n = static_cast<KX3DGroup*>(leaf.Get())->children.GetCount();
  for (KXInteger i = 0; i < n; ++i) {
    if (walk.Push(i)) break;
    (void)GetFaces(walk, list);
    walk.Pop();
  }
  return 0;
}

int KX3DRTRadiosity::GetRectangle(KX3DOccurence const& face, KXTransform3& rectangle) {
  R<KX3DObject> const leaf = face.GetLeaf();
  if (!leaf || !leaf->GetType().Is(KX3DGeometry::GetClassType())) return 1;
  KX3DGeometryVisu mesh;
  if (static_cast<KX3DGeometry*>(leaf.Get())->Get(mesh, KX3DGeometry::NoNormals)) return 1;
  KXTransform3 transform;
  face.GetTransfo(transform);
  return GetRectangle(mesh, transform, rectangle);
}

int KX3DRTRadiosity::GetRectangle(KX3DGeometryVisu const& mesh, KXTransform3 const& transform,
                                  KXTransform3& rectangle) {
  KX3DGeometryVisu::Iterator it = mesh.GetIterator();
  int i0, i1, i2;
  KXInteger const n = mesh.vertices.GetCount();
  if (!mesh.GetNextTriangle(it, i0, i1, i2) || i0 < 0 || i1 < 0 || i2 < 0 || i0 >= n || i1 >= n || i2 >= n)
    return 1;
  KXPoint3 const p0 = transform * mesh.vertices[i0].position;
  KXPoint3 const p1 = transform * mesh.vertices[i1].position;
  KXPoint3 const p2 = transform * mesh.vertices[i2].position;
  KXVector3 normal = (p1 - p0).Cross(p2 - p0);
  normal.Normalize();
  KXPlane const plane = KXPlane::Create(p0, normal);
  KXVector3 const reference =
      std::fabs(normal.x) < 1e-12f && std::fabs(normal.y) < 1e-12f ? KXVector3(1, 0, 0) : KXVector3(0, 0, 1);
  KXVector3 a1 = normal.Cross(reference);
  a1.Normalize();
  KXVector3 const a2 = normal.Cross(a1);
  KXFloat sMin = 0, sMax = 0, tMin = 0, tMax = 0;
  for (KX3DGeometryVisu::Vertex const& v : mesh.vertices) {
    KXPoint3 const w = transform * v.position;
    if (!(std::fabs(plane.GetValue(w)) <= 0.3f)) return 1;
    KXFloat const s = a1.Dot(w - p0), t = a2.Dot(w - p0);
    sMin = std::fmin(sMin, s);
    sMax = std::fmax(sMax, s);
    tMin = std::fmin(tMin, t);
    tMax = std::fmax(tMax, t);
  }
  if (!(sMax > sMin) || !(tMax > tMin)) return 1;
  KXVector3 const u = a1 * (sMax - sMin), v = a2 * (tMax - tMin);
  KXPoint3 const o = p0 + a1 * sMin + a2 * tMin;
  KXFloat const rows[4][3] = {{u.x, u.y, u.z}, {v.x, v.y, v.z}, {normal.x, normal.y, normal.z}, {o.x, o.y, o.z}};
  rectangle = KXTransform3();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) rectangle(r, c) = rows[r][c];
  return 0;
}

int KX3DRTRadiosity::Cleanup(R<KX3DObject> const& root) {
  (void)Attach(root);
  dirty = 0;
  for (KXInteger i = maps.GetCount() - 1; i >= 0; --i) {
    bool used = false;
    for (KXInteger f = 0; f < faces.GetCount() && !used; ++f)
      used = faces.ValueAt(f).transform == maps[i].transform && faces.ValueAt(f).texture == maps[i].texture;
    if (used) continue;
    delete maps[i].texture.Get();
    maps.Remove(i);
  }
  return 0;
}

int KX3DRTRadiosity::Stream(KXStream& stream) const {
  if (stream.WriteInt(kMarker) || stream.WriteInt(kVersion) || stream.WriteInt(static_cast<int>(maps.GetCount())))
    return 1;
  for (RadiosityMap const& map : maps) {
    KXStreamBufferMemory data;
    if (map.texture && map.texture->Stream(data)) return 1;
    if (data.GetSize64() > static_cast<uint64_t>(INT_MAX)) {
      KXError::SetNonSystemError(kSource, __LINE__, "Stream.TooLarge") << data.GetSize64();
      return 1;
    }
    if (KX3Format::Stream(stream, map.transform) || stream.WriteInt(static_cast<int>(data.GetSize64())) ||
        (data.GetSize64() && stream.Write(data.GetBuffer(), static_cast<unsigned>(data.GetSize64()))) ||
        stream.WriteFloat(map.scale))
      return 1;
  }
  return 0;
}

int KX3DRTRadiosity::Unstream(KXStream& stream) {
  dirty = 1;
  int first = 0, version = 0, count = 0;
  if (stream.ReadInt(first)) return 1;
  if (first == kMarker) {
    if (stream.ReadInt(version) || stream.ReadInt(count)) return 1;
  } else {
    count = first;
  }
  if (version > kVersion || version < 0) {
    KXError::SetNonSystemError(kSource, __LINE__, "Unstream.UnsupportedVersion") << version << kVersion;
    return 1;
  }
  uint64_t const perMap = kMapHead + (version >= 1 ? 4 : 0);
  if (count < 0 || static_cast<uint64_t>(count) > KX3Format::GetBytesLeft(stream) / perMap) {
    KXError::SetNonSystemError(kSource, __LINE__, "Unstream.BadCount") << count;
    return 1;
  }
  for (int i = 0; i < count; ++i) {
    RadiosityMap map;
    int size = 0;
    if (KX3Format::Unstream(stream, map.transform) || stream.ReadInt(size)) return 1;
    if (size < 0 || static_cast<uint64_t>(size) > KX3Format::GetBytesLeft(stream)) {
      KXError::SetNonSystemError(kSource, __LINE__, "Unstream.BadSize") << size;
      return 1;
    }
    if (size > 0) {
      auto* data = new KXStreamBufferMemory;
      if (stream.CopyTo(*data, static_cast<unsigned>(size)) || data->SetPos64(0)) {
        delete data;
        return 1;
      }
      map.texture = new KX3DTexture(R<KXStreamCursor>(data));
    }
    map.scale = 1;
    if (version >= 1 && stream.ReadFloat(map.scale)) {
      delete map.texture.Get();
      return 1;
    }
    maps.Add(map);
  }
  return 0;
}

int KX3DRTRadiosity::Dump(KXString const& folder) const {
  if (!maps.GetCount()) return 0;
  if (KXFilePath(folder).CreateDir()) return 1;
  for (KXInteger i = 0; i < maps.GetCount(); ++i) {
    KXStreamFile file;
    if (file.OpenWrite(KXFilePath(folder + u"/" + KXString::Format(static_cast<int>(i)) + u".png"))) return 1;
    if (maps[i].texture && maps[i].texture->Stream(file)) return 1;
    if (file.Close()) return 1;
  }
  return 0;
}
