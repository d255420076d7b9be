#include "KXXmlDom.h"

void KXXmlDom::SetChildAttr(KXString const& childName, KXString const& value) {
  if (KXXmlDom* child = GetChild(childName)) {
    child->text = value;
    return;
  }
  KXXmlDom* child = children.Add();
  child->name = childName;
  child->text = value;
}

KXXmlDom* KXXmlDom::GetChild(KXString const& childName) {
  for (KXXmlDom& child : children)
    if (child.name == childName) return &child;
  return nullptr;
}

KXXmlDom const* KXXmlDom::GetChild(KXString const& childName) const {
  for (KXXmlDom const& child : children)
    if (child.name == childName) return &child;
  return nullptr;
}

KXString KXXmlDom::GetChildAttr(KXString const& childName) const {
  KXXmlDom const* child = GetChild(childName);
  return child ? child->text : KXString::Null;
}

KXString KXXmlDom::GetChildPathAttr(KXString const& path) const {
  KXTList<KXString> names;
  path.Split(names, u'/');
  if (names.count == 0) return KXString::Null;
  KXXmlDom const* current = this;
  for (KXString const& n : names) {
    current = current->GetChild(n);
    if (!current) return KXString::Null;
  }
  return current->text;
}

KXString KXXmlDom::GetAttribute(KXString const& attributeName) const { return attributes.Get(attributeName); }
