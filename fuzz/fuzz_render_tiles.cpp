// The render service's tile list ("/GetImage/") from any bytes: the first
// byte chooses the task's size (a whole or a clipped tile) and the image's
// layers, the rest is the list. Reading never crashes, reads out of bounds
// or allocates beyond one tile; every tile read has the task's size and at
// most the image's layers.

#include <cstdint>
#include <cstdlib>

#include "KX3DRenderServiceAnswer.h"
#include "KXError.h"
#include "KXKey.h"
#include "KXMainThreadSection.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"
#include "KXUIHDRImage.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  KXMainThreadUnsafeScope section;
  int const width = (data[0] & 1) ? 64 : 1 + (data[0] >> 2) % 64;
  int const height = (data[0] & 2) ? 64 : 1 + (data[0] >> 3) % 64;
  int const layers = 1 + (data[0] >> 7);
  KXStreamBufferConst input(data + 1, static_cast<unsigned>(size - 1));
  uint32_t count = 0;
  if (KX3DRenderServiceAnswer::ReadCount(input, 6, count) == 0) {
    if (count > 6) abort();
    for (uint32_t i = 0; i < count; ++i) {
      KXKey key;
      KXStreamBufferMemory bytes;
      if (KX3DRenderServiceAnswer::ReadEntry(input, key, bytes)) break;
      if (bytes.GetSize64() > KX3DRenderServiceAnswer::kMaxTileBytes) abort();
      KXUIHDRImage tile;
      if (KX3DRenderServiceAnswer::LoadTile(bytes, width, height, layers, tile) == 0 &&
          (tile.GetWidth() != width || tile.GetHeight() != height || tile.GetLayerCount() > layers))
        abort();
    }
  }
  KXError::GetLastError().Clear();
  return 0;
}
