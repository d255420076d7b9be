// The own XML reader: a byte-by-byte state machine that knows elements,
// attributes, text, comments, processing instructions and the five named
// and the numeric character references. It does not know DTDs or CDATA
// sections. Reading stops as soon as the root element has closed.

#include <string>

#include "KXError.h"
#include "KXStream.h"
#include "KXXmlParser.h"
#include "KXXmlText.h"

namespace {

// Errors of this reader are reported as those of the parser class.
char const kSource[] = "KX.System.IO/Sources/KXXmlParser";

// Deeper documents are refused: the tree built from them is handled
// recursively, and libxml2 sets the same limit.
constexpr KXInteger kMaxDepth = 256;

enum State { kText, kTagName, kInTag, kAttributeName, kBeforeValue, kValue, kComment };

class Reader {
 public:
  Reader(R<KXObject> const& receiver, KXXmlOnStart onStart, KXXmlOnAttribute onAttribute, KXXmlOnText onText,
         KXXmlOnEnd onEnd, KXXmlOnContinue onContinue, KXXmlOnSetLine onSetLine)
      : _receiver(receiver),
        _onStart(onStart),
        _onAttribute(onAttribute),
        _onText(onText),
        _onEnd(onEnd),
        _onContinue(onContinue),
        _onSetLine(onSetLine) {}

  // 0 when the root closed, 1 on a syntax error or at the end of the stream.
  int Run(KXStream& stream) {
    unsigned char byte;
    for (;;) {
      unsigned done = 0;
      if (stream.Read(&byte, 1, done)) return 1;
      if (done == 0) return 1;  // the root has not closed
      KXObject* receiver = _receiver.GetObject();
      if (_onContinue && receiver && (receiver->*_onContinue)() == 0) return 0;
      int status = _Byte(byte);
      if (status >= 0) return status;
    }
  }

 private:
  // -1 to go on, 0 when the root closed, 1 on a syntax error.
  int _Byte(unsigned char c) {
    if (c == '\n') {
      ++_line;
      KXObject* receiver = _receiver.GetObject();
      if (_onSetLine && receiver) (receiver->*_onSetLine)(_line, 1);
    }
    if (c == '\r') return -1;
    if (_state == kComment) {
      // Skipped up to and including "-->".
      if (c == '>' && _dashes >= 2) _state = kText;
      _dashes = c == '-' ? _dashes + 1 : 0;
      return -1;
    }
    if (c == '<') {
      if (_state != kText) return _SyntaxError();
      if (_text.count && !_afterInstruction) _Report(_onText, _text);
      _text.RemoveAll();
      _refStart = -1;
      _BeginTag();
      return -1;
    }
    switch (_state) {
      case kText:
        _Add(_text, c);
        return -1;
      case kTagName:
        return _TagNameByte(c);
      case kInTag:
        return _InTagByte(c);
      case kAttributeName:
        return _AttributeNameByte(c);
      case kBeforeValue:
        if (c == '\'' || c == '"') {
          _quote = c;
          _state = kValue;
        } else if (c > ' ') {
          _Add(_value, c);
        }
        return -1;
      case kValue:
        if (c == _quote) return _CloseValue();
        _Add(_value, c);
        return -1;
      case kComment:
        break;
    }
    return -1;
  }

  void _BeginTag() {
    _state = kTagName;
    _name.RemoveAll();
    _attributeName.RemoveAll();
    _value.RemoveAll();
    _started = false;
    _selfClosing = false;
  }

  static bool _EndsName(unsigned char c) { return c <= ' ' || c >= 0x80; }

