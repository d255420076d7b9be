#pragma once
// KXStreamCompressor: a stream that deflates what is written to it into
// another stream, or inflates what it reads from another stream (the zlib
// format of RFC 1950 around RFC 1951 deflate data, zlib's default window and
// memory settings). It is a writer or a reader at a time and never seeks.
// Every zlib call runs outside the main-thread section; the other stream is
// read and written with the section held (it releases it itself for its I/O).

#include <zlib.h>

#include "KXStream.h"

class KXStreamCompressor : public KXStream {
  KX_DECLARE_TYPE()

 public:
  using KXStream::Read;

  KXStreamCompressor();
  /// Closes the compressor, finishing a compressed stream being written.
  ~KXStreamCompressor() override;

  /// Closes, then prepares to inflate from source (not owned): 0, or 1 with
  /// "OpenRead.ZLib".
  [[nodiscard]] int OpenRead(R<KXStream> const& source);
  /// Closes, then prepares to deflate into target (not owned) at the given
  /// level: 0, or 1 with "OpenRead.ZLib".
  [[nodiscard]] int OpenWrite(R<KXStream> const& target, KXStream::Compression level);

  /// Decompressed bytes, as many as asked unless the zlib stream ends first:
  /// 0, or 1 ("Read.ZError" for corrupt data, "Read.Truncated" when the source
  /// ends before the zlib stream does; no entry without a live source).
  [[nodiscard]] int Read(void* data, unsigned size, unsigned& done) override;
  /// Bytes to compress: 0, or 1 ("Write.ZError"; no entry without a live target).
  [[nodiscard]] int Write(void const* data, unsigned size) override;
  /// Finishes the compressed stream when writing and releases the zlib state:
  /// 0, or 1 ("Close.ZError", or the target's write error; the state is kept
  /// so that a later Close can finish it). Closing a closed compressor gives 0.
  [[nodiscard]] int Close();

  enum Mode : int32_t { ModeClosed = 0, ModeReading = 1, ModeWriting = 2 };
  Mode GetMode() const { return _mode; }

 private:
  /// Ends the zlib state without finishing anything, and closes.
  void _Release();
  /// Writes the bytes held in the buffer and the produced ones after them
  /// to the target; on failure they stay held for the next attempt.
  [[nodiscard]] int _Deliver(KXStream& target, unsigned produced);

  Mode _mode;
  R<KXStream> _other;
  z_stream _z;
  /// Reading: the zlib stream has ended. Writing: unused.
  bool _ended;
  /// Reading: the last inflate filled the caller's room, so it may hold
  /// output back even without input.
  bool _outputPending;
  /// Writing: compressed bytes at the start of the buffer that the target
  /// has not taken yet.
  unsigned _held;
  unsigned char _buffer[4096];
};
