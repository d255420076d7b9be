#pragma once
// KXSecACLSet: named access-control lists and the table that gives each
// resource its list, read from the children of one element: "Resource"
// (attribute "ID" = the resource, text = the name of its list) and "ACL"
// (attribute "ID" = the list's name, "Pair" children as KXSecACL reads them).
// A resource without a list, or whose list is not defined, gets the shared
// empty list, which grants nothing but to administrators.

#include "KXSecACL.h"
#include "KXTDictionary.h"

class KXSecACLSet {
 public:
  /// Resource identifier to list name.
  KXTDictionary<KXString, KXString> resources;
  /// List name to list.
  KXTDictionary<KXString, KXSecACL> lists;

  /// Replaces the set by the children of the element: 0, or 1 when an "ACL"
  /// child cannot be read (what was read before it stays).
  [[nodiscard]] int Unstream(KXXmlDom const& element);
  /// The list of a resource, or the shared empty list.
  KXSecACL const& GetACL(KXString const& resource) const;
};
