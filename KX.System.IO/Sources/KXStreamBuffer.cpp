#include "KXStreamBuffer.h"

#include <cstring>

#include "KXError.h"

namespace {
char const kSource[] = "KX.System.IO/Sources/KXStreamBuffer";
}

KX_DEFINE_TYPE(KXStreamBuffer, KXStreamCursor)

KXStreamBuffer::~KXStreamBuffer() = default;

int KXStreamBuffer::Write(void const* data, unsigned size) {
  if (size == 0) return 0;
  if (!data) {
    KXError::SetNonSystemError(kSource, __LINE__, "Write.NoData");
    return 1;
  }
  uint64_t end = uint64_t{_position} + size;
  if (end > UINT32_MAX) {
    KXError::SetNonSystemError(kSource, __LINE__, "Write.TooLarge") << size;
    return 1;
  }
  if (end > GetSize64() && Resize64(end)) return 1;
  std::memcpy(GetBuffer() + _position, data, size);
  _position = static_cast<KXUInteger>(end);
  return 0;
}

int KXStreamBuffer::Read(void* data, unsigned size, unsigned& done) {
  done = 0;
  if (size == 0) return 0;
  if (!data) {
    KXError::SetNonSystemError(kSource, __LINE__, "Read.NoTargetBuffer");
    return 1;
  }
  uint64_t total = GetSize64();
  if (_position >= total) return 0;
  uint64_t left = total - _position;
  unsigned count = left < size ? static_cast<unsigned>(left) : size;
  std::memcpy(data, GetBuffer() + _position, count);
  _position += count;
  done = count;
  return 0;
}

int KXStreamBuffer::SetPos64(uint64_t position) {
  if (position > UINT32_MAX) {
    KXError::SetNonSystemError(kSource, __LINE__, "SetPos.TooLarge") << KXString::Format(static_cast<double>(position));
    return 1;
  }
  _position = static_cast<KXUInteger>(position);
  if (position > GetSize64()) return Resize64(position);
  return 0;
}

int KXStreamBuffer::GetPos64(uint64_t& position) {
  position = _position;
  return 0;
}
