#pragma once
// The check shared by the fuzz targets of the mesh readers: reading any bytes
// never crashes; on success every geometry of the group expands and each of
// its indices names a vertex; the graph is then deleted whole.

#include <cstdint>
#include <cstdlib>

#include "KX3DGeometry.h"
#include "KX3DGroup.h"
#include "KX3DImportedGraph.h"
#include "KXError.h"
#include "KXMainThreadSection.h"
#include "KXStreamBufferConst.h"

template <int (*Parse)(KXStream&, KX3DGroup&)>
int FuzzMeshImport(uint8_t const* data, size_t size) {
  if (size > (1u << 20)) return 0;
  KXMainThreadUnsafeScope section;
  KXStreamBufferConst in(data, static_cast<unsigned>(size));
  auto* group = new KX3DGroup;
  if (Parse(in, *group) == 0) {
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
