#pragma once
// The line reader of the foreign-format readers: cuts a stream into lines of
// bytes in large blocks. A line ends at LF, CR LF or a lone CR; every break
// counts, so empty lines are lines (DXF values may be empty). A line longer
// than the reader's limit is handed over cut at the limit and the rest of it
// is skipped, so memory stays bounded whatever the input.

#include "KXStream.h"
#include "KXTList.h"

class KX3DLineReader {
 public:
  enum Result { Line = 0, End = 1, Failed = 2 };

  /// Reads source (not owned); lines of at most maxLine bytes.
  KX3DLineReader(KXStream& source, KXInteger maxLine);
  KX3DLineReader(KX3DLineReader const&) = delete;
  KX3DLineReader& operator=(KX3DLineReader const&) = delete;

  /// The next line, without its break, followed by a zero byte (a zero byte
  /// inside the line stays there): Line; End when the stream has no byte
  /// left; Failed when the stream's read failed (its error stands).
  Result Next(char const*& line, KXInteger& length);
  /// The first bytes of the stream not handed over yet, at least want of
  /// them unless the stream ends first: Line with data and size, or Failed.
  Result Peek(unsigned char const*& data, KXInteger& size, KXInteger want);
  /// Whether the last line was cut at the limit.
  bool WasCut() const { return _cut; }

 private:
  /// Keeps the bytes from _position on and appends a block: 0, or 1 when
  /// the read failed.
  int _Fill();

  KXStream& _source;
  KXInteger _maxLine;
  KXTList<char> _buffer;
  /// The first bytes of a line that was too long.
  KXTList<char> _long;
  KXInteger _position = 0;
  KXInteger _fill = 0;
  bool _ended = false;
  bool _cut = false;
  bool _skipRest = false;
};
