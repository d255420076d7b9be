#include "KXStreamCursor.h"

#include "KXError.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamCompressor.h"

namespace {

char const kSource[] = "KX.System.IO/Sources/KXStreamCursor";

// Whole streams pass through zlib in large blocks: inflate and deflate run
// their fast paths on long runs, and far fewer calls cross the section.
constexpr unsigned kZBlock = 64 * 1024;

}  // namespace

KX_DEFINE_TYPE(KXStreamCursor, KXStream)

KXStreamCursor::~KXStreamCursor() = default;

int KXStreamCursor::CompressTo(KXStream& target, KXStream::Compression level) {
  // The header holds the size of what is compressed: the rest of the stream.
  uint64_t position;
  if (GetPos64(position)) return 1;
  uint64_t size = GetSize64();
  uint64_t rest = position < size ? size - position : 0;
  if (rest > UINT32_MAX) {
    KXError::SetNonSystemError(kSource, __LINE__, "CompressTo.TooLarge") << KXString::Format(static_cast<double>(rest));
    return 1;
  }
  if (target.WriteUInt(static_cast<unsigned>(rest))) return 1;
  KXStreamCompressor compressor;
  if (compressor.OpenWrite(R<KXStream>(&target), level)) return 1;
  KXTList<unsigned char> block;
  if (_CopyTo(compressor, block.AddSet(kZBlock), kZBlock)) return 1;
  return compressor.Close();
}

int KXStreamCursor::UncompressTo(KXStream& target) {
  int size;
  if (ReadInt(size)) return 1;
  KXStreamCompressor compressor;
  if (compressor.OpenRead(R<KXStream>(this))) return 1;
  // A plain memory buffer written at its end is inflated into in place.
  if (&target.GetType() == &KXStreamBufferMemory::GetClassType()) {
    auto& memory = static_cast<KXStreamBufferMemory&>(target);
    uint64_t at;
    if (!memory.GetPos64(at) && at == memory.GetSize64()) {
      if (_InflateInto(compressor, memory, static_cast<uint32_t>(size))) return 1;
      return compressor.Close();
    }
  }
  KXTList<unsigned char> block;
  if (compressor._CopyTo(target, block.AddSet(kZBlock), kZBlock)) return 1;
  return compressor.Close();
}

int KXStreamCursor::_InflateInto(KXStreamCompressor& compressor, KXStreamBufferMemory& memory, uint32_t announced) {
  // The announced size sizes the block up front, so that it is not copied as
  // it grows; a false header cannot make it larger than what the rest of
  // this stream could inflate to (zlib's ratio is at most 1,032 to 1).
  uint64_t here = 0;
  (void)GetPos64(here);
  uint64_t total = GetSize64();
  uint64_t bound = (total > here ? total - here : 0) * 1032 + kZBlock;
  uint64_t room = announced < bound ? announced : bound;
  if (room > UINT32_MAX - memory.GetSize64()) room = UINT32_MAX - memory.GetSize64();
  KXUInteger available;
  if (room && !memory._AppendRoom(static_cast<KXUInteger>(room), available)) return 1;
  for (;;) {
    uint64_t size = memory.GetSize64();
    available = memory.GetCapacity() - static_cast<KXUInteger>(size);
    unsigned done;
    if (available == 0) {
      // The block is full: whatever comes now goes through a small block and
      // makes the buffer grow as writes do.
      unsigned char block[4096];
      if (compressor.Read(block, sizeof block, done)) return 1;
      if (done == 0) return 0;
      if (memory.Write(block, done)) return 1;
      continue;
    }
    if (compressor.Read(memory.GetBuffer() + size, available, done)) return 1;
    if (done == 0) return 0;
    memory._AppendDone(done);
  }
}
