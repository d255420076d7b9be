// Cube maps and cube-map lists from any bytes (the first byte chooses which):
// Unstream either refuses the bytes with a reason or gives faces that were
// decoded whole, and a list never holds more maps than its bytes could.

#include <cstdint>
#include <cstdlib>

#include "KX3DCubeMap.h"
#include "KXError.h"
#include "KXStreamBufferConst.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  KXStreamBufferConst in(data + 1, static_cast<unsigned>(size - 1));
  if (data[0] & 1) {
    KXTList<R<KX3DCubeMap>> maps;
    int const failed = KX3DCubeMap::Unstream(in, maps);
    if (failed && KXError::GetLastError().GetCount() == 0) abort();
    // Every map read takes at least six lengths, and a list holds at most
    // 64 maps.
    if (static_cast<size_t>(maps.count) * 24 > size || maps.count > 64) abort();
    for (R<KX3DCubeMap> const& map : maps) delete map.Get();
  } else {
    KX3DCubeMap map;
    if (map.Unstream(in)) {
      if (KXError::GetLastError().GetCount() == 0) abort();  // a refusal says why
    } else {
      for (KXUIImageData const& face : map.faces)
        if (face.GetWidth() < 0 || (face.GetWidth() > 0 && !face.GetPixels())) abort();
    }
  }
  KXError::GetLastError().Clear();
  return 0;
}