  int _TagNameByte(unsigned char c) {
    if (c == '>') return _EndTag();
    if (c == '\'' || c == '"' || c == '=') return _SyntaxError();
    if (_EndsName(c)) {
      _state = kInTag;
      return -1;
    }
    if (c == '/' && _name.count) {
      _selfClosing = true;
      _state = kInTag;
      return -1;
    }
    if (c == ':') {
      // The prefix is dropped; the "/" of an end tag stays.
      bool end = _name.count && _name[0] == '/';
      _name.RemoveAll();
      if (end) _name.Add('/');
      return -1;
    }
    _name.Add(static_cast<char>(c));
    if (_name.count == 3 && _name[0] == '!' && _name[1] == '-' && _name[2] == '-') {
      _state = kComment;
      _dashes = 0;
      _afterInstruction = false;
    }
    return -1;
  }

  int _InTagByte(unsigned char c) {
    if (c == '>') return _EndTag();
    if (c == '\'' || c == '"' || c == '=') return _SyntaxError();
    if (_EndsName(c)) return -1;
    if (c == '/') {
      _selfClosing = true;
      return -1;
    }
    if (c == '?' && _IsInstruction()) return -1;
    _attributeName.RemoveAll();
    if (c != ':') _attributeName.Add(static_cast<char>(c));
    _state = kAttributeName;
    return -1;
  }

  int _AttributeNameByte(unsigned char c) {
    if (c == '>' || c == '\'' || c == '"') return _SyntaxError();
    if (c == '=') {
      _value.RemoveAll();
      _refStart = -1;
      _state = kBeforeValue;
      return -1;
    }
    if (_EndsName(c)) return -1;  // blanks inside the name are skipped
    if (c == ':') {
      _attributeName.RemoveAll();
      return -1;
    }
    _attributeName.Add(static_cast<char>(c));
    return -1;
  }

  int _CloseValue() {
    _state = kInTag;
    if (_IsInstruction()) return -1;
    if (!_name.count || _name[0] == '/') return _SyntaxError();
    if (!_started) {
      _started = true;
      if (_depth >= kMaxDepth) return _TooDeep();
      _Report(_onStart, _name);
    }
    KXObject* receiver = _receiver.GetObject();
    if (_onAttribute && receiver) {
      KXXmlString element = _View(_name, _nameUnits);
      KXXmlString name = _View(_attributeName, _attributeUnits);
      KXXmlString value = _View(_value, _valueUnits);
      (receiver->*_onAttribute)(element, name, value);
    }
    _value.RemoveAll();
    return -1;
  }

  int _EndTag() {
    _state = kText;
    _refStart = -1;
    if (_name.count == 0) return _SyntaxError();
    if (_IsInstruction()) {
      _afterInstruction = true;
      return -1;
    }
    _afterInstruction = false;
    if (_name[0] == '/') {
      if (_depth == 0 || _name.count == 1) return _SyntaxError();
      KXObject* receiver = _receiver.GetObject();
      if (_onEnd && receiver) {
        KXXmlText::AppendUTF16(_name.items + 1, _name.count - 1, _Reset(_nameUnits));
        (receiver->*_onEnd)(KXXmlString(_nameUnits.items, _nameUnits.count));
      }
      return --_depth == 0 ? 0 : -1;
    }
    if (!_started) {
      if (_depth >= kMaxDepth) return _TooDeep();
      _Report(_onStart, _name);
    }
    if (!_selfClosing) {
      ++_depth;
      return -1;
    }
    _Report(_onEnd, _name);
    return _depth == 0 ? 0 : -1;
  }

  bool _IsInstruction() const { return _name.count && _name[0] == '?'; }

  // Adds a byte of text or of a value, replacing a character reference as
  // soon as its ";" arrives. The bytes a reference produces never start a
  // later one.
  void _Add(KXTList<char>& to, unsigned char c) {
    if (c == '&') {
      _refStart = to.count;
      to.Add('&');
      return;
    }
    to.Add(static_cast<char>(c));
    if (_refStart < 0) return;
    KXInteger length = to.count - _refStart;
    if (c != ';') {
      if (length > 10) _refStart = -1;  // longer than any reference
      return;
    }
    char const* ref = to.items + _refStart;
    char out[4];
    KXInteger n = _Resolve(ref + 1, length - 2, out);
    KXInteger at = _refStart;
    _refStart = -1;
    if (n == 0) return;
    to.count = at;
    for (KXInteger i = 0; i < n; ++i) to.Add(out[i]);
  }

