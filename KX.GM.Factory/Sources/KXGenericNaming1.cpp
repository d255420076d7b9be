#include "KXGenericNaming1.h"

#include <unordered_set>
#include <vector>

#include "KXGMFactory.h"
#include "KXGMKernelGlobals.h"

KXGMKernelGlobals& KXGMKernelGlobals::Get() {
  static KXGMKernelGlobals globals;
  return globals;
}

KXGMKernelGlobals::~KXGMKernelGlobals() {
  delete factory;
  factory = nullptr;
  specs.RemoveAll();
  nodes.RemoveAll();
  arena.clear();
}

namespace {

/// The origin specification of the node's item, when it passes the origin
/// test: the item exists, its container exists and has a recorded origin
/// that exists and is of the asked class.
R<KXObject> OriginOf(KXGN1Node const& node, KXType const& type) {
  KXTop1Item* item = node.item.Get();
  if (!item) return nullptr;
  R<KXTop1Item> container = item->GetContainer();
  if (!container.Get()) return nullptr;
  int found = 0;
  R<KXObject> const* spec = KXGMKernelGlobals::Get().specs.Get(container, found);
  if (!found || !spec->Get()) return nullptr;
  if (!spec->Get()->GetType().Is(type)) return nullptr;
  return *spec;
}

/// Depth-first pre-order over the node and its ancestors, each node once;
/// visit answers true to stop the walk.
template <class Visit>
void WalkOnce(KXGN1Node const* start, Visit visit) {
  std::unordered_set<KXGN1Node const*> seen;
  std::vector<KXGN1Node const*> stack{start};
  while (!stack.empty()) {
    KXGN1Node const* node = stack.back();
    stack.pop_back();
    if (!node || !seen.insert(node).second) continue;
    if (visit(*node)) return;
    for (int i = node->fathers.count - 1; i >= 0; --i)
      if (!seen.count(node->fathers[i])) stack.push_back(node->fathers[i]);
  }
}

}  // namespace

R<KXObject> KXGN1Node::GetOriginSpec1(KXType const& type) const {
  R<KXObject> result;
  WalkOnce(this, [&](KXGN1Node const& node) {
    result = OriginOf(node, type);
    return result.Get() != nullptr;
  });
  return result;
}

void KXGN1Node::GetAncestorsFromSpecType(KXType const& type, KXTList<R<KXTop1Item>>& list) const {
  WalkOnce(this, [&](KXGN1Node const& node) {
    if (OriginOf(node, type).Get()) list.Add(node.item);
    return false;
  });
}

int KXGN1Node::GetFathers(KXTList<R<KXTop1Item>>& list) const {
  list.RemoveAll();
  for (KXGN1Node const* father : fathers) {
    KXTop1Item* item = father ? father->item.Get() : nullptr;
    if (!item) continue;
    bool present = false;
    for (R<KXTop1Item> const& known : list) present = present || known.Get() == item;
    if (!present) list.Add(R<KXTop1Item>(item));
  }
  return 1;
}

KXGN1Node* KXGenericNaming1::CreateNode(R<KXTop1Item> const& item) {
  if (!item.Get()) return nullptr;
  KXGMKernelGlobals& g = KXGMKernelGlobals::Get();
  KXGN1Node* node = &g.arena.emplace_back(item);
  g.nodes.Set(item, node);
  return node;
}

KXGN1Node* KXGenericNaming1::GetNode(R<KXTop1Item> const& item) {
  if (!item.Get()) return nullptr;
  int found = 0;
  KXGN1Node* const* node = KXGMKernelGlobals::Get().nodes.Get(item, found);
  return found ? *node : nullptr;
}

void KXGenericNaming1::OnDeleteTopItem(R<KXTop1Item> const& item) {
  if (!item.Get()) return;
  if (KXGN1Node* node = GetNode(item)) node->item = nullptr;
  KXGMKernelGlobals::Get().nodes.Remove(item);
}

void KXGenericNaming1::RemoveEntries(R<KXTop1Item> const& item) {
  if (!item.Get()) return;
  KXGMKernelGlobals& g = KXGMKernelGlobals::Get();
  g.nodes.Remove(item);
  g.specs.Remove(item);
}

void KXGenericNaming1::AddFather(R<KXTop1Item> const& item, R<KXTop1Item> const& father) {
  KXGN1Node* node = GetNode(item);
  KXGN1Node* up = GetNode(father);
  if (node && up) node->AddFather(up);
}

R<KXObject> KXGenericNaming1::GetOriginSpec(KXType const& type, R<KXTop1Item> const& item) {
  KXGN1Node* node = GetNode(item);
  return node ? node->GetOriginSpec1(type) : R<KXObject>();
}

void KXGenericNaming1::GetAncestorsFromSpecType(KXType const& type, R<KXTop1Item> const& item,
                                                KXTList<R<KXTop1Item>>& list) {
  if (KXGN1Node* node = GetNode(item)) node->GetAncestorsFromSpecType(type, list);
}

R<KXObject> KXGenericNaming1::GetGeom1Spec(R<KXTop1Item> const& container) {
  if (!container.Get()) return nullptr;
  return KXGMKernelGlobals::Get().specs.Get(container);
}

void KXGenericNaming1::SetGeom1Spec(R<KXTop1Item> const& container, R<KXObject> const& spec) {
  if (!container.Get()) return;
  if (spec.Get())
    KXGMKernelGlobals::Get().specs.Set(container, spec);
  else
    KXGMKernelGlobals::Get().specs.Remove(container);
}

KXGenericNaming1::NodeTable& KXGenericNaming1::GetNodeTable() { return KXGMKernelGlobals::Get().nodes; }
KXGenericNaming1::SpecTable& KXGenericNaming1::GetSpecTable() { return KXGMKernelGlobals::Get().specs; }
int KXGenericNaming1::GetNodeCount() { return static_cast<int>(KXGMKernelGlobals::Get().arena.size()); }
