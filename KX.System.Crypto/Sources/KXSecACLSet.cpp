#include "KXSecACLSet.h"

#include "KXXmlDom.h"

int KXSecACLSet::Unstream(KXXmlDom const& element) {
  resources = KXTDictionary<KXString, KXString>();
  lists = KXTDictionary<KXString, KXSecACL>();
  for (KXXmlDom const& child : element.children) {
    if (child.name == u"Resource") {
      resources.Set(child.GetAttribute(u"ID"), child.text);
    } else if (child.name == u"ACL") {
      int found;
      KXSecACL* list = lists.GetCreate(child.GetAttribute(u"ID"), found);
      if (list->Unstream(child)) return 1;
    }
  }
  return 0;
}

KXSecACL const& KXSecACLSet::GetACL(KXString const& resource) const {
  // A missing name, or a name without a list, gives the dictionary's shared
  // default value: the empty list.
  return lists.Get(resources.Get(resource));
}
