// An OBJ file from any bytes: reading never crashes; on success the group holds
// geometries whose every index names a vertex, and the graph is deleted
// whole.

#include <cstdint>
#include <cstdlib>

#include "KX3DGeometry.h"
#include "KX3DGroup.h"
#include "KX3DImportedGraph.h"
#include "KXOBJParser.h"
#include "KXError.h"
#include "KXMainThreadSection.h"
#include "KXStreamBufferConst.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > (1u << 20)) return 0;
  KXMainThreadUnsafeScope section;
  KXStreamBufferConst in(data, static_cast<unsigned>(size));
  auto* group = new KX3DGroup;
  if (KXOBJParser::Parse(in, *group) == 0) {
    for (KX3DReference const& child : group->children) {
      KX3DGeometryVisu mesh;
      if (static_cast<KX3DGeometry*>(child.object.Get())->Get(mesh, KX3DGeometry::All)) abort();
      for (KXInteger index : mesh.indices)
        if (index < 0 || index >= mesh.vertices.count) abort();
    }
  }
  KX3DDeleteImported(R<KX3DObject>(group));
  KXError::GetLastError().Clear();
  return 0;
}
