// The local cache's configuration and packets files from any bytes (another
// process, or a crash, may have left them). The first byte chooses the
// form. Reading never crashes and never allocates for counts the file does
// not hold; what reads writes a file that reads back alike.

#include <cstdint>
#include <cstdlib>

#include "KXCMFormats.h"
#include "KXMainThreadSection.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  KXMainThreadUnsafeScope section;
  KXStreamBufferConst input(data + 1, static_cast<unsigned>(size - 1));
  KXStreamBufferMemory written;
  if (data[0] & 1) {
    KXCMFormats::Packets packets, again;
    if (KXCMFormats::ReadPackets(input, packets)) return 0;
    if (KXCMFormats::WritePackets(written, packets) || written.SetPos64(0)) abort();
    if (KXCMFormats::ReadPackets(written, again) || again.GetCount() != packets.GetCount()) abort();
    return 0;
  }
  KXCMFormats::Configuration table, again;
  if (KXCMFormats::ReadConfiguration(input, u"fuzz", table)) return 0;
  if (KXCMFormats::WriteConfiguration(written, table) || written.SetPos64(0)) abort();
  if (KXCMFormats::ReadConfiguration(written, u"fuzz", again) || again.GetCount() != table.GetCount()) abort();
  return 0;
}
