// Iteration graphs from any XML (they come from the repository service).
// Reading never crashes; every walk over what was read ends, cycles
// included; and a graph that reads writes a text that reads back to itself.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "KXCMIterationGraph.h"
#include "KXMainThreadSection.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > (1u << 20)) return 0;
  KXMainThreadUnsafeScope section;
  KXStreamBufferConst input(data, static_cast<unsigned>(size));
  KXCMIterationGraph graph;
  if (graph.Unstream(input)) return 0;
  auto const& nodes = graph.GetNodes();
  KXInteger count = nodes.GetCount();
  for (KXInteger i = 0; i < count && i < 8; ++i) {
    KXCMIteration a = nodes.KeyAt(i), b = nodes.KeyAt(count - 1 - i);
    KXCMIterationGraph::Relation relation;
    KXCMIteration common;
    if (graph.GetRelation(a, b, relation)) abort();
    (void)graph.GetPreviousCommon(a, b, common);
    KXTHashtable<KXCMIteration> parents;
    graph.FindAllParents(a, parents);
    if (parents.GetCount() > count) abort();
  }
  KXStreamBufferMemory first, second;
  if (graph.Stream(first) || first.SetPos64(0)) abort();
  KXCMIterationGraph again;
  if (again.Unstream(first) || again.Stream(second)) abort();
  if (first.GetSize64() != second.GetSize64() ||
      std::memcmp(first.GetBuffer(), second.GetBuffer(), static_cast<size_t>(first.GetSize64())) != 0)
    abort();
  return 0;
}
