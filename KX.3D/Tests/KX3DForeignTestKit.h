#pragma once
// Loading a foreign file through its streamer in the test's own process,
// and the world triangles and strips of the document's scene.

#include <memory>
#include <string>
#include <vector>

#include "KX3DDoc.h"
#include "KX3DDocStreamer.h"
#include "KX3DDocVisu.h"
#include "KX3DGeometry.h"
#include "KX3DGeometryVisu.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KX3DPolyline.h"
#include "KXError.h"
#include "KXFactories.h"
#include "KXStreamBufferMemory.h"

namespace KXTest {

struct WorldTriangle {
  KXPoint3 p[3];
};

/// What a scene holds, walked down to the world.
struct SceneContent {
  std::vector<WorldTriangle> triangles;
  std::vector<std::vector<KXPoint3>> strips;
  /// One per mesh, in walk order.
  std::vector<KX3DGeometry*> meshes;
  std::vector<KX3DPolyline*> polylines;
  int groups = 0;
};

inline void Walk(KX3DObject* object, KXTransform3 const& toWorld, SceneContent& out, int depth = 0) {
  if (!object || depth > 600) return;
  if (object->GetType().Is(KX3DGroup::GetClassType())) {
    ++out.groups;
    for (KX3DReference const& child : static_cast<KX3DGroup*>(object)->children) {
      KXTransform3 m = toWorld;
      child.AddTransfo(m);
      Walk(child.object.Get(), m, out, depth + 1);
    }
  } else if (object->GetType().Is(KX3DGeometry::GetClassType())) {
    auto* geometry = static_cast<KX3DGeometry*>(object);
    out.meshes.push_back(geometry);
    KX3DGeometryVisu mesh;
    if (geometry->Get(mesh, KX3DGeometry::All)) return;
    KX3DGeometryVisu::Iterator it = mesh.GetIterator();
    for (int a, b, c; mesh.GetNextTriangle(it, a, b, c);)
      out.triangles.push_back({{toWorld * mesh.vertices[a].position, toWorld * mesh.vertices[b].position,
                                toWorld * mesh.vertices[c].position}});
  } else if (object->GetType().Is(KX3DPolyline::GetClassType())) {
    auto* line = static_cast<KX3DPolyline*>(object);
    out.polylines.push_back(line);
    KXInteger at = 0;
    for (KXInteger n : line->strips) {
      std::vector<KXPoint3> strip;
      for (KXInteger i = 0; i < n && at + i < line->points.GetCount(); ++i) strip.push_back(toWorld * line->points[at + i]);
      out.strips.push_back(strip);
      at += n;
    }
  }
}

/// A document loaded by the streamer of the extension, deleted at the end.
struct Loaded {
  int result = 1;
  R<KX3DDoc> doc;
  ~Loaded() { delete doc.Get(); }
  KX3DScene* Scene() const { return doc ? doc->Get3DScene().Get() : nullptr; }
  SceneContent Content() const {
    SceneContent out;
    if (KX3DScene* scene = Scene()) Walk(scene->GetObject().Get(), KXTransform3(), out);
    return out;
  }
};

/// Loads the bytes as a file of the extension (such as "DAE") named name.
inline std::unique_ptr<Loaded> LoadAs(char16_t const* extension, std::string const& bytes,
                                      KXString const& name = KXString(u"memory.file")) {
  auto loaded = std::make_unique<Loaded>();
  std::unique_ptr<KX3DDocStreamer> streamer(KX3DDocStreamerFactory(KXString(u"KX3DDocStreamer") + extension));
  if (!streamer) return loaded;
  KXStreamBufferMemory memory;
  if (memory.Write(bytes.data(), static_cast<unsigned>(bytes.size())) || memory.SetPos64(0)) return loaded;
  KXError::GetLastError().Clear();
  loaded->result = streamer->Load(name, memory, loaded->doc);
  return loaded;
}

}  // namespace KXTest
