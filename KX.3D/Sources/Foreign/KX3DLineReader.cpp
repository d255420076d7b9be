#include "KX3DLineReader.h"

#include <cstring>

namespace {

/// Bytes asked of the source at each read.
constexpr KXInteger kBlock = 65536;

}  // namespace

KX3DLineReader::KX3DLineReader(KXStream& source, KXInteger maxLine) : _source(source), _maxLine(maxLine) {
  _buffer.AddSet(kBlock + maxLine + 2);
  _long.AddSet(maxLine + 1);
}

int KX3DLineReader::_Fill() {
  if (_position > 0) {
    std::memmove(_buffer.items, _buffer.items + _position, static_cast<size_t>(_fill - _position));
    _fill -= _position;
    _position = 0;
  }
  // One byte stays free for the zero after the last line.
  KXInteger const room = _buffer.count - 1 - _fill;
  unsigned done = 0;
  if (_source.Read(_buffer.items + _fill, static_cast<unsigned>(room < kBlock ? room : kBlock), done)) return 1;
  if (done == 0) _ended = true;
  _fill += static_cast<KXInteger>(done);
  return 0;
}

KX3DLineReader::Result KX3DLineReader::Peek(unsigned char const*& data, KXInteger& size, KXInteger want) {
  while (!_ended && _fill - _position < want)
    if (_Fill()) return Failed;
  data = reinterpret_cast<unsigned char const*>(_buffer.items + _position);
  size = _fill - _position;
  return Line;
}

KX3DLineReader::Result KX3DLineReader::Next(char const*& line, KXInteger& length) {
  _cut = false;
  for (;;) {
    char* const data = _buffer.items;
    KXInteger i = _position;
    while (i < _fill && data[i] != '\n' && data[i] != '\r') ++i;
    if (i < _fill) {
      // A CR at the end of the buffer may be the first half of CR LF.
      if (data[i] == '\r' && i + 1 == _fill && !_ended) {
        if (_Fill()) return Failed;
        continue;
      }
      KXInteger const next = data[i] == '\r' && i + 1 < _fill && data[i + 1] == '\n' ? i + 2 : i + 1;
      if (_skipRest) {  // the end of a line handed over cut
        _skipRest = false;
        _position = next;
        continue;
      }
      line = data + _position;
      length = i - _position;
      data[i] = 0;
      _position = next;
      return Line;
    }
    if (_skipRest) {
      _position = _fill;
      if (_ended) return End;
    } else if (_fill - _position > _maxLine) {
      // Too long: a copy of its first bytes, the rest skipped up to its break.
      std::memcpy(_long.items, data + _position, static_cast<size_t>(_maxLine));
      _long.items[_maxLine] = 0;
      _position += _maxLine;
      _skipRest = true;
      _cut = true;
      line = _long.items;
      length = _maxLine;
      return Line;
    } else if (_ended) {
      if (_position >= _fill) return End;
      line = data + _position;
      length = _fill - _position;
      data[_fill] = 0;
      _position = _fill;
      return Line;
    }
    if (_Fill()) return Failed;
  }
}
