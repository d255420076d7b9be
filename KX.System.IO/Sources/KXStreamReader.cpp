#include "KXStreamReader.h"

#include <cstring>

#include "KXError.h"
#include "KXStreamBufferMemory.h"

namespace {

char const kSource[] = "KX.System.IO/Sources/KXStreamReader";

// What _NextByte gives besides a byte.
constexpr int kEnd = -1, kFailed = -2;

bool IsBreak(int byte) { return byte == '\r' || byte == '\n'; }

// Decodes bytes in a code page; 1 when strict UTF-8 decoding fails (error
// recorded).
int Decode(char const* bytes, KXInteger n, KXCP codePage, KXUTF8Mode mode, KXString& text) {
  if (codePage == KXCP_UTF8) return KXString::FromUTF8(bytes, n, text, mode);
  text = KXString::FromBytes(bytes, n, codePage);
  return 0;
}

}  // namespace

KX_DEFINE_TYPE(KXStreamReader, KXStream)

KXStreamReader::KXStreamReader(KXCP codePage, KXUTF8Mode mode)
    : _codePage(codePage), _mode(mode), _position(0), _fill(0) {}

KXStreamReader::~KXStreamReader() {
  _position = 0;
  _fill = 0;
}

int KXStreamReader::Read(void* data, unsigned size, unsigned& done) {
  done = 0;
  KXStream* source = _source.Get();
  if (!source) {
    KXError::SetNonSystemError(kSource, __LINE__, "Read.NoStream");
    return 1;
  }
  unsigned available = static_cast<unsigned>(_fill - _position);
  if (available == 0) {
    if (size == 0) return 0;
    _position = 0;
    _fill = 0;
    unsigned got;
    if (source->Read(_buffer, sizeof _buffer, got)) return 1;
    if (got == 0) return 0;
    _fill = static_cast<KXInteger>(got);
    available = got;
  }
  unsigned count = size < available ? size : available;
  std::memcpy(data, _buffer + _position, count);
  _position += static_cast<KXInteger>(count);
  done = count;
  return 0;
}

int KXStreamReader::Write(void const* data, unsigned size) {
  KXStream* source = _source.Get();
  if (!source) {
    KXError::SetNonSystemError(kSource, __LINE__, "Write.NoStream");
    return 1;
  }
  return source->Write(data, size);
}

int KXStreamReader::_NextByte() {
  if (_position < _fill) return _buffer[_position++];
  unsigned char byte;
  unsigned done;
  if (Read(&byte, 1, done)) return kFailed;
  return done ? byte : kEnd;
}

char KXStreamReader::PeekChar() {
  unsigned char byte;
  unsigned done;
  if (Read(&byte, 1, done) || done == 0) return 0;
  if (_position > 0) --_position;
  return static_cast<char>(byte);
}

void KXStreamReader::_SkipSecondBreak() {
  if (IsBreak(static_cast<unsigned char>(PeekChar()))) ++_position;
}

int KXStreamReader::_NextLineByte(KXInteger read) {
  int byte = _NextByte();
  if (byte == kFailed) return kFailed;
  if (byte == kEnd) {
    if (read > 0) return kEnd;
    KXError::SetNonSystemError(kSource, __LINE__, "ReadLine.EndOfFile");
    return kFailed;
  }
  if (byte == 0) return kEnd;
  if (IsBreak(byte)) {
    _SkipSecondBreak();
    return kEnd;
  }
  return byte;
}

int KXStreamReader::ReadLine(char* line, int size) {
  if (!line || size < 2) {
    KXError::SetNonSystemError(kSource, __LINE__, "ReadLine.BufferTooSmall") << size;
    return 1;
  }
  int i = 0;
  for (; i < size - 1; ++i) {
    int byte = _NextLineByte(i);
    if (byte == kFailed) return 1;
    if (byte == kEnd) break;
    line[i] = static_cast<char>(byte);
  }
  line[i] = 0;
  return 0;
}

int KXStreamReader::ReadLine(KXString& line) {
  // Short lines stay on the stack; longer ones move to the heap and grow.
  char stack[4096];
  KXTList<char> heap;
  char* bytes = stack;
  KXInteger n = 0, capacity = static_cast<KXInteger>(sizeof stack);
  for (;;) {
    int byte = _NextLineByte(n);
    if (byte == kFailed) return 1;
    if (byte == kEnd) break;
    if (n == capacity) {
      capacity *= 2;
      heap._Resize(capacity);
      if (bytes == stack) std::memcpy(heap.items, stack, static_cast<size_t>(n));
      bytes = heap.items;
    }
    bytes[n++] = static_cast<char>(byte);
  }
  KXString text;
  if (Decode(bytes, n, _codePage, _mode, text)) return 1;
  line = text;
  return 0;
}

int KXStreamReader::ReadAsText(KXStream& stream, KXString& text, KXCP codePage, KXUTF8Mode mode) {
  KXStreamBufferMemory memory;
  if (stream.CopyTo(memory)) return 1;
  char const* bytes = reinterpret_cast<char const*>(memory.GetBuffer());
  KXInteger size = static_cast<KXInteger>(memory.GetSize64());
  KXInteger n = 0;
  if (bytes) {
    void const* zero = std::memchr(bytes, 0, static_cast<size_t>(size));
    n = zero ? static_cast<KXInteger>(static_cast<char const*>(zero) - bytes) : size;
  }
  KXString decoded;
  if (Decode(bytes, n, codePage, mode, decoded)) return 1;
  text = decoded;
  return 0;
}
