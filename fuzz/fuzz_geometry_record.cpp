// The compact geometry record from any bytes: Unstream either refuses the
// bytes with a reason or accepts a record that Get expands in every mode,
// whose triangles name existing vertices, and that Stream gives back byte
// for byte.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "KX3DGeometry.h"
#include "KXError.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > (1u << 20)) return 0;
  KXStreamBufferConst in(data, static_cast<unsigned>(size));
  KX3DGeometry geometry;
  geometry.sphere = KXSphere(250, KXPoint3(1, -2, 3));
  if (geometry.Unstream(in)) {
    if (KXError::GetLastError().GetCount() == 0) abort();  // a refusal says why
    KXError::GetLastError().Clear();
    return 0;
  }
  uint64_t consumed = 0;
  if (in.GetPos64(consumed)) abort();
  KXStreamBufferMemory out;
  if (geometry.Stream(out) || out.GetSize64() != consumed || memcmp(out.GetBuffer(), data, consumed) != 0) abort();

  for (KX3DGeometry::GetMode mode : {KX3DGeometry::Vertices, KX3DGeometry::Positions, KX3DGeometry::NoNormals,
                                     KX3DGeometry::All}) {
    KX3DGeometryVisu mesh;
    if (geometry.Get(mesh, mode)) abort();
    KX3DGeometryVisu::Iterator it = mesh.GetIterator();
    int a, b, c;
    while (mesh.GetNextTriangle(it, a, b, c))
      for (int v : {a, b, c})
        if (v < 0 || v >= mesh.vertices.count) abort();
  }
  KX3DGeometry::Stats stats;
  if (geometry.GetStats(stats)) abort();
  (void)geometry.IsExtrusionLike();
  return 0;
}
