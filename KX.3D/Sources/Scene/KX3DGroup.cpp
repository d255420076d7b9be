#include "KX3DGroup.h"

#include <cstdint>

#include "KX3DCast.h"
#include "KX3DEvents.h"
#include "KX3DMaterial.h"
#include "KX3DTexture.h"
#include "KXError.h"
#include "KXStreamAccess.h"
#include "KXStreamCursor.h"
#include "KXUIImageData.h"
#include "KXXmlDom.h"

KX_DEFINE_TYPE(KX3DGroup, KX3DObject)

namespace {

/// The names of the transform's attributes, row digit then column digit.
constexpr char16_t const* kPositions[16] = {u"pos00", u"pos01", u"pos02", u"pos03", u"pos10", u"pos11",
                                            u"pos12", u"pos13", u"pos20", u"pos21", u"pos22", u"pos23",
                                            u"pos30", u"pos31", u"pos32", u"pos33"};

constexpr int64_t kLargest = INT32_MAX;

/// a + b, stopping at the largest 32-bit value (both at least 0).
inline int64_t AddCapped(int64_t a, int64_t b) { return a + b > kLargest ? kLargest : a + b; }

/// Adds to a 32-bit counter, stopping at its largest value.
inline void AddTo(KXInteger& counter, int64_t value) { counter = static_cast<KXInteger>(AddCapped(counter, value)); }

/// Calls visit once for every distinct object below the root (itself
/// included), parents before their children; visit answers whether to go
/// below the object.
template <class Visit>
void Walk(KX3DObject* object, KXTHashtable<R<KX3DObject>>& visited, Visit const& visit) {
  if (!object) return;
  int found;
  visited.LocateInsert(R<KX3DObject>(object), found);
  if (found || !visit(object)) return;
  if (KX3DGroup* group = KX3DAsGroup(object))
    for (KXInteger i = 0; i < group->children.count; ++i) Walk(group->children[i].object.Get(), visited, visit);
}

template <class Visit>
void Walk(R<KX3DObject> const& root, Visit const& visit) {
  KXTHashtable<R<KX3DObject>> visited;
  Walk(root.Get(), visited, visit);
}

/// Paths from an object to geometries and the triangles they reach.
struct PathCount {
  int64_t paths = 0;
  int64_t triangles = 0;
};

/// Counts the paths below an object, each shared object computed once.
PathCount CountPaths(KX3DObject* object, KXTDictionary<R<KX3DObject>, PathCount>& known) {
  PathCount count;
  if (!object) return count;
  int found;
  PathCount const* k = known.Get(R<KX3DObject>(object), found);
  if (found) return *k;
  if (KX3DGeometry* geometry = KX3DAsGeometry(object)) {
    KX3DGeometry::Stats stats;
    count.paths = 1;
    if (!geometry->GetStats(stats))
      count.triangles = AddCapped(AddCapped(stats.triangles, stats.stripTriangles), stats.fanTriangles);
  } else if (KX3DGroup* group = KX3DAsGroup(object)) {
    for (KXInteger i = 0; i < group->children.count; ++i) {
      PathCount const child = CountPaths(group->children[i].object.Get(), known);
      count.paths = AddCapped(count.paths, child.paths);
      count.triangles = AddCapped(count.triangles, child.triangles);
    }
  }
  known.Set(R<KX3DObject>(object), count);
  return count;
}

/// Measures textures for GetStats, each data stream and each address once.
class TextureCount {
 public:
  void Count(KX3DTexture& texture, KX3DGroup::Stats& stats) {
    KXErrorKeepScope const keep;  // what cannot be measured is left out, not reported
    R<KXStream> opened;
    KXStream* data = texture.stream.Get();
    int found;
    if (data) {
      _streams.LocateInsert(R<KXObject>(data), found);
      if (found) return;
    } else if (!texture.url.IsEmpty()) {
      _addresses.LocateInsert(texture.url, found);
      if (found) return;
      if (!KXStreamAccess::GetStream(texture.url, opened, R<KXStreamCallback>())) data = opened.Get();
    }
    KXObjectDeleteHandler<KXStream> const closing(opened);
    if (data && data->GetType().Is(KXStreamCursor::GetClassType()))
      AddTo(stats.textureBytes, static_cast<KXUInteger>(static_cast<KXStreamCursor*>(data)->GetSize64()));
    KXUIImageData pixels;
    if (!texture.GetImageData(pixels))
      AddTo(stats.textureKilopixels, static_cast<int64_t>(pixels.GetWidth()) * pixels.GetHeight() / 1024);
  }

