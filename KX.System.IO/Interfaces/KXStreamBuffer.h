#pragma once
// KXStreamBuffer: the position, Read and Write of the streams that keep their
// bytes in one block of memory (the memory, constant and resource buffers).
// Each derived class provides the block, its size and how it resizes. Sizes
// and positions are 32-bit: a 64-bit value that does not fit is refused.

#include "KXStreamCursor.h"

class KXStreamBuffer : public KXStreamCursor {
  KX_DECLARE_TYPE()

 public:
  using KXStream::Read;

  KXStreamBuffer() : _position(0) {}
  ~KXStreamBuffer() override;

  /// Copies the bytes in at the position, growing the block first when they
  /// go past its end: 0, or 1 ("Write.NoData", "Write.TooLarge" past 4 GB, or
  /// the resize error).
  [[nodiscard]] int Write(void const* data, unsigned size) override;
  /// Copies out what lies between the position and the end (0 bytes at or
  /// after the end): 0, or 1 with "Read.NoTargetBuffer".
  [[nodiscard]] int Read(void* data, unsigned size, unsigned& done) override;
  /// Moves the position; past the end the block is resized to it (a read-only
  /// buffer fails but keeps the position): 0, or 1 ("SetPos.TooLarge" past
  /// 4 GB, or the resize error).
  [[nodiscard]] int SetPos64(uint64_t position) override;
  /// The position: 0.
  [[nodiscard]] int GetPos64(uint64_t& position) override;

  /// The first byte of the block (null while there is none).
  virtual unsigned char* GetBuffer() = 0;

 protected:
  KXUInteger _position;
};
