// Shadow files from any bytes. Reading never crashes nor reads out of
// bounds; a file that reads gives a mask whose pixels are all black with
// some opacity.

#include <cstdint>
#include <cstdlib>

#include "KX3DShadow.h"
#include "KXError.h"
#include "KXMainThreadSection.h"
#include "KXStreamBufferConst.h"
#include "KXUIImageData.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > (1u << 16)) return 0;
  KXMainThreadUnsafeScope section;
  KXStreamBufferConst input(data, static_cast<unsigned>(size));
  KX3DShadow shadow;
  KXBox const box(KXPoint3(-100, -100, 0), KXPoint3(100, 100, 50));
  if (shadow.Create(box, input) == 0) {
    KXUIImageData mask;
    if (shadow.image.GetImageData(mask)) abort();
    for (KXInteger i = 0; i < mask.GetWidth() * mask.GetHeight(); ++i)
      if ((mask.GetPixels()[i].value & 0xFFFFFFu) != 0) abort();
  }
  KXError::GetLastError().Clear();
  return 0;
}
