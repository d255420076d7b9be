#include "KXXmlStreamWriter.h"

#include <cstring>

#include "KXStream.h"
#include "KXXmlDom.h"
#include "KXUTF8.h"

namespace {

// Per ASCII byte: 0 written as it is, 1 an escape or a check is needed.
struct Table {
  unsigned char special[128];
  Table() {
    for (int c = 0; c < 128; ++c) special[c] = c < 0x20 || c == '<' || c == '>' || c == '&' || c == '"' || c == '\'';
  }
};

Table const& Specials() {
  static Table const table;
  return table;
}

constexpr KXUInteger kReplacement = KXUTF8::kReplacement;

// Decodes one character of UTF-8 at p (before end), read leniently: returns
// the code point, or U+FFFD for a maximal ill-formed subpart, and advances p.
KXUInteger DecodeOne(unsigned char const*& p, unsigned char const* end) {
  KXUInteger cp;
  int length = KXUTF8::Scan(p, end, cp);
  if (length < 0) {
    p -= length;
    return kReplacement;
  }
  p += length;
  return cp;
}

}  // namespace

KXXmlStreamWriter::KXXmlStreamWriter(KXStream& stream) : _stream(stream), _fill(0), _failed(0) {}

KXXmlStreamWriter::~KXXmlStreamWriter() { _Drain(); }

void KXXmlStreamWriter::_Drain() {
  if (_fill && !_failed && _stream.Write(_buffer, _fill)) _failed = 1;
  _fill = 0;
}

int KXXmlStreamWriter::Flush() {
  _Drain();
  return _failed;
}

void KXXmlStreamWriter::_Put(char const* bytes, unsigned n) {
  while (n) {
    if (_fill == sizeof _buffer) _Drain();
    unsigned room = static_cast<unsigned>(sizeof _buffer) - _fill;
    unsigned take = n < room ? n : room;
    std::memcpy(_buffer + _fill, bytes, take);
    _fill += take;
    bytes += take;
    n -= take;
  }
}

void KXXmlStreamWriter::_PutCodePoint(KXUInteger cp, Mode mode, int dropControls) {
  if (cp < 0x80) {
    if (mode == kRaw) {
      _PutByte(static_cast<char>(cp));
      return;
    }
    switch (cp) {
      case '<': return _Put("&lt;", 4);
      case '>': return _Put("&gt;", 4);
      case '&': return _Put("&amp;", 5);
      case '"': return _Put("&quot;", 6);
      case '\'': return _Put("&apos;", 6);
      default: break;
    }
    if (cp >= 0x20) {
      _PutByte(static_cast<char>(cp));
      return;
    }
    if (dropControls) return;
    if (cp == '\r') return _Put("&#13;", 5);
    if (cp == '\t') return mode == kAttribute ? _Put("&#9;", 4) : _PutByte('\t');
    if (cp == '\n') return mode == kAttribute ? _Put("&#10;", 5) : _PutByte('\n');
    cp = kReplacement;  // no other control character can stand in XML 1.0
  }
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacement;
  if (mode != kRaw && (cp == 0xFFFE || cp == 0xFFFF)) cp = kReplacement;
  char bytes[4];
  unsigned n = static_cast<unsigned>(KXUTF8::Encode(cp, bytes));
  _Put(bytes, n);
}

void KXXmlStreamWriter::_EncodeUnits(char16_t const* u, KXInteger n, Mode mode, int dropControls) {
  unsigned char const* special = Specials().special;
  KXInteger i = 0;
  while (i < n) {
    // A run of plain ASCII goes out in one copy.
    KXInteger start = i;
    while (i < n && u[i] < 0x80 && (mode == kRaw || !special[u[i]])) ++i;
    if (i > start) {
      char run[256];
      for (KXInteger k = start; k < i;) {
        unsigned m = 0;
        while (k < i && m < sizeof run) run[m++] = static_cast<char>(u[k++]);
        _Put(run, m);
      }
      continue;
    }
    _PutCodePoint(KXUTF8::NextCodePoint(u, i, n), mode, dropControls);
  }
}

void KXXmlStreamWriter::_EncodeBytes(char const* text, Mode mode, int dropControls) {
  if (!text) return;
  unsigned char const* special = Specials().special;
  unsigned char const* p = reinterpret_cast<unsigned char const*>(text);
  unsigned char const* end = p + std::strlen(text);
  while (p < end) {
    unsigned char const* start = p;
    while (p < end && *p < 0x80 && (mode == kRaw || !special[*p])) ++p;
    if (p > start) {
      _Put(reinterpret_cast<char const*>(start), static_cast<unsigned>(p - start));
      continue;
    }
    _PutCodePoint(DecodeOne(p, end), mode, dropControls);
  }
}

KXXmlStreamWriter& KXXmlStreamWriter::operator<<(char const* text) {
  if (text) _Put(text, static_cast<unsigned>(std::strlen(text)));
  return *this;
}

KXXmlStreamWriter& KXXmlStreamWriter::operator<<(KXString const& text) {
  _EncodeUnits(text.Get(), text.Length(), kRaw, 0);
  return *this;
}

KXXmlStreamWriter& KXXmlStreamWriter::Encode(char const* text, int dropControls) {
  _EncodeBytes(text, kText, dropControls);
  return *this;
}

KXXmlStreamWriter& KXXmlStreamWriter::Encode(KXString const& text, int dropControls) {
  _EncodeUnits(text.Get(), text.Length(), kText, dropControls);
  return *this;
}

KXXmlStreamWriter& KXXmlStreamWriter::EncodeAttribute(KXString const& text) {
  _EncodeUnits(text.Get(), text.Length(), kAttribute, 0);
  return *this;
}

void KXXmlStreamWriter::_Indent(int count) {
  for (int i = 0; i < count; ++i) _Put("  ", 2);
}

void KXXmlStreamWriter::WriteElement(KXXmlDom const& element, int level) {
  if (level) _Indent(level - 1);
  _PutByte('<');
  Encode(element.name, 0);
  for (KXInteger i = 0; i < element.attributes.GetCount(); ++i) {
    _PutByte(' ');
    Encode(element.attributes.KeyAt(i), 0);
    _Put("='", 2);
    EncodeAttribute(element.attributes.ValueAt(i));
    _PutByte('\'');
  }
  _PutByte('>');
  Encode(element.text, 0);
  for (KXXmlDom const& child : element.children) {
    if (level) {
      _PutByte('\n');
      WriteElement(child, level + 1);
    } else {
      WriteElement(child, 0);
    }
  }
  if (level && element.children.count) {
    _PutByte('\n');
    _Indent(level - 1);
  }
  _Put("</", 2);
  Encode(element.name, 0);
  _PutByte('>');
}
