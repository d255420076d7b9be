#include "KXXmlParser.h"

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/globals.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <cstring>

#include "KXError.h"
#include "KXStreamBuffer.h"
#include "KXStreamBufferMemory.h"
#include "KXTDictionary.h"
#include "KXXmlStreamWriter.h"
#include "KXXmlText.h"

int XML_PARSER_SIMPLE = 0;

namespace {

char const kSource[] = "KX.System.IO/Sources/KXXmlParser";

// A key of the interning table: units and a length, pointing into the
// buffer of the string that the table keeps.
struct ConstantString {
  char16_t const* units;
  KXInteger length;

  KXUInteger GetHash() const {
    KXUInteger h = 0;
    for (KXInteger i = 0; i < length; ++i) h = units[i] + 23u * h;
    return h;
  }
  bool operator==(ConstantString const& other) const {
    return length == other.length &&
           std::memcmp(units, other.units, sizeof(char16_t) * static_cast<size_t>(length)) == 0;
  }
};

KXTDictionary<ConstantString, KXString>& InternTable() {
  static auto* table = new KXTDictionary<ConstantString, KXString>;
  return *table;
}

// libxml2 reads nothing from outside the document: no DTD, no external
// entity, no network.
xmlParserInputPtr NoExternalEntities(char const*, char const*, xmlParserCtxtPtr) { return nullptr; }

void InitLibxml2() {
  static bool const done = [] {
    xmlInitParser();
    xmlSetExternalEntityLoader(NoExternalEntities);
    return true;
  }();
  (void)done;
}

// libxml2 checks each attribute of a start tag against all earlier ones, so
// an element's time grows with the square of its attributes: an element with
// tens of thousands would stall the reader for seconds. Elements with more
// than this many are refused before libxml2 sees them.
constexpr KXInteger kMaxAttributes = 4096;

// Where a text holds a start tag with more than kMaxAttributes attributes, in
// one pass over its bytes: the offset of that tag's "<", or -1. Attributes
// are counted by their "=" outside quoted values; comments, CDATA sections,
// processing instructions, end tags and the document type declaration (whose
// entity values are checked when libxml2 declares them) are skipped whole.
// The scan follows XML's lexical rules only as far as a document is
// well-formed; past a fault libxml2 stops anyway.
class CrowdedTagScan {
 public:
  CrowdedTagScan(char const* text, size_t size) : _p(text), _n(size) {}

  int64_t Find() {
    for (;;) {
      char const* lt = static_cast<char const*>(std::memchr(_p + _i, '<', _n - _i));
      if (!lt) return -1;
      size_t tag = static_cast<size_t>(lt - _p);
      _i = tag + 1;
      if (_Next("!--")) _SkipPast("-->");
      else if (_Next("![CDATA[")) _SkipPast("]]>");
      else if (_Next("?")) _SkipPast("?>");
      else if (_Next("!DOCTYPE")) _SkipDoctype();
      else if (_Next("/") || _Next("!")) _SkipPast(">");
      else if (_CountAttributes() > kMaxAttributes) return static_cast<int64_t>(tag);
    }
  }

 private:
  bool _Next(char const* mark) {
    size_t n = std::strlen(mark);
    return _n - _i >= n && std::memcmp(_p + _i, mark, n) == 0;
  }
  void _SkipPast(char const* mark) {
    size_t n = std::strlen(mark);
    char const* found = static_cast<char const*>(memmem(_p + _i, _n - _i, mark, n));
    _i = found ? static_cast<size_t>(found - _p) + n : _n;
  }
  void _SkipQuoted(char quote) {
    char const* end = static_cast<char const*>(std::memchr(_p + _i + 1, quote, _n - _i - 1));
    _i = end ? static_cast<size_t>(end - _p) + 1 : _n;
  }
  // The document type declaration, its internal subset in brackets included.
  void _SkipDoctype() {
    int depth = 0;
    while (_i < _n) {
      char c = _p[_i];
      if (c == '"' || c == '\'') {
        _SkipQuoted(c);
      } else if (_Next("<!--")) {
        _SkipPast("-->");
      } else if (_Next("<?")) {
        _SkipPast("?>");
      } else {
        ++_i;
        if (c == '[') ++depth;
        else if (c == ']') --depth;
        else if (c == '>' && depth <= 0) return;
      }
    }
  }
  // The attributes of the start tag whose name begins at _i, which moves past
  // the tag. A "<" ends the tag too, even inside a value: libxml2 refuses it
  // there, and the scan goes on from it.
  KXInteger _CountAttributes() {
    KXInteger count = 0;
    char quote = 0;
    for (; _i < _n; ++_i) {
      char c = _p[_i];
      if (c == '<') return count;
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '=') {
        if (++count > kMaxAttributes) return count;
      } else if (c == '>') {
        ++_i;
        return count;
      }
    }
    return count;
  }