 private:
  KXTHashtable<R<KXObject>> _streams;
  KXTHashtable<KXString> _addresses;
};

KX3DGroup* GroupOf(R<KXObject> const& object) {
  KX3DGroup* group = KX3DAsGroup(object.Get());
  KX_CHECK(group != nullptr, ==, true);
  return group;
}

}  // namespace

KX3DGroup::~KX3DGroup() = default;

int KX3DGroup::Fill() { return 0; }

int KX3DGroup::FillSynchro() { return Fill(); }

int KX3DGroup::Stream(KXXmlDom&) { return 0; }

int KX3DGroup::Unstream(KX3Format&, KXXmlDom const&) { return 0; }

int KX3DGroup::XMLStreaming() { return 0; }

void KX3DGroup::ComputeBS() {
  KXTHashtable<R<KX3DObject>> visited;
  ComputeBS(visited);
}

void KX3DGroup::ComputeBS(KXTHashtable<R<KX3DObject>>& visited) {
  int found;
  visited.LocateInsert(R<KX3DObject>(this), found);
  if (found) return;
  KXBox box;
  if (GetBox(box) == 0) {
    sphere = box.GetBS();
    return;
  }
  sphere = KXSphere(-1, KXPoint3::Origin);
  for (KXInteger i = 0; i < children.count; ++i) {
    KX3DObject* child = children[i].object.Get();
    if (!child) continue;
    if (KX3DGroup* group = KX3DAsGroup(child)) group->ComputeBS(visited);
    sphere += children[i].GetBS();
  }
}

void KX3DGroup::SetSolid(int solid, R<KX3DObject> const& root) {
  Walk(root, [solid](KX3DObject* object) {
    if (solid)
      object->flags |= KX3DObject::Solid;
    else
      object->flags &= ~static_cast<KXUInteger>(KX3DObject::Solid);
    return true;
  });
}

void KX3DGroup::ApplyMaterial(R<KX3DMaterial> const& material, R<KX3DObject> const& root, int onlyWhereNone) {
  Walk(root, [&material, onlyWhereNone](KX3DObject* object) {
    if (KX3DGroup* group = KX3DAsGroup(object)) {
      (void)group->FillSynchro();  // what a group cannot load is left without the material
    } else if (KX3DAsGeometry(object) && !(onlyWhereNone && object->material.Get())) {
      object->material = material;
    }
    return true;
  });
}

void KX3DGroup::ApplyDefaultMaterial(R<KX3DMaterial>& material, R<KX3DObject> const& root) {
  Walk(root, [&material](KX3DObject* object) {
    if (!KX3DAsGeometry(object) || object->material.Get()) return true;
    if (!material.Get()) {
      auto* made = new KX3DMaterial;
      made->diffusion = 1;
      made->textureOperator.scaleX = 1;
      made->textureOperator.scaleY = 1;
      material = made;
    }
    object->material = material;
    return true;
  });
}

void KX3DGroup::ReplaceMaterial(R<KX3DMaterial> const& from, R<KX3DMaterial> const& to, R<KX3DObject> const& root) {
  Walk(root, [&from, &to](KX3DObject* object) {
    if (!KX3DAsGroup(object) && object->material.IsSame(from)) object->material = to;
    return true;
  });
}

void KX3DGroup::ReplaceMaterial(KXTDictionary<R<KX3DMaterial>, R<KX3DMaterial>> const& replacements,
                                R<KX3DObject> const& root) {
  // Each object is met once, so a material replaced by a key of the
  // dictionary is not replaced again.
  Walk(root, [&replacements](KX3DObject* object) {
    if (KX3DAsGroup(object) || !object->material.Get()) return true;
    int found;
    R<KX3DMaterial> const* to = replacements.Get(object->material, found);
    if (found) object->material = *to;
    return true;
  });
}

void KX3DGroup::DeleteAll(R<KX3DObject> const& root, int deleteObject) {
  KX3DObject* object = root.Get();
  if (!object) return;
  KX3DGroup* group = KX3DAsGroup(object);
  if (group && !object->IsKindOf(u"KX3DGroupLoader")) {
    for (KXInteger i = 0; i < group->children.count; ++i) {
      R<KX3DObject> const child = group->children[i].object;  // read null once deleted through another slot
      if (child.Get()) DeleteAll(child, 1);
    }
    group->children.RemoveAll();
  }
  if (!deleteObject) return;
  if (KX3DGeometry* geometry = KX3DAsGeometry(object)) KX3DEvents::ModifiedGeometry(R<KX3DGeometry>(geometry));
  delete object;
}

