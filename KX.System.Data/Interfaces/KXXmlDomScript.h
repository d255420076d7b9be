#pragma once
// KXXmlDomScript: the script-visible twin of KXXmlDom, a tree of counted
// objects that scripts build and walk. A node owns its children and deletes
// them with itself; a node inside a tree lives and dies with its tree, so the
// script engine's Finalize deletes only roots. Convert copies between the two
// forms in both directions.

#include "KXObject.h"
#include "KXString.h"
#include "KXTDictionary.h"
#include "KXTList.h"
#include "KXType.h"
#include "KXXmlDom.h"

class KXXmlDomScript : public KXObject {
  KX_DECLARE_TYPE()

 public:
  KXString tag;
  KXString text;
  KXTDictionary<KXString, KXString> attributes;
  /// The children, owned: each live one is deleted with this node.
  KXTList<R<KXXmlDomScript>> children;
  /// The node that owns this one; null for a root.
  R<KXXmlDomScript> parent;

  KXXmlDomScript() = default;
  ~KXXmlDomScript() override;
  KXXmlDomScript(KXXmlDomScript const&) = delete;
  KXXmlDomScript& operator=(KXXmlDomScript const&) = delete;

  /// The tag; returns 0.
  int GetTag(KXString& oTag) const;
  /// Sets the tag; returns 0.
  int SetTag(KXString const& iTag);
  /// The text; returns 0.
  int GetText(KXString& oFirstText) const;
  /// Sets the text; returns 0.
  int SetText(KXString const& iFirstText);
  /// The attribute's value, empty when absent; returns 0.
  int GetAttribute(KXString const& iName, KXString& oValue) const;
  /// Sets or adds the attribute; returns 0.
  int SetAttribute(KXString const& iName, KXString const& iValue);
  /// Appends a reference to every child, in order; returns 0.
  int GetChildren(KXTList<R<KXObject>>& oChildren) const;
  /// The text of the first child of that tag; oValue unchanged when there is
  /// none. Returns 0.
  int GetChildAttr(KXString const& iName, KXString& oValue) const;
  /// Sets the text of the first child of that tag, or appends such a child.
  /// Returns 0.
  int SetChildAttr(KXString const& iName, KXString const& iValue);
  /// Appends a new empty child and returns it; returns 0.
  int AddXmlDom(R<KXXmlDomScript>& oDom);
  /// The script engine dropped its last handle: deletes the node unless it
  /// belongs to a live parent.
  void Finalize();

  /// Builds a new tree from an element; its root (owned by the caller) goes
  /// to out. Returns 0.
  static int Convert(KXXmlDom const& dom, R<KXXmlDomScript>& out);
  /// Replaces dom by the element form of the tree (an empty element for a
  /// null reference). Returns 0.
  static int Convert(R<KXXmlDomScript> const& script, KXXmlDom& dom);

 private:
  KXXmlDomScript* _AddChild();
};