  char const* _p;
  size_t _n;
  size_t _i = 0;
};

// The state of one libxml2 reading: the receiver and its callbacks, the text
// run collected since the last tag, conversion buffers, and the fault that
// ended the reading. libxml2 hands every callback its parser context, whose
// _private leads here; the contexts in which it parses entity texts share
// that _private.
struct SaxContext {
  KXObjectRefBase receiver;
  KXXmlOnStart onStart;
  KXXmlOnAttribute onAttribute;
  KXXmlOnText onText;
  KXXmlOnEnd onEnd;
  KXTList<char> text;
  KXTList<char16_t> element, name, value;
  // The first fault: null while the reading is sound, else the key recorded
  // at the end, with the line and column and libxml2's message, or the name
  // of the entity that was refused.
  char const* key = nullptr;
  int line = 1, column = 1;
  KXString message;
  KXString entity;
  // The bytes of the document, and the references of internal entities that
  // were expanded so far, with the bytes of their text.
  uint64_t documentSize = 0;
  uint64_t references = 0;
  uint64_t expanded = 0;
};

SaxContext& ContextOf(void* parser) {
  return *static_cast<SaxContext*>(static_cast<xmlParserCtxtPtr>(parser)->_private);
}

// Ends the reading with a fault of our own; libxml2 stops at once.
void Refuse(void* parser, char const* key, char16_t const* message = u"") {
  xmlParserCtxtPtr p = static_cast<xmlParserCtxtPtr>(parser);
  SaxContext& c = ContextOf(p);
  if (!c.key) {
    c.key = key;
    c.line = xmlSAX2GetLineNumber(parser);
    if (c.line <= 0) c.line = 1;
    c.column = 1;
    c.message = message;
  }
  xmlStopParser(p);
}

// A fault of the document (an error that makes it not well-formed, as
// libxml2's own tools judge it) ends the reading at once, so that nothing
// after it is parsed. The first one is kept; nothing is printed. Entity
// bombs are faults of their own.
void SaxError(void* data, xmlError* e) {
  if (!e || e->level != XML_ERR_FATAL) return;
  if (e->ctxt) xmlStopParser(static_cast<xmlParserCtxtPtr>(e->ctxt));
  SaxContext& c = *static_cast<SaxContext*>(data);
  if (c.key) return;
  c.key = e->code == XML_ERR_ENTITY_LOOP ? "ParseSAX.EntityExpansion" : "ParseSAX.Malformed";
  if (e->line > 0) c.line = e->line;
  if (e->int2 > 0) c.column = e->int2;
  if (e->message) {
    c.message = KXString::ConvertCP(e->message, KXCP_UTF8);
    c.message.Trim();
  }
}

// UTF-8 to a view, with the compatibility pass.
KXXmlString Convert(char const* utf8, KXInteger n, KXTList<char16_t>& units) {
  units.count = 0;
  if (KXXmlText::AppendUTF16(utf8, n, units)) KXXmlText::DecodeCompatibility(units);
  return KXXmlString(units.items, units.count);
}

