// HDR files from any bytes. Reading never crashes nor reads out of bounds; a
// file that reads has a size within the caps, and saving it again gives a
// file that reads back the same.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "KXError.h"
#include "KXMainThreadSection.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"
#include "KXUIHDRImage.h"

namespace {

// Sizes within the caps may still ask for gigabytes, more than a fuzzing
// process may take: those inputs are passed over.
bool Affordable(uint8_t const* data, size_t size) {
  if (size < 20) return true;
  int32_t w, h, layers;
  std::memcpy(&w, data + 8, 4);
  std::memcpy(&h, data + 12, 4);
  std::memcpy(&layers, data + 16, 4);
  // Sizes beyond the caps are refused before any allocation.
  if (w <= 0 || h <= 0 || w > KXUIHDRImage::kMaxSide || h > KXUIHDRImage::kMaxSide) return true;
  int64_t floats = static_cast<int64_t>(w) * h * (3 + (layers > 0 && layers <= 16 ? layers : 0));
  return floats * 4 <= (64 << 20);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > (1u << 20) || !Affordable(data, size)) return 0;
  KXMainThreadUnsafeScope section;
  KXStreamBufferConst input(data, static_cast<unsigned>(size));
  KXUIHDRImage image;
  if (image.Load(input) == 0 && image.GetPixels()) {
    if (image.GetWidth() > KXUIHDRImage::kMaxSide || image.GetHeight() > KXUIHDRImage::kMaxSide ||
        image.GetLayerCount() > KXUIHDRImage::kMaxLayers)
      abort();
    KXStreamBufferMemory saved;
    if (image.Save(saved) || saved.SetPos64(0)) abort();
    KXUIHDRImage again;
    if (again.Load(saved) || again.GetWidth() != image.GetWidth() || again.GetLayerCount() != image.GetLayerCount())
      abort();
    size_t n = static_cast<size_t>(image.GetWidth()) * static_cast<size_t>(image.GetHeight());
    if (std::memcmp(again.GetPixels(), image.GetPixels(), n * sizeof(KXUIFColor)) != 0) abort();
  }
  KXError::GetLastError().Clear();
  return 0;
}
