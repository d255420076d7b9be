// A VRML file from any bytes: reading never crashes; on success every
// geometry of the graph (each object looked at once) expands with its
// indices naming vertices and no uncompressed leaf is left; every object
// made is deleted (leaks are reported by the sanitizer).

#include <cstdint>
#include <cstdlib>
#include <unordered_set>

#include "KX3DGeometry.h"
#include "KX3DGeometryUncompressed.h"
#include "KX3DGroup.h"
#include "KX3DImportedGraph.h"
#include "KXError.h"
#include "KXFilePath.h"
#include "KXMainThreadSection.h"
#include "KXStreamBufferConst.h"
#include "KXVRMLParser.h"

namespace {

void Check(KX3DObject* object, int depth, std::unordered_set<KX3DObject*>& seen) {
  if (!object || depth > 300) abort();
  if (!seen.insert(object).second) return;
  if (object->GetType().Is(KX3DGeometryUncompressed::GetClassType())) abort();
  if (object->GetType().Is(KX3DGroup::GetClassType())) {
    for (KX3DReference const& child : static_cast<KX3DGroup*>(object)->children) Check(child.object.Get(), depth + 1, seen);
    return;
  }
  KX3DGeometryVisu mesh;
  if (static_cast<KX3DGeometry*>(object)->Get(mesh, KX3DGeometry::All)) abort();
  for (KXInteger index : mesh.indices)
    if (index < 0 || index >= mesh.vertices.count) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > (1u << 20)) return 0;
  KXMainThreadUnsafeScope section;
  KXStreamBufferConst in(data, static_cast<unsigned>(size));
  auto* group = new KX3DGroup;
  if (KXVRMLParser::Parse(in, *group, KXFilePath(u"/nonexistent")) == 0) {
    std::unordered_set<KX3DObject*> seen;
    Check(group, 0, seen);
  }
  KX3DDeleteImported(R<KX3DObject>(group));
  KXError::GetLastError().Clear();
  return 0;
}
