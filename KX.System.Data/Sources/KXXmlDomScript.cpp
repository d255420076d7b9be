#include "KXXmlDomScript.h"

KX_DEFINE_TYPE(KXXmlDomScript, KXObject)

KXXmlDomScript::~KXXmlDomScript() {
  // Detach first: a child's own destructor must not see a half-destroyed list.
  KXTList<R<KXXmlDomScript>> owned(static_cast<KXTList<R<KXXmlDomScript>>&&>(children));
  for (R<KXXmlDomScript> const& child : owned) delete child.Get();
}

int KXXmlDomScript::GetTag(KXString& oTag) const {
  oTag = tag;
  return 0;
}

int KXXmlDomScript::SetTag(KXString const& iTag) {
  tag = iTag;
  return 0;
}

int KXXmlDomScript::GetText(KXString& oFirstText) const {
  oFirstText = text;
  return 0;
}

int KXXmlDomScript::SetText(KXString const& iFirstText) {
  text = iFirstText;
  return 0;
}

int KXXmlDomScript::GetAttribute(KXString const& iName, KXString& oValue) const {
  oValue = attributes.Get(iName);
  return 0;
}

int KXXmlDomScript::SetAttribute(KXString const& iName, KXString const& iValue) {
  attributes.Set(iName, iValue);
  return 0;
}

int KXXmlDomScript::GetChildren(KXTList<R<KXObject>>& oChildren) const {
  for (R<KXXmlDomScript> const& child : children) oChildren.Add(R<KXObject>(child));
  return 0;
}

int KXXmlDomScript::GetChildAttr(KXString const& iName, KXString& oValue) const {
  for (R<KXXmlDomScript> const& child : children) {
    if (child && child->tag == iName) {
      oValue = child->text;
      break;
    }
  }
  return 0;
}

int KXXmlDomScript::SetChildAttr(KXString const& iName, KXString const& iValue) {
  for (R<KXXmlDomScript> const& child : children) {
    if (child && child->tag == iName) {
      child->text = iValue;
      return 0;
    }
  }
  KXXmlDomScript* child = _AddChild();
  child->tag = iName;
  child->text = iValue;
  return 0;
}

int KXXmlDomScript::AddXmlDom(R<KXXmlDomScript>& oDom) {
  oDom = _AddChild();
  return 0;
}

void KXXmlDomScript::Finalize() {
  if (!parent) delete this;
}

KXXmlDomScript* KXXmlDomScript::_AddChild() {
  KXXmlDomScript* child = new KXXmlDomScript;
  child->parent = this;
  children.Add(R<KXXmlDomScript>(child));
  return child;
}

int KXXmlDomScript::Convert(KXXmlDom const& dom, R<KXXmlDomScript>& out) {
  KXXmlDomScript* node = new KXXmlDomScript;
  node->tag = dom.name;
  node->text = dom.text;
  node->attributes = dom.attributes;
  for (KXXmlDom const& child : dom.children) {
    R<KXXmlDomScript> converted;
    (void)Convert(child, converted);
    converted->parent = node;
    node->children.Add(converted);
  }
  out = node;
  return 0;
}

int KXXmlDomScript::Convert(R<KXXmlDomScript> const& script, KXXmlDom& dom) {
  dom = KXXmlDom();
  KXXmlDomScript const* node = script.Get();
  if (!node) return 0;
  dom.name = node->tag;
  dom.text = node->text;
  dom.attributes = node->attributes;
  for (R<KXXmlDomScript> const& child : node->children) (void)Convert(child, *dom.children.Add());
  return 0;
}
