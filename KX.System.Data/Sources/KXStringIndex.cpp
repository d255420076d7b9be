#include "KXStringIndex.h"

#include <cstdlib>

KX_DEFINE_TYPE(KXStringIndex, KXObject)

namespace {

KXStringIndex::Node* NewNode() {
  auto* node = static_cast<KXStringIndex::Node*>(std::calloc(1, sizeof(KXStringIndex::Node)));
  if (!node) KXOutOfMemory();
  node->leaf = 1;
  return node;
}

}  // namespace

KXStringIndex::~KXStringIndex() { Cleanup(_root); }

void KXStringIndex::Cleanup(Node* node) {
  if (!node) return;
  for (Node* child : node->children) Cleanup(child);
  std::free(node);
}

int KXStringIndex::Create(KXTList<KXString> const& strings) {
  Cleanup(_root);
  _root = NewNode();
  for (KXString const& s : strings) {
    Node* node = _root;
    for (char16_t const* u = s.Get(); *u && *u < 256; ++u) {
      if (!node->children[*u]) {
        node->leaf = 0;
        node->children[*u] = NewNode();
      }
      node = node->children[*u];
    }
  }
  return 0;
}

KXString KXStringIndex::GetStart(KXString const& text) const {
  if (!_root || text.IsEmpty()) return KXString::Null;
  Node const* node = _root;
  char16_t const* u = text.Get();
  for (KXInteger i = 0; u[i]; ++i) {
    if (u[i] >= 256 || !node->children[u[i]]) return KXString::Null;
    node = node->children[u[i]];
    if (node->leaf) return text.SubKXString(0, i + 1);
  }
  return KXString::Null;
}
