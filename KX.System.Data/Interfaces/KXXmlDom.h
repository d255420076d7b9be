#pragma once
// KXXmlDom: the one in-memory form of XML. An element holds its name, its
// children by value (in document order), its attributes and all the text
// that lies directly inside it; a document is just its root element.

#include "KXString.h"
#include "KXTDictionary.h"
#include "KXTList.h"

class KXXmlDom {
 public:
  KXString name;
  KXTList<KXXmlDom> children;
  KXTDictionary<KXString, KXString> attributes;
  KXString text;
  KXInteger startLine = 0;
  KXInteger startColumn = 0;

  /// Sets the text of the first child of that name, or appends such a child.
  void SetChildAttr(KXString const& childName, KXString const& value);
  /// The text of the first child of that name; null when there is none.
  KXString GetChildAttr(KXString const& childName) const;
  /// The text of the element reached by the "/"-separated child names.
  KXString GetChildPathAttr(KXString const& path) const;
  /// The first child of that name, or null.
  KXXmlDom* GetChild(KXString const& childName);
  KXXmlDom const* GetChild(KXString const& childName) const;
  /// The attribute's value; null when absent.
  KXString GetAttribute(KXString const& attributeName) const;
};

/// Sets a child's text to the decimal form of an integer.
template <class T>
void AddXmlDomChild(KXXmlDom& dom, KXString const& name, T value) {
  dom.SetChildAttr(name, KXString::Format(value));
}
