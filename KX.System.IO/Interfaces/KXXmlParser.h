#pragma once
// KXXmlParser reads XML from any stream, either into a KXXmlDom tree (Parse)
// or by reporting elements, attributes and text to member functions of a
// receiver object as it reads (ParseSAX), and writes a tree back as UTF-8
// (Stream). Reading goes through libxml2's SAX parser; a small reader of our
// own (KXXmlParserSimpleSAX) can take its place in Parse when
// XML_PARSER_SIMPLE is set.
//
// Names reach the callbacks without their namespace prefix. Text is handed
// over one run at a time (all the character data between two tags), after
// the compatibility pass that turns "&#NN;" written with an escaped
// ampersand back into its character. Entities that the document declares in
// its internal subset (parameter entities there, general entities in text
// and attribute values) are expanded, within libxml2's limits. Nothing is
// ever fetched from outside the document: external DTDs are not loaded, and
// a reference to an external entity ends the reading. Malformed XML fails
// with the position of the fault, and libxml2 stops there; whatever was
// reported before it stands.

#include "KXObject.h"
#include "KXTList.h"
#include "KXXmlDom.h"
#include "KXXmlString.h"

class KXStream;

/// The callbacks of ParseSAX: member functions of the receiver, each of which
/// may be null.
typedef void (KXObject::*KXXmlOnStart)(KXXmlString const& name);
typedef void (KXObject::*KXXmlOnAttribute)(KXXmlString const& element, KXXmlString const& name,
                                           KXXmlString const& value);
typedef void (KXObject::*KXXmlOnText)(KXXmlString const& text);
typedef void (KXObject::*KXXmlOnEnd)(KXXmlString const& name);
/// Returns 0 to stop reading (own reader only).
typedef int (KXObject::*KXXmlOnContinue)();
/// The reading position moved to a new line (own reader only).
typedef void (KXObject::*KXXmlOnSetLine)(KXInteger line, KXInteger column);

/// Casts a member function of a class derived from KXObject to a callback.
template <class Callback, class F>
Callback KXXmlCallback(F function) {
  return static_cast<Callback>(function);
}

class KXXmlParser : public KXObject {
 public:
  KXXmlParser();
  ~KXXmlParser() override;

  /// Reads the whole document into dom (reset first): 0, or 1 when the stream
  /// cannot be read (its error stands, dom stays empty) or the XML is
  /// malformed ("ParseSAX.Malformed" with line, column and the parser's
  /// message; dom holds what was read before the fault).
  [[nodiscard]] static int Parse(KXStream& stream, KXXmlDom& dom);
  /// Reads the whole document through libxml2, reporting to the receiver's
  /// callbacks: 0, or 1 when the stream cannot be read (its error stands),
  /// "ParseSAX.TooLarge" past 2 GB, or the document's fault:
  /// "ParseSAX.Malformed" (line, column, libxml2's message),
  /// "ParseSAX.TooManyAttributes" (line, column and the limit, 4,096: an
  /// element with more is refused before it is read),
  /// "ParseSAX.EntityExpansion" (line, column, message: entities that refer
  /// to themselves or expand past ten times the document), or
  /// "ParseSAX.ExternalEntity" (the entity's name and the line).
  [[nodiscard]] static int ParseSAX(KXStream& stream, R<KXObject> const& receiver, KXXmlOnStart onStart,
                                    KXXmlOnAttribute onAttribute, KXXmlOnText onText, KXXmlOnEnd onEnd,
                                    KXXmlOnContinue onContinue, KXXmlOnSetLine onSetLine);

  /// Writes the tree as UTF-8: level 0 on one line, 1 indented by two blanks
  /// per level; a non-zero declaration writes
  /// "<?xml version='1.0' encoding='UTF-8'?>" and a line break first.
  /// 0, or 1 when a write to the stream failed (its error stands).
  [[nodiscard]] static int Stream(KXXmlDom const& dom, KXStream& stream, int level, int declaration);
  /// Writes one element and everything inside it at the nesting level: 0 or 1.
  [[nodiscard]] static int StreamR(KXXmlDom const& dom, KXStream& stream, int level);

  /// A string with the units of the view; names of 128 units or fewer are
  /// shared through a process-wide table, so that a document's repeated
  /// names share a few buffers.
  static KXString GetString(KXXmlString const& view);

  // The callbacks that Parse gives the readers.
  void OnStart(KXXmlString const& name);
  void OnAttribute(KXXmlString const& element, KXXmlString const& name, KXXmlString const& value);
  void OnText(KXXmlString const& text);
  void OnEnd(KXXmlString const& name);
  void OnSetLine(KXInteger line, KXInteger column);

  /// The open elements, innermost last.
  KXTList<KXXmlDom*> _stack;
  /// Set until the root's start has been seen.
  int _first;
  KXInteger _line;
  KXInteger _column;

 private:
  /// Gives every open element its collected text (at its end, or when the
  /// reading stops early).
  void _CloseText(KXInteger depth);
  /// The text of each open element, collected here and set once at its end.
  KXTList<KXTList<char16_t>> _texts;
};

/// The process-wide switch of Parse: 0 (the start value) reads with libxml2,
/// any other value with KXXmlParserSimpleSAX.
extern int XML_PARSER_SIMPLE;

/// The own reader, with the callbacks of ParseSAX. It reads byte by byte and
/// stops at the end of the root element, leaving the rest of the stream
/// unread. 0, or 1 when the stream cannot be read, ends before the root has
/// closed, or holds a syntax error ("KXXmlParserSimpleSAX.SyntaxError" with
/// the line; "KXXmlParserSimpleSAX.TooDeep" past 256 nested elements).
[[nodiscard]] int KXXmlParserSimpleSAX(KXStream& stream, R<KXObject> const& receiver, KXXmlOnStart onStart,
                                       KXXmlOnAttribute onAttribute, KXXmlOnText onText, KXXmlOnEnd onEnd,
                                       KXXmlOnContinue onContinue, KXXmlOnSetLine onSetLine);
