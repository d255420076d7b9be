#pragma once
// The check shared by the fuzz targets of the foreign-model streamers: any
// bytes load or fail without crashing; a loaded document's meshes all
// expand and each index names a vertex; the document is then deleted whole.

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "KX3DDoc.h"
#include "KX3DDocStreamer.h"
#include "KX3DGeometry.h"
#include "KX3DGeometryVisu.h"
#include "KX3DGroup.h"
#include "KX3DScene.h"
#include "KXError.h"
#include "KXFactories.h"
#include "KXMainThreadSection.h"
#include "KXStreamBufferMemory.h"

inline void FuzzCheckMeshes(KX3DObject* object, int depth) {
  if (!object || depth > 1000) return;
  if (object->GetType().Is(KX3DGroup::GetClassType())) {
    for (KX3DReference const& child : static_cast<KX3DGroup*>(object)->children) FuzzCheckMeshes(child.object.Get(), depth + 1);
  } else if (object->GetType().Is(KX3DGeometry::GetClassType())) {
    KX3DGeometryVisu mesh;
    if (static_cast<KX3DGeometry*>(object)->Get(mesh, KX3DGeometry::All)) abort();
    for (KXInteger index : mesh.indices)
      if (index < 0 || index >= mesh.vertices.count) abort();
  }
}

inline int FuzzDocImport(char16_t const* streamerName, uint8_t const* data, size_t size) {
  if (size > (1u << 20)) return 0;
  KXMainThreadUnsafeScope section;
  std::unique_ptr<KX3DDocStreamer> streamer(KX3DDocStreamerFactory(KXString(streamerName)));
  if (!streamer) abort();
  KXStreamBufferMemory in;
  if (size && in.Write(data, static_cast<unsigned>(size))) abort();
  if (in.SetPos64(0)) abort();
  R<KX3DDoc> doc;
  if (streamer->Load(KXString(u"memory/fuzz.file"), in, doc) == 0) {
    if (!doc) abort();
    FuzzCheckMeshes(doc->Get3DScene()->GetObject().Get(), 0);
  }
  delete doc.Get();
  KXError::GetLastError().Clear();
  return 0;
}