void KX3DGroup::Duplicate(R<KX3DObject> const& source, R<KX3DObject>& copy) {
  KX3DObject* original = source.Get();
  KX3DObject* made;
  if (KX3DGroup* group = KX3DAsGroup(original)) {
    auto* duplicate = new KX3DGroup;
    duplicate->children._Resize(group->children.count);
    for (KXInteger i = 0; i < group->children.count; ++i) {
      KX3DReference* slot = duplicate->children.Add(group->children[i]);
      R<KX3DObject> child;
      Duplicate(slot->object, child);
      slot->object = child;
    }
    made = duplicate;
  } else if (KX3DGeometry* geometry = KX3DAsGeometry(original)) {
    auto* duplicate = new KX3DGeometry;
    (void)geometry->Stream(duplicate->buffer);  // a byte copy of the record
    made = duplicate;
  } else {
    copy = source;  // shared, as materials are; a null source gives null
    return;
  }
  made->flags = original->flags;
  made->sphere = original->sphere;
  made->material = original->material;
  copy = made;
}

KX3DGroup::Stats KX3DGroup::GetStats(R<KX3DObject> const& root) {
  Stats stats;
  TextureCount textures;
  KXTHashtable<R<KXObject>> objects;
  ListObjects(root, objects);
  CountOccurences(root, stats.occurrences, stats.triangleOccurrences);
  for (KXInteger i = 0; i < objects.GetCount(); ++i) {
    KXObject* object = objects.At(i).GetObject();
    if (KX3DAsGroup(object)) {
      AddTo(stats.groups, 1);
    } else if (KX3DGeometry* geometry = KX3DAsGeometry(object)) {
      AddTo(stats.geometries, 1);
      KX3DGeometry::Stats g;
      if (geometry->GetStats(g)) continue;
      AddTo(stats.vertices, g.vertices);
      AddTo(stats.triangles, g.triangles);
      AddTo(stats.stripTriangles, g.stripTriangles);
      AddTo(stats.fanTriangles, g.fanTriangles);
    } else if (object && object->GetType().Is(KX3DTexture::GetClassType())) {
      AddTo(stats.textures, 1);
      textures.Count(*static_cast<KX3DTexture*>(object), stats);
    }
  }
  return stats;
}

void CountOccurences(R<KX3DObject> const& root, int& occurrences, int& triangles) {
  KXTDictionary<R<KX3DObject>, PathCount> known;
  PathCount const count = CountPaths(root.Get(), known);
  AddTo(occurrences, count.paths);
  AddTo(triangles, count.triangles);
}

void ListObjects(R<KX3DObject> const& root, KXTHashtable<R<KXObject>>& objects) {
  KXTHashtable<R<KX3DObject>> visited;
  Walk(root.Get(), visited, [&objects](KX3DObject* object) {
    objects.Insert(R<KXObject>(object));
    if (KX3DMaterial const* material = object->material.Get()) {
      for (KX3DTexture* texture :
           {material->texture.Get(), material->normalMap.Get(), material->reflectionMap.Get(), material->lightMap.Get()})
        objects.Insert(R<KXObject>(texture));
    }
    return true;
  });
}

int KX3DGroup_CL::SaveXML(R<KXObject> const& object, KXXmlDom& element) {
  KX3DGroup const* group = GroupOf(object);
  element.name = u"Group";
  for (KX3DReference const& slot : group->children) {
    KXXmlDom* reference = element.children.Add();
    reference->name = u"Reference";
    if (Stream(*reference, KXString(u"Target"), KXChangeLogItem::GetID(slot.object.Get()))) return 1;
    for (int k = 0; k < 16; ++k)
      if (Stream(*reference, KXString(kPositions[k]), slot.transform.m[k])) return 1;
  }
  return 0;
}

int KX3DGroup_CL::RollbackXML(KXXmlDom const& element, R<KXObject> const& object) {
  KX3DGroup* group = GroupOf(object);
  group->children.RemoveAll();
  for (KXXmlDom const& reference : element.children) {
    if (reference.name != u"Reference") continue;
    KXInteger id;
    if (Unstream(reference, KXString(u"Target"), id)) return 1;
    KXTransform3 transform;
    for (int k = 0; k < 16; ++k)
      if (Unstream(reference, KXString(kPositions[k]), transform.m[k])) return 1;
    R<KX3DObject> target;
    target.SafeSet(KXChangeLogItem::GetObject(id));
    group->children.Add(KX3DReference(target, transform));
  }
  KX3DEvents::ModifiedAssembly(R<KX3DGroup>(group));
  return 0;
}

int KX3DGroup_CL::Instanciate(KXObject*& object) {
  object = new KX3DGroup;
  return 0;
}
