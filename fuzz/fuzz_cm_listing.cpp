// Repository directory listings from any bytes (they come from the
// repository service). Reading never crashes, never holds more entries than
// its bound, and a listing that reads writes a form that reads back to the
// same bytes.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "KXCMDirectory.h"
#include "KXMainThreadSection.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > (1u << 20)) return 0;
  KXMainThreadUnsafeScope section;
  KXStreamBufferConst input(data, static_cast<unsigned>(size));
  KXCMDirectory directory;
  if (directory.Unstream(input)) return 0;
  if (directory.GetEntries().GetCount() > KXCMDirectory::kMaxEntries) abort();
  KXStreamBufferMemory first, second;
  if (directory.Stream(first) || first.SetPos64(0)) abort();
  KXCMDirectory again;
  if (again.Unstream(first) || again.Stream(second)) abort();
  if (first.GetSize64() != second.GetSize64() ||
      std::memcmp(first.GetBuffer(), second.GetBuffer(), static_cast<size_t>(first.GetSize64())) != 0)
    abort();
  return 0;
}
