#include "KXXmlParser.h"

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

// The state of one libxml2 reading: the receiver and its callbacks, the text
// run collected since the last tag, and conversion buffers.
struct SaxContext {
  KXObjectRefBase receiver;
  KXXmlOnStart onStart;
  KXXmlOnAttribute onAttribute;
  KXXmlOnText onText;
  KXXmlOnEnd onEnd;
  KXTList<char> text;
  KXTList<char16_t> element, name, value;
  // The first error libxml2 reported, the fault that the others follow from.
  bool failed = false;
  int line = 1, column = 1;
  KXString message;
};

// Keeps the first error of the reading; nothing is printed.
void SaxError(void* data, xmlError* e) {
  SaxContext& c = *static_cast<SaxContext*>(data);
  if (c.failed || !e || e->level < XML_ERR_ERROR) return;
  c.failed = true;
  if (e->line > 0) c.line = e->line;
  if (e->int2 > 0) c.column = e->int2;
  if (e->message) {
    c.message = KXString::ConvertCP(e->message, KXCP_UTF8);
    c.message.Trim();
  }
}

// UTF-8 to a view, with the compatibility pass.
KXXmlString Convert(char const* utf8, KXInteger n, KXTList<char16_t>& units, bool attributeValue = false) {
  units.count = 0;
  if (KXXmlText::AppendUTF16(utf8, n, units)) {
    if (attributeValue) KXXmlText::UnescapeAmpersands(units);
    KXXmlText::DecodeCompatibility(units);
  }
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

void SaxStart(void* data, xmlChar const* name, xmlChar const** attributes) {
  SaxContext& c = *static_cast<SaxContext*>(data);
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
    KXXmlString value = Convert(v, static_cast<KXInteger>(std::strlen(v)), c.value, true);
    (receiver->*c.onAttribute)(element, attribute, value);
  }
}

void SaxEnd(void* data, xmlChar const* name) {
  SaxContext& c = *static_cast<SaxContext*>(data);
  FlushText(c);
  KXObject* receiver = c.receiver.GetObject();
  if (!receiver || !c.onEnd) return;
  (receiver->*c.onEnd)(ConvertName(name, c.element));
}

void SaxCharacters(void* data, xmlChar const* text, int n) {
  SaxContext& c = *static_cast<SaxContext*>(data);
  if (n <= 0) return;
  KXInteger base = c.text.count;
  c.text._Resize(base + n);
  std::memcpy(c.text.items + base, text, static_cast<size_t>(n));
  c.text.count = base + n;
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

  // One contiguous copy of the document; a buffer stream is read in place.
  KXStreamBufferMemory copy;
  unsigned char const* bytes;
  uint64_t size;
  R<KXStreamBuffer> buffer;
  buffer.SafeSet(&stream);
  uint64_t position = 0;
  if (buffer && buffer->GetPos64(position) == 0 && position <= buffer->GetSize64()) {
    bytes = buffer->GetBuffer() + position;
    size = buffer->GetSize64() - position;
    (void)buffer->SetPos64(buffer->GetSize64());
  } else {
    if (stream.CopyTo(copy)) return 1;
    bytes = copy.GetBuffer();
    size = copy.GetSize64();
  }
  if (size > INT_MAX) {
    KXError::SetNonSystemError(kSource, __LINE__, "ParseSAX.TooLarge") << KXString::Format(static_cast<double>(size));
    return 1;
  }
  if (size == 0) {
    KXError::SetNonSystemError(kSource, __LINE__, "ParseSAX.Malformed") << 1 << 1 << KXString(u"Document is empty");
    return 1;
  }

  SaxContext context;
  context.receiver.SetObject(receiver);
  context.onStart = onStart;
  context.onAttribute = onAttribute;
  context.onText = onText;
  context.onEnd = onEnd;

  // A first-generation handler: qualified names, attributes as name and
  // value pairs, and nothing but elements and text.
  xmlSAXHandler handler;
  std::memset(&handler, 0, sizeof handler);
  handler.startElement = SaxStart;
  handler.endElement = SaxEnd;
  handler.characters = SaxCharacters;
  handler.cdataBlock = SaxCharacters;

  // libxml2's error hook belongs to the calling thread; it is put back after.
  xmlStructuredErrorFunc previousHook = xmlStructuredError;
  void* previousContext = xmlStructuredErrorContext;
  xmlSetStructuredErrorFunc(&context, SaxError);
  int status = xmlSAXUserParseMemory(&handler, &context, reinterpret_cast<char const*>(bytes), static_cast<int>(size));
  xmlSetStructuredErrorFunc(previousContext, previousHook);
  xmlResetLastError();
  FlushText(context);
  if (status == 0 && !context.failed) return 0;
  if (context.message.IsEmpty()) context.message = u"unknown error";
  KXError::SetNonSystemError(kSource, __LINE__, "ParseSAX.Malformed") << context.line << context.column
                                                                     << context.message;
  return 1;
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
