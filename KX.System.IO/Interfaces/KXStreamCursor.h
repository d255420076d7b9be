#pragma once
// KXStreamCursor: the base of the streams that know a size and a position
// (files, memory buffers, resources, HTTP responses). Each derived class says
// what size and position mean for it. It adds the compressed form of a whole
// stream: a 32-bit little-endian size, then one zlib stream.

#include <cstdint>

#include "KXStream.h"

class KXStreamBufferMemory;
class KXStreamCompressor;

class KXStreamCursor : public KXStream {
  KX_DECLARE_TYPE()

 public:
  ~KXStreamCursor() override;

  /// The size (a value, not a status).
  virtual uint64_t GetSize64() = 0;
  /// Sets the size: 0 or 1.
  [[nodiscard]] virtual int Resize64(uint64_t size) = 0;
  /// Sets the position: 0 or 1.
  [[nodiscard]] virtual int SetPos64(uint64_t position) = 0;
  /// The position: 0 or 1.
  [[nodiscard]] virtual int GetPos64(uint64_t& position) = 0;

  /// Writes the compressed form of the rest of this stream into target: the
  /// size of the rest as a 32-bit value, then one zlib stream. 0, or 1
  /// ("CompressTo.TooLarge" when the size does not fit in 32 bits, or the
  /// compressor's keys).
  [[nodiscard]] int CompressTo(KXStream& target, KXStream::Compression level);
  /// Reads a compressed form from here and writes the uncompressed bytes into
  /// target: 0, or 1 ("Read.OutOfBound" without a size, "Read.ZError" for
  /// corrupt data, "Read.Truncated" when the zlib stream is cut short).
  [[nodiscard]] int UncompressTo(KXStream& target);

 private:
  /// Inflates the rest of the compressor's stream at the end of a memory buffer.
  [[nodiscard]] int _InflateInto(KXStreamCompressor& compressor, KXStreamBufferMemory& memory, uint32_t announced);
};
