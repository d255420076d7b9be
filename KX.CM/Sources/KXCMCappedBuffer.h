#pragma once
// A memory stream that refuses to grow past a limit, for data from outside
// that is read whole before it is checked (downloads, records, thumbnails):
// the write that would pass the limit fails with the owner's
// "<Operation>.TooLarge" key and the limit, so nothing larger is ever held.

#include <cstdint>

#include "KXError.h"
#include "KXStreamBufferMemory.h"

class KXCMCappedBuffer : public KXStreamBufferMemory {
 public:
  /// source and key are literals that outlive the buffer.
  KXCMCappedBuffer(char const* source, char const* key, uint64_t limit) : _source(source), _key(key), _limit(limit) {}

  [[nodiscard]] int Write(void const* data, unsigned size) override {
    uint64_t position = _position;
    if (position + size > _limit) return _TooLarge();
    return KXStreamBufferMemory::Write(data, size);
  }

  /// Appends the rest of source, read straight into the buffer in large
  /// pieces after making room for expected bytes (the size the source
  /// announced; 0 when unknown): 0, or 1 with the limit's error or the
  /// source's.
  [[nodiscard]] int ReadAll(KXStream& source, uint64_t expected) {
    if (GetSize64() + expected > _limit) return _TooLarge();
    uint64_t goal = GetSize64() + expected;
    for (;;) {
      // One byte past the limit may be read, so that a longer source is seen.
      uint64_t left = _limit + 1 - GetSize64();
      uint64_t want = goal > GetSize64() ? goal - GetSize64() : kPiece;
      if (want < kPiece) want = kPiece;
      if (want > left) want = left;
      KXUInteger room;
      unsigned char* at = _AppendRoom(static_cast<KXUInteger>(want), room);
      if (!at) return 1;
      unsigned done;
      if (source.Read(at, static_cast<unsigned>(want), done)) return 1;
      if (done == 0) return 0;
      _AppendDone(done);
      if (GetSize64() > _limit) return _TooLarge();
    }
  }

 private:
  static constexpr uint64_t kPiece = 256u * 1024u;

  int _TooLarge() {
    KXError::SetNonSystemError(_source, __LINE__, _key) << static_cast<uint64_t>(_limit);
    return 1;
  }

  char const* _source;
  char const* _key;
  uint64_t _limit;
};