KXXmlString ConvertName(xmlChar const* name, KXTList<char16_t>& units) {
  char const* local = KXXmlText::StripPrefix(reinterpret_cast<char const*>(name));
  return Convert(local, static_cast<KXInteger>(std::strlen(local)), units);
}

// Hands the collected text run to onText.
void FlushText(SaxContext& c) {
  if (c.text.count == 0) return;
  KXObject* receiver = c.receiver.GetObject();
  if (receiver && c.onText) {
    KXXmlString view = Convert(c.text.items, c.text.count, c.value);
    if (view.length) (receiver->*c.onText)(view);
  }
  c.text.count = 0;
}

void SaxStart(void* parser, xmlChar const* name, xmlChar const** attributes) {
  SaxContext& c = ContextOf(parser);
  FlushText(c);
  KXObject* receiver = c.receiver.GetObject();
  if (!receiver) return;
  KXXmlString element = ConvertName(name, c.element);
  if (c.onStart) (receiver->*c.onStart)(element);
  if (!attributes || !c.onAttribute) return;
  for (xmlChar const** a = attributes; a[0]; a += 2) {
    receiver = c.receiver.GetObject();  // a callback may have deleted it
    if (!receiver) return;
    KXXmlString attribute = ConvertName(a[0], c.name);
    char const* v = a[1] ? reinterpret_cast<char const*>(a[1]) : "";
    KXXmlString value = Convert(v, static_cast<KXInteger>(std::strlen(v)), c.value);
    (receiver->*c.onAttribute)(element, attribute, value);
  }
}

void SaxEnd(void* parser, xmlChar const* name) {
  SaxContext& c = ContextOf(parser);
  FlushText(c);
  KXObject* receiver = c.receiver.GetObject();
  if (!receiver || !c.onEnd) return;
  (receiver->*c.onEnd)(ConvertName(name, c.element));
}

void SaxCharacters(void* parser, xmlChar const* text, int n) {
  SaxContext& c = ContextOf(parser);
  if (n <= 0) return;
  KXInteger base = c.text.count;
  c.text._Resize(base + n);
  std::memcpy(c.text.items + base, text, static_cast<size_t>(n));
  c.text.count = base + n;
}

// Entities are declared and looked up by libxml2's own handlers, which keep
// them in the parser's document. An internal entity's text may hold markup:
// its start tags are counted before any reference makes libxml2 parse them.
void SaxEntityDecl(void* parser, xmlChar const* name, int type, xmlChar const* publicId, xmlChar const* systemId,
                   xmlChar* content) {
  if (content && (type == XML_INTERNAL_GENERAL_ENTITY || type == XML_INTERNAL_PARAMETER_ENTITY)) {
    char const* text = reinterpret_cast<char const*>(content);
    if (CrowdedTagScan(text, std::strlen(text)).Find() >= 0) {
      Refuse(parser, "ParseSAX.TooManyAttributes");
      return;
    }
  }
  xmlSAX2EntityDecl(parser, name, type, publicId, systemId, content);
}

// A reference to an external entity ends the reading: its text lies outside
// the document and is never fetched.
xmlEntityPtr RefuseExternal(void* parser, xmlEntityPtr entity) {
  if (!entity || (entity->etype != XML_EXTERNAL_GENERAL_PARSED_ENTITY &&
                  entity->etype != XML_EXTERNAL_PARAMETER_ENTITY))
    return entity;
  SaxContext& c = ContextOf(parser);
  if (!c.key) c.entity = KXString::ConvertCP(reinterpret_cast<char const*>(entity->name), KXCP_UTF8);
  Refuse(parser, "ParseSAX.ExternalEntity");
  return nullptr;
}

// libxml2 limits entity expansion when it builds a tree: past
// XML_MAX_TEXT_LENGTH bytes, the copies of entity text may not exceed ten
// times the document, and past 10,000 references, each taking at least three
// bytes of text, their number may not exceed ten times what the document's
// bytes could hold. Its SAX path, where each reference parses the entity
// text again, keeps neither limit, so both are kept here: a few kilobytes
// that expand to gigabytes, or to millions of references, are refused.
constexpr uint64_t kAmplification = 10;
constexpr uint64_t kManyReferences = 10000;

