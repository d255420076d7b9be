// Pictures from any bytes. Decoding never crashes nor reads out of bounds; a
// picture that decodes has a size within the caps and every pixel, and a
// picture that fails leaves the buffer empty.

#include <cstdint>
#include <cstdlib>

#include "KXError.h"
#include "KXMainThreadSection.h"
#include "KXStreamBufferConst.h"
#include "KXUIImageData.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > (1u << 20)) return 0;
  KXMainThreadUnsafeScope section;
  KXStreamBufferConst input(data, static_cast<unsigned>(size));
  KXUIImageData image;
  if (image.Load(input) == 0) {
    if (!image.GetPixels() || image.GetWidth() > KXUIImageData::kMaxSide || image.GetHeight() > KXUIImageData::kMaxSide)
      abort();
    // Every pixel was written: reading them all is defined.
    KXUInteger sum = 0;
    KXInteger n = image.GetWidth() * image.GetHeight();
    for (KXInteger i = 0; i < n; ++i) sum += image.GetPixels()[i].value;
    if (sum == 0x12345678u) KXError::GetLastError().Clear();
  } else if (image.GetPixels() || image.GetWidth() || image.GetHeight()) {
    abort();
  }
  KXError::GetLastError().Clear();
  return 0;
}
