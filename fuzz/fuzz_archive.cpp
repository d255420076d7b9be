// Archive directories from any bytes. Reading never crashes nor reads out of
// bounds; an archive that opens gives every entry back, and rewriting one
// whose data is packed (one entry replaced, one deleted) gives an archive
// that opens again with the new entry.

#include <cstdint>
#include <cstdlib>

#include "KXArchive.h"
#include "KXError.h"
#include "KXMainThreadSection.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > (1u << 20)) return 0;
  KXMainThreadUnsafeScope section;
  KXStreamBufferConst input(data, static_cast<unsigned>(size));
  KXArchive archive;
  if (archive.OpenRead(R<KXStreamCursor>(&input)) == 0) {
    auto const& directory = archive.GetDirectory();
    for (KXInteger i = 0; i < directory.GetCount(); ++i) {
      KXStreamBufferMemory out;
      if (archive.Get(directory.KeyAt(i), out)) abort();  // entries lie in the data
      if (out.GetSize64() != directory.ValueAt(i).size) abort();
    }
    if (archive.Close()) abort();  // an archive open for reading closes without writing

    // Rewriting works on a copy; an archive whose entries do not tile its
    // data is refused for writing.
    KXStreamBufferMemory copy;
    if (size && copy.Write(data, static_cast<unsigned>(size))) abort();
    if (archive.OpenWrite(R<KXStreamCursor>(&copy))) {
      if (!KXError::GetLastError().HasKey("OpenWrite.NotPacked")) abort();
      KXError::GetLastError().Clear();
      return 0;
    }
    KXInteger count = archive.GetDirectory().GetCount();
    KXString first = count ? archive.GetDirectory().KeyAt(0) : KXString(u"new");
    KXString last = count ? archive.GetDirectory().KeyAt(count - 1) : KXString(u"other");
    KXStreamBufferConst bytes("fuzz", 4);
    if (archive.Set(first, bytes)) abort();
    if (first != last && archive.Delete(last)) abort();
    if (archive.Close()) abort();
    if (archive.OpenRead(R<KXStreamCursor>(&copy))) abort();
    KXStreamBufferMemory out;
    if (archive.Get(first, out) || out.GetSize64() != 4) abort();
  }
  KXError::GetLastError().Clear();
  return 0;
}
