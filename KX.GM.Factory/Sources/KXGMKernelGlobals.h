#pragma once
// The kernel's process-wide state: the naming graph (its arena of nodes and
// its two tables) and the global factory. Both live in one object made on
// first use, so their teardown at exit has a fixed order: the factory
// first, then the tables, then the nodes.

#include <deque>

#include "KXGenericNaming1.h"

class KXGMFactory;

struct KXGMKernelGlobals {
  KXGMKernelGlobals() = default;
  ~KXGMKernelGlobals();
  KXGMKernelGlobals(KXGMKernelGlobals const&) = delete;
  KXGMKernelGlobals& operator=(KXGMKernelGlobals const&) = delete;

  /// The one instance, made on first use.
  static KXGMKernelGlobals& Get();

  std::deque<KXGN1Node> arena;
  KXGenericNaming1::NodeTable nodes;
  KXGenericNaming1::SpecTable specs;
  KXGMFactory* factory = nullptr;
};