  // The bytes of the reference whose name (between "&" and ";") is given, or
  // 0 when it is not one.
  static KXInteger _Resolve(char const* name, KXInteger n, char* out) {
    struct Named {
      char const* name;
      char c;
    } static const named[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (Named const& e : named) {
      if (static_cast<KXInteger>(std::char_traits<char>::length(e.name)) == n &&
          std::char_traits<char>::compare(e.name, name, static_cast<size_t>(n)) == 0) {
        out[0] = e.c;
        return 1;
      }
    }
    if (n < 2 || name[0] != '#') return 0;
    bool hex = name[1] == 'x';
    KXInteger first = hex ? 2 : 1;
    if (first >= n || n - first > 7) return 0;
    KXUInteger cp = 0;
    for (KXInteger i = first; i < n; ++i) {
      char c = name[i];
      KXUInteger d;
      if (c >= '0' && c <= '9') d = static_cast<KXUInteger>(c - '0');
      else if (hex && c >= 'a' && c <= 'f') d = static_cast<KXUInteger>(c - 'a' + 10);
      else if (hex && c >= 'A' && c <= 'F') d = static_cast<KXUInteger>(c - 'A' + 10);
      else return 0;
      cp = cp * (hex ? 16 : 10) + d;
    }
    // The character as UTF-8; one that XML cannot hold becomes U+FFFD.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    return static_cast<KXInteger>(KXUTF8::Encode(cp, out));
  }

  static KXTList<char16_t>& _Reset(KXTList<char16_t>& units) {
    units.count = 0;
    return units;
  }

  static KXXmlString _View(KXTList<char> const& bytes, KXTList<char16_t>& units) {
    KXXmlText::AppendUTF16(bytes.items, bytes.count, _Reset(units));
    return KXXmlString(units.items ? units.items : u"", units.count);
  }

  template <class Callback>
  void _Report(Callback callback, KXTList<char> const& bytes) {
    KXObject* receiver = _receiver.GetObject();
    if (!callback || !receiver) return;
    (receiver->*callback)(_View(bytes, &bytes == &_text ? _textUnits : _nameUnits));
  }

  int _SyntaxError() {
    KXError::SetNonSystemError(kSource, __LINE__, "KXXmlParserSimpleSAX.SyntaxError") << _line;
    return 1;
  }

  int _TooDeep() {
    KXError::SetNonSystemError(kSource, __LINE__, "KXXmlParserSimpleSAX.TooDeep") << _line << kMaxDepth;
    return 1;
  }

  KXObjectRefBase _receiver;
  KXXmlOnStart _onStart;
  KXXmlOnAttribute _onAttribute;
  KXXmlOnText _onText;
  KXXmlOnEnd _onEnd;
  KXXmlOnContinue _onContinue;
  KXXmlOnSetLine _onSetLine;

  State _state = kText;
  KXInteger _line = 1;
  KXInteger _depth = 0;
  KXInteger _dashes = 0;
  KXInteger _refStart = -1;
  unsigned char _quote = 0;
  bool _started = false;
  bool _selfClosing = false;
  bool _afterInstruction = false;
  KXTList<char> _name, _attributeName, _value, _text;
  KXTList<char16_t> _nameUnits, _attributeUnits, _valueUnits, _textUnits;
};

}  // namespace

int KXXmlParserSimpleSAX(KXStream& stream, R<KXObject> const& receiver, KXXmlOnStart onStart,
                         KXXmlOnAttribute onAttribute, KXXmlOnText onText, KXXmlOnEnd onEnd,
                         KXXmlOnContinue onContinue, KXXmlOnSetLine onSetLine) {
  Reader reader(receiver, onStart, onAttribute, onText, onEnd, onContinue, onSetLine);
  return reader.Run(stream);
}
