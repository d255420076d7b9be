#include "KXStreamCursor.h"

#include "KXError.h"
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
  KXTList<unsigned char> block;
  if (compressor._CopyTo(target, block.AddSet(kZBlock), kZBlock)) return 1;
  return compressor.Close();
}
