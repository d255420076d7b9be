#pragma once
// KXStreamBufferMemory: the system's general in-memory file, a block of the
// process heap that it owns and that grows by doubling from 512 bytes, so
// that long runs of small writes stay linear. Bytes between the old end and
// a new end reached by SetPos64 or Resize64 read as zeros.

#include "KXStreamBuffer.h"

class KXStreamBufferMemory : public KXStreamBuffer {
  KX_DECLARE_TYPE()

 public:
  using KXStream::Read;

  KXStreamBufferMemory() : _data(nullptr), _capacity(0), _size(0) {}
  ~KXStreamBufferMemory() override;

  [[nodiscard]] int Write(void const* data, unsigned size) override;
  /// The block, null while nothing was allocated.
  unsigned char* GetBuffer() override { return _data; }
  uint64_t GetSize64() override { return _size; }
  /// Sets the size, growing the block when needed (the content is kept; a
  /// smaller size keeps the block and the position): 0, or 1 with
  /// "Resize.MemoryAllocation" or "Resize.TooLarge" (past 4 GB).
  [[nodiscard]] int Resize64(uint64_t size) override;
  /// Size 0 and position 0; the block is kept for reuse.
  void Reset() {
    _size = 0;
    _position = 0;
  }
  /// Bytes allocated.
  KXUInteger GetCapacity() const { return _capacity; }

  /// For producers that write in place (decompression): makes room for at
  /// least n bytes after the end without changing the size, and gives the
  /// address of the end and the room there (available), or null with
  /// "Resize.MemoryAllocation" or "Resize.TooLarge".
  unsigned char* _AppendRoom(KXUInteger n, KXUInteger& available);
  /// Takes n bytes written at the end as content: size and position move to
  /// the new end (n must not exceed the room given).
  void _AppendDone(KXUInteger n) {
    _size += n;
    _position = _size;
  }

 private:
  /// Makes the capacity at least n: 0, or 1 with "Resize.MemoryAllocation".
  [[nodiscard]] int _Reserve(KXUInteger n);

  unsigned char* _data;
  KXUInteger _capacity;
  KXUInteger _size;
};
