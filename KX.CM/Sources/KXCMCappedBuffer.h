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
    if (position + size > _limit) {
      KXError::SetNonSystemError(_source, __LINE__, _key) << static_cast<uint64_t>(_limit);
      return 1;
    }
    return KXStreamBufferMemory::Write(data, size);
  }

 private:
  char const* _source;
  char const* _key;
  uint64_t _limit;
};
