#pragma once
// KXStreamReader: buffers another stream (not owned) in blocks of 4,096
// bytes and cuts it into lines of 8-bit text, decoded through a code page (0
// is UTF-8). Single-byte reads are served from the buffer, which makes
// byte-wise line reading cheap on any source.

#include "KXStream.h"

class KXStreamReader : public KXStream {
  KX_DECLARE_TYPE()

 public:
  using KXStream::Read;

  /// UTF-8 (code page 0) is read strictly or leniently (KXUTF8.h).
  explicit KXStreamReader(KXCP codePage, KXUTF8Mode mode = KXUTF8Strict);
  ~KXStreamReader() override;

  /// Replaces the source; bytes already buffered stay buffered.
  void SetStream(R<KXStream> const& source) { _source = source; }

  /// Buffered read of the source, never more than the rest of the current
  /// block: 0, or 1 ("Read.NoStream", or the source's error).
  [[nodiscard]] int Read(void* data, unsigned size, unsigned& done) override;
  /// Writes straight through to the source: 0, or 1 ("Write.NoStream", or the
  /// source's error).
  [[nodiscard]] int Write(void const* data, unsigned size) override;

  /// The next byte without consuming it; 0 when there is none.
  char PeekChar();
  /// One line into a caller buffer of size bytes (at least 2), without its
  /// break: CR LF, LF CR, LF LF and CR CR each count as one break (so an empty
  /// line right after a line is skipped), and a zero byte ends a line too. A
  /// line longer than size - 1 bytes is cut there and goes on at the next
  /// call. 0, or 1 ("ReadLine.EndOfFile" when no byte was left,
  /// "ReadLine.BufferTooSmall", or the source's error).
  [[nodiscard]] int ReadLine(char* line, int size);
  /// One whole line, of any length, cut as above and decoded with the
  /// reader's code page: 0, or 1 with the string unchanged
  /// ("ReadLine.EndOfFile", "KXStringUTF8_UTF16.BadEncoding" for a line that
  /// a strict reader finds is not UTF-8, or the source's error).
  [[nodiscard]] int ReadLine(KXString& line);
  /// The whole rest of a stream as one string, up to a zero byte, UTF-8 read
  /// strictly or leniently: 0, or 1 (the copy's error, or
  /// "KXStringUTF8_UTF16.BadEncoding").
  [[nodiscard]] static int ReadAsText(KXStream& stream, KXString& text, KXCP codePage,
                                      KXUTF8Mode mode = KXUTF8Strict);

 private:
  /// One byte, or -1 at the end of the stream, or -2 when the read failed.
  int _NextByte();
  /// After a CR or LF: consumes the next byte when it is CR or LF too.
  void _SkipSecondBreak();
  /// The next byte of a line after `read` bytes of it: the byte, or -1 at
  /// the line's end (a NUL, a line break and its pair, or the end of the
  /// stream after at least one byte), or -2 when the read failed or the
  /// stream ended before the line ("ReadLine.EndOfFile").
  int _NextLineByte(KXInteger read);

  KXCP _codePage;
  KXUTF8Mode _mode;
  R<KXStream> _source;
  unsigned char _buffer[4096];
  KXInteger _position;
  KXInteger _fill;
};
