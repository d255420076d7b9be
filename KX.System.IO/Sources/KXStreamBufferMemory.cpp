#include "KXStreamBufferMemory.h"

#include <cstdlib>
#include <cstring>

#include "KXError.h"

namespace {
char const kSource[] = "KX.System.IO/Sources/KXStreamBufferMemory";
}

KX_DEFINE_TYPE(KXStreamBufferMemory, KXStreamBuffer)

KXStreamBufferMemory::~KXStreamBufferMemory() { std::free(_data); }

int KXStreamBufferMemory::_Reserve(KXUInteger n) {
  if (n <= _capacity) return 0;
  uint64_t capacity = _capacity ? _capacity : 512;
  while (capacity < n) capacity *= 2;
  if (capacity > UINT32_MAX) capacity = UINT32_MAX;
  void* block = std::realloc(_data, static_cast<size_t>(capacity));
  if (!block) {
    KXError::SetNonSystemError(kSource, __LINE__, "Resize.MemoryAllocation") << n;
    return 1;
  }
  _data = static_cast<unsigned char*>(block);
  _capacity = static_cast<KXUInteger>(capacity);
  return 0;
}

int KXStreamBufferMemory::Resize64(uint64_t size) {
  if (size > UINT32_MAX) {
    KXError::SetNonSystemError(kSource, __LINE__, "Resize.TooLarge") << KXString::Format(static_cast<double>(size));
    return 1;
  }
  KXUInteger n = static_cast<KXUInteger>(size);
  if (_Reserve(n)) return 1;
  if (n > _size) std::memset(_data + _size, 0, n - _size);
  _size = n;
  return 0;
}

int KXStreamBufferMemory::Write(void const* data, unsigned size) {
  // Appending is the common case: grow without clearing what the copy fills.
  uint64_t end = uint64_t{_position} + size;
  if (!data || size == 0 || end > UINT32_MAX || end <= _size) return KXStreamBuffer::Write(data, size);
  if (_Reserve(static_cast<KXUInteger>(end))) return 1;
  if (_position > _size) std::memset(_data + _size, 0, _position - _size);
  std::memcpy(_data + _position, data, size);
  _size = _position = static_cast<KXUInteger>(end);
  return 0;
}

unsigned char* KXStreamBufferMemory::_AppendRoom(KXUInteger n, KXUInteger& available) {
  available = 0;
  if (uint64_t{_size} + n > UINT32_MAX) {
    KXError::SetNonSystemError(kSource, __LINE__, "Resize.TooLarge") << KXString::Format(double(_size) + n);
    return nullptr;
  }
  if (_Reserve(_size + n)) return nullptr;
  available = _capacity - _size;
  return _data + _size;
}