bool ExpandsTooMuch(SaxContext const& c) {
  uint64_t limit = kAmplification * c.documentSize;
  return (c.expanded >= XML_MAX_TEXT_LENGTH && c.expanded >= limit) ||
         (c.references >= kManyReferences && 3 * c.references >= limit);
}

xmlEntityPtr SaxGetEntity(void* parser, xmlChar const* name) {
  xmlParserCtxtPtr p = static_cast<xmlParserCtxtPtr>(parser);
  xmlEntityPtr entity = xmlSAX2GetEntity(parser, name);
  // Inside the document type declaration a reference is only declared, not
  // read (an entity value keeps "&name;" as it stands).
  if (p->inSubset || !entity) return entity;
  if (entity->etype == XML_INTERNAL_GENERAL_ENTITY) {
    SaxContext& c = ContextOf(parser);
    c.expanded += static_cast<uint64_t>(entity->length) + 5;
    ++c.references;
    if (ExpandsTooMuch(c)) {
      Refuse(parser, "ParseSAX.EntityExpansion", u"entity references expand to more than ten times the document");
      return nullptr;
    }
  }
  return RefuseExternal(parser, entity);
}

xmlEntityPtr SaxGetParameterEntity(void* parser, xmlChar const* name) {
  return RefuseExternal(parser, xmlSAX2GetParameterEntity(parser, name));
}

// The document as one contiguous piece: a buffer stream is read in place
// (and left at its end), any other stream is copied into copy. 0, or 1 when
// the stream cannot be read or is too large for libxml2.
int DocumentBytes(KXStream& stream, KXStreamBufferMemory& copy, char const*& bytes, int& size) {
  uint64_t length;
  R<KXStreamBuffer> buffer;
  buffer.SafeSet(&stream);
  uint64_t position = 0;
  if (buffer && buffer->GetPos64(position) == 0 && position <= buffer->GetSize64()) {
    bytes = reinterpret_cast<char const*>(buffer->GetBuffer() + position);
    length = buffer->GetSize64() - position;
    // Reading leaves a stream at its end; a buffer stream moves to any
    // position within its size, so this cannot fail.
    (void)buffer->SetPos64(buffer->GetSize64());
  } else {
    if (stream.CopyTo(copy)) return 1;
    bytes = reinterpret_cast<char const*>(copy.GetBuffer());
    length = copy.GetSize64();
  }
  if (length > INT_MAX) {
    KXError::SetNonSystemError(kSource, __LINE__, "ParseSAX.TooLarge") << KXString::Format(static_cast<double>(length));
    return 1;
  }
  size = static_cast<int>(length);
  return 0;
}

// Refuses a document with an element of too many attributes, before libxml2
// spends its time on it: 0, or 1 with "ParseSAX.TooManyAttributes" (the
// element's line and column, and the limit).
int CheckAttributeCounts(char const* bytes, int size) {
  int64_t tag = CrowdedTagScan(bytes, static_cast<size_t>(size)).Find();
  if (tag < 0) return 0;
  KXInteger line = 1, column = 1;
  for (int64_t i = 0; i < tag; ++i) {
    if (bytes[i] == '\n') {
      ++line;
      column = 1;
    } else if ((bytes[i] & 0xC0) != 0x80) {
      ++column;
    }
  }
  KXError::SetNonSystemError(kSource, __LINE__, "ParseSAX.TooManyAttributes") << line << column << kMaxAttributes;
  return 1;
}

