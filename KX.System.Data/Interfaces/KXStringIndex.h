#pragma once
// KXStringIndex: finds which of a set of prefixes a text begins with, through
// a tree of 256-way nodes (code units below 256 only). Meant for a handful of
// short prefixes, none of which is a prefix of another.

#include "KXObject.h"
#include "KXString.h"
#include "KXType.h"

class KXStringIndex : public KXObject {
  KX_DECLARE_TYPE()

 public:
  struct Node {
    Node* children[256];
    KXInteger leaf;
  };

  KXStringIndex() = default;
  ~KXStringIndex() override;
  KXStringIndex(KXStringIndex const&) = delete;
  KXStringIndex& operator=(KXStringIndex const&) = delete;

  /// Discards the old tree and builds one from the strings. Returns 0.
  int Create(KXTList<KXString> const& strings);
  /// The indexed prefix the text begins with, or an empty string.
  KXString GetStart(KXString const& text) const;
  /// Deletes a subtree.
  static void Cleanup(Node* node);

 private:
  Node* _root = nullptr;
};
