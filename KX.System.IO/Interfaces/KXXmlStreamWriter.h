#pragma once
// KXXmlStreamWriter: the byte writer under KXXmlParser::Stream. It gathers
// output in a block of 4,096 bytes and hands full blocks to the target stream
// (not owned), and it escapes text so that what it writes is always
// well-formed UTF-8 XML:
// - "<", ">", "&", '"' and "'" become "&lt;", "&gt;", "&amp;", "&quot;" and
//   "&apos;";
// - characters above U+FFFF are written as 4-byte UTF-8;
// - a carriage return becomes "&#13;" (a reader would turn a raw one into a
//   line feed); in attribute values tab and line feed become "&#9;" and
//   "&#10;" too, since a reader turns raw ones into blanks;
// - other control characters, lone surrogates, U+FFFE, U+FFFF and malformed
//   UTF-8 become U+FFFD, which a reader accepts.

#include "KXString.h"
#include "KXTypes.h"

class KXStream;
class KXXmlDom;

class KXXmlStreamWriter {
 public:
  explicit KXXmlStreamWriter(KXStream& stream);
  /// Hands what is left to the stream (use Flush to learn the result).
  ~KXXmlStreamWriter();
  KXXmlStreamWriter(KXXmlStreamWriter const&) = delete;
  KXXmlStreamWriter& operator=(KXXmlStreamWriter const&) = delete;

  /// Writes the bytes of a zero-terminated text as they are.
  KXXmlStreamWriter& operator<<(char const* text);
  /// Writes the string as UTF-8, unescaped.
  KXXmlStreamWriter& operator<<(KXString const& text);
  /// Writes a zero-terminated UTF-8 text as element text, escaped; a non-zero
  /// dropControls leaves the bytes 1 to 31 out.
  KXXmlStreamWriter& Encode(char const* text, int dropControls);
  /// Writes a string as element text, escaped.
  KXXmlStreamWriter& Encode(KXString const& text, int dropControls);
  /// Writes a string as an attribute value, escaped.
  KXXmlStreamWriter& EncodeAttribute(KXString const& text);

  /// Writes an element and everything inside it at a nesting level (0: all
  /// on one line; from 1: indented by level - 1 times two blanks).
  void WriteElement(KXXmlDom const& element, int level);

  /// Hands the gathered bytes to the stream: 0, or 1 when this or an earlier
  /// write failed (the stream's error stands; nothing more is written).
  [[nodiscard]] int Flush();

 private:
  enum Mode { kRaw, kText, kAttribute };
  void _Put(char const* bytes, unsigned n);
  void _PutByte(char c) {
    if (_fill == sizeof _buffer) _Drain();
    _buffer[_fill++] = c;
  }
  void _PutCodePoint(KXUInteger cp, Mode mode, int dropControls);
  void _EncodeUnits(char16_t const* units, KXInteger n, Mode mode, int dropControls);
  void _EncodeBytes(char const* text, Mode mode, int dropControls);
  void _Indent(int level);
  void _Drain();

  KXStream& _stream;
  unsigned _fill;
  int _failed;
  char _buffer[4096];
};