// Parses the whole document with libxml2, reporting to the context's
// callbacks; a fault is left in the context. Entities that the document
// declares are expanded within libxml2's limits; nothing outside it is read.
void RunLibxml2(char const* bytes, int size, SaxContext& context) {
  // A first-generation handler: qualified names and attributes as name and
  // value pairs. The document, its type declaration and the entities are
  // libxml2's own handlers; they keep the entities in the parser's document.
  xmlSAXHandler handler;
  std::memset(&handler, 0, sizeof handler);
  handler.startDocument = xmlSAX2StartDocument;
  handler.internalSubset = xmlSAX2InternalSubset;
  handler.entityDecl = SaxEntityDecl;
  handler.getEntity = SaxGetEntity;
  handler.getParameterEntity = SaxGetParameterEntity;
  handler.startElement = SaxStart;
  handler.endElement = SaxEnd;
  handler.characters = SaxCharacters;
  handler.cdataBlock = SaxCharacters;

  xmlParserCtxtPtr parser = xmlCreateMemoryParserCtxt(bytes, size);
  if (!parser) {  // out of memory
    context.key = "ParseSAX.Malformed";
    context.message = u"out of memory";
    return;
  }
  xmlSAXHandlerPtr own = parser->sax;
  parser->sax = &handler;
  parser->userData = parser;
  parser->_private = &context;
  (void)xmlCtxtUseOptions(parser, XML_PARSE_NOENT | XML_PARSE_NONET);

  // libxml2's error hook belongs to the calling thread; it is put back after.
  xmlStructuredErrorFunc previousHook = xmlStructuredError;
  void* previousContext = xmlStructuredErrorContext;
  xmlSetStructuredErrorFunc(&context, SaxError);
  (void)xmlParseDocument(parser);  // the verdict is wellFormed and the context's fault
  xmlSetStructuredErrorFunc(previousContext, previousHook);
  xmlResetLastError();
  if (!context.key && !parser->wellFormed) context.key = "ParseSAX.Malformed";

  parser->sax = own;
  if (parser->myDoc) xmlFreeDoc(parser->myDoc);
  parser->myDoc = nullptr;
  xmlFreeParserCtxt(parser);
}

// Records the context's fault: 0 when there is none, else 1.
int ReportFault(SaxContext const& context) {
  if (!context.key) return 0;
  KXStringFormater& arguments = KXError::SetNonSystemError(kSource, __LINE__, context.key);
  if (!context.entity.IsEmpty()) {
    arguments << context.entity << context.line;
  } else if (std::strcmp(context.key, "ParseSAX.TooManyAttributes") == 0) {
    arguments << context.line << context.column << kMaxAttributes;
  } else {
    arguments << context.line << context.column << (context.message.IsEmpty() ? KXString(u"unknown error") : context.message);
  }
  return 1;
}

}  // namespace

KXXmlParser::KXXmlParser() : _first(1), _line(1), _column(1) {}

KXXmlParser::~KXXmlParser() = default;

int KXXmlParser::Parse(KXStream& stream, KXXmlDom& dom) {
  dom = KXXmlDom();
  KXXmlParser receiver;
  receiver._stack.Add(&dom);
  receiver._texts.Add();
  R<KXObject> self(&receiver);
  auto* read = XML_PARSER_SIMPLE == 0 ? &ParseSAX : &KXXmlParserSimpleSAX;
  int result = read(stream, self, KXXmlCallback<KXXmlOnStart>(&KXXmlParser::OnStart),
                    KXXmlCallback<KXXmlOnAttribute>(&KXXmlParser::OnAttribute),
                    KXXmlCallback<KXXmlOnText>(&KXXmlParser::OnText), KXXmlCallback<KXXmlOnEnd>(&KXXmlParser::OnEnd),
                    nullptr, KXXmlCallback<KXXmlOnSetLine>(&KXXmlParser::OnSetLine));
  // A document that stopped early still gives its open elements their text.
  receiver._CloseText(0);
  return result;
}

