#pragma once
// Streams for the stream tests: a source that hands out its bytes a few at a
// time (as files, readers and sockets may), a sink that collects bytes, and
// one whose every operation fails.

#include <string>

#include "KXError.h"
#include "KXStream.h"
#include "KXStreamBufferMemory.h"

namespace KXTestStreams {

/// Reads deliver at most `step` bytes each (0: as many as asked).
class Trickle : public KXStream {
 public:
  using KXStream::Read;
  explicit Trickle(std::string data, unsigned step = 1) : _data(std::move(data)), _step(step) {}
  int Read(void* data, unsigned size, unsigned& done) override {
    size_t left = _data.size() - _at;
    unsigned n = size;
    if (_step && n > _step) n = _step;
    if (n > left) n = static_cast<unsigned>(left);
    _data.copy(static_cast<char*>(data), n, _at);
    _at += n;
    done = n;
    ++reads;
    return 0;
  }
  int Write(void const* data, unsigned size) override {
    written.append(static_cast<char const*>(data), size);
    ++writes;
    return 0;
  }
  size_t Consumed() const { return _at; }
  std::string written;
  int reads = 0;
  int writes = 0;

 private:
  std::string _data;
  size_t _at = 0;
  unsigned _step;
};

/// Every read and write fails with "Test.Failed".
class Broken : public KXStream {
 public:
  using KXStream::Read;
  int Read(void*, unsigned, unsigned& done) override {
    done = 0;
    KXError::SetNonSystemError("KX.System.IO/Tests/Broken", __LINE__, "Test.Failed");
    return 1;
  }
  int Write(void const*, unsigned) override {
    KXError::SetNonSystemError("KX.System.IO/Tests/Broken", __LINE__, "Test.Failed");
    return 1;
  }
};

/// The bytes of a memory buffer.
inline std::string Bytes(KXStreamBufferMemory& m) {
  return std::string(reinterpret_cast<char const*>(m.GetBuffer()), static_cast<size_t>(m.GetSize64()));
}

/// Pseudo-random bytes, the same for the same seed.
inline std::string RandomBytes(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    s[i] = static_cast<char>(seed >> 24);
  }
  return s;
}

inline char const* FirstKey() {
  char const* key = KXError::GetLastError().GetFirstKey();
  return key ? key : "";
}

}  // namespace KXTestStreams
