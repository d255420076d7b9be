// The repository service's answers to "/ConfGet" (first byte even) and
// "/ConfHash" (odd) from any bytes. Reading never crashes, and never takes
// more entries than the answer holds or its bound allows.

#include <cstdint>
#include <cstdlib>

#include "KXCMFormats.h"
#include "KXMainThreadSection.h"
#include "KXStreamBufferConst.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  KXMainThreadUnsafeScope section;
  KXStreamBufferConst input(data + 1, static_cast<unsigned>(size - 1));
  if (data[0] & 1) {
    KXTList<KXCMFormats::PacketHash> entries;
    (void)KXCMFormats::ReadPacketHashAnswer(input, entries);
    if (static_cast<size_t>(entries.GetCount()) * 56 > size) abort();
    return 0;
  }
  KXTList<KXCMFormats::Entry> entries;
  (void)KXCMFormats::ReadDocumentAnswer(input, entries);
  if (static_cast<size_t>(entries.GetCount()) * 72 > size) abort();
  return 0;
}