int KXXmlParser::ParseSAX(KXStream& stream, R<KXObject> const& receiver, KXXmlOnStart onStart,
                          KXXmlOnAttribute onAttribute, KXXmlOnText onText, KXXmlOnEnd onEnd, KXXmlOnContinue,
                          KXXmlOnSetLine) {
  InitLibxml2();
  KXStreamBufferMemory copy;
  char const* bytes;
  int size;
  if (DocumentBytes(stream, copy, bytes, size)) return 1;
  if (size == 0) {
    KXError::SetNonSystemError(kSource, __LINE__, "ParseSAX.Malformed") << 1 << 1 << KXString(u"Document is empty");
    return 1;
  }
  if (CheckAttributeCounts(bytes, size)) return 1;

  SaxContext context;
  context.receiver.SetObject(receiver);
  context.onStart = onStart;
  context.onAttribute = onAttribute;
  context.onText = onText;
  context.onEnd = onEnd;
  context.documentSize = static_cast<uint64_t>(size);
  RunLibxml2(bytes, size, context);
  FlushText(context);
  return ReportFault(context);
}

KXString KXXmlParser::GetString(KXXmlString const& view) {
  if (view.length <= 0) return KXString::Null;
  if (view.length > 128) return view.ToString();
  KXTDictionary<ConstantString, KXString>& table = InternTable();
  int found;
  KXString const* shared = table.Get(ConstantString{view.text, view.length}, found);
  if (found) return *shared;
  KXString fresh = view.ToString();
  // The key points into the kept string's own buffer, never into the reader's.
  table.Set(ConstantString{fresh.Get(), fresh.Length()}, fresh);
  return fresh;
}

void KXXmlParser::OnStart(KXXmlString const& name) {
  KXXmlDom* element;
  if (_first) {
    _first = 0;
    element = _stack[0];
  } else {
    if (_stack.count == 0) return;  // a second root
    element = _stack[_stack.count - 1]->children.Add();
    _stack.Add(element);
    if (_texts.count < _stack.count) _texts.Add();
    _texts[_stack.count - 1].RemoveAll();
  }
  element->name = GetString(name);
  element->startLine = _line;
  element->startColumn = _column;
}

void KXXmlParser::OnAttribute(KXXmlString const&, KXXmlString const& name, KXXmlString const& value) {
  if (_stack.count == 0) return;
  KXTDictionary<KXString, KXString>& attributes = _stack[_stack.count - 1]->attributes;
  // Most elements have a few attributes; a document of many small elements
  // would otherwise spend most of its tree on empty attribute slots.
  if (!attributes.entries.items) attributes.entries._ResizeExact(4);
  attributes.Set(GetString(name), value.ToString());
}

void KXXmlParser::OnText(KXXmlString const& text) {
  // Text before the root or after its end belongs to no element.
  if (_first || _stack.count == 0 || text.length <= 0) return;
  KXTList<char16_t>& collected = _texts[_stack.count - 1];
  KXInteger base = collected.count;
  collected._Resize(base + text.length);
  std::memcpy(collected.items + base, text.text, sizeof(char16_t) * static_cast<size_t>(text.length));
  collected.count = base + text.length;
}

void KXXmlParser::OnEnd(KXXmlString const&) {
  if (_first || _stack.count == 0) return;
  _CloseText(_stack.count - 1);
  _stack.Remove(_stack.count - 1);
}

void KXXmlParser::OnSetLine(KXInteger line, KXInteger column) {
  _line = line;
  _column = column;
}

void KXXmlParser::_CloseText(KXInteger depth) {
  for (KXInteger i = depth; i < _stack.count; ++i) {
    KXTList<char16_t>& collected = _texts[i];
    if (collected.count) {
      KXString& text = _stack[i]->text;
      if (text.IsEmpty())
        text = KXString(collected.items, collected.count);
      else
        text += KXString(collected.items, collected.count);
    }
    collected.RemoveAll();
  }
}

int KXXmlParser::Stream(KXXmlDom const& dom, KXStream& stream, int level, int declaration) {
  KXXmlStreamWriter writer(stream);
  if (declaration) writer << "<?xml version='1.0' encoding='UTF-8'?>\n";
  writer.WriteElement(dom, level);
  return writer.Flush();
}

int KXXmlParser::StreamR(KXXmlDom const& dom, KXStream& stream, int level) {
  return Stream(dom, stream, level, 0);
}
