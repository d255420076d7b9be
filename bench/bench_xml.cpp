// The XML reader against its baselines: reading a 50 MB document of many
// small elements with attributes into a tree, against libxml2's own tree
// build of the same bytes (xmlReadMemory) and its SAX parse with callbacks
// that do nothing. The writer's throughput writing that tree back to memory.
// And one element of many attributes: 4,096 (the most the reader takes) read
// into a tree, 80,000 refused.
//
// The tree of that document takes about 400 MB. What is measured is the
// steady state: the heap keeps its pages between runs and one run warms it
// first, so that the first touch of fresh pages (very slow on some virtual
// machines) does not stand in for the reader's own cost.

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <malloc.h>

#include <cstring>
#include <string>

#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"
#include "KXXmlParser.h"

namespace {

constexpr size_t kDocumentSize = 50u << 20;

// A catalog: groups of items with three attributes and a short text.
std::string const& Document() {
  static std::string const data = [] {
    std::string s = "<?xml version='1.0' encoding='UTF-8'?>\n<catalog version='3'>\n";
    s.reserve(kDocumentSize + 4096);
    uint32_t seed = 4321;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    int group = 0;
    while (s.size() < kDocumentSize) {
      s += "  <group id='" + std::to_string(group++) + "'>\n";
      for (int i = 0; i < 50; ++i) {
        uint32_t r = next();
        s += "    <item id='" + std::to_string(r % 100000) + "' name='part " + std::to_string(r % 977) +
             "' price='" + std::to_string(r % 5000) + ".5'>oak &amp; steel</item>\n";
      }
      s += "  </group>\n";
    }
    s += "</catalog>\n";
    return s;
  }();
  return data;
}

void KeepHeapPages() {
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
}

// Frees a tree completely. glibc defers merging the small blocks it frees
// until the next large request; one large request here does that merging now,
// where it is not timed, instead of inside the next reading.
void FreeTree(KXXmlDom* dom) {
  delete dom;
  void* large = malloc(1 << 20);
  benchmark::DoNotOptimize(large);
  free(large);
}

void Nothing(void*, xmlChar const*, xmlChar const**) {}
void NothingEnd(void*, xmlChar const*) {}
void NothingText(void*, xmlChar const*, int) {}

void BM_Libxml2SaxOnly(benchmark::State& state) {
  std::string const& doc = Document();
  KeepHeapPages();
  xmlInitParser();
  xmlSAXHandler handler;
  std::memset(&handler, 0, sizeof handler);
  handler.startElement = Nothing;
  handler.endElement = NothingEnd;
  handler.characters = NothingText;
  for (auto _ : state) {
    int status = xmlSAXUserParseMemory(&handler, nullptr, doc.data(), static_cast<int>(doc.size()));
    benchmark::DoNotOptimize(status);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_Libxml2SaxOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Libxml2ReadMemory(benchmark::State& state) {
  std::string const& doc = Document();
  KeepHeapPages();
  xmlInitParser();
  for (auto _ : state) {
    xmlDocPtr tree = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), nullptr, nullptr, XML_PARSE_NONET);
    if (!tree) state.SkipWithError("parse failed");
    state.PauseTiming();
    xmlFreeDoc(tree);  // freeing the tree is not part of reading it
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_Libxml2ReadMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ParseIntoDom(benchmark::State& state) {
  std::string const& doc = Document();
  KeepHeapPages();
  {
    KXStreamBufferConst in(doc.data(), static_cast<unsigned>(doc.size()));
    KXXmlDom* warm = new KXXmlDom;
    if (KXXmlParser::Parse(in, *warm)) state.SkipWithError("parse failed");
    FreeTree(warm);
  }
  for (auto _ : state) {
    KXStreamBufferConst in(doc.data(), static_cast<unsigned>(doc.size()));
    KXXmlDom* dom = new KXXmlDom;
    if (KXXmlParser::Parse(in, *dom)) state.SkipWithError("parse failed");
    state.PauseTiming();
    FreeTree(dom);  // freeing the tree is not part of reading it
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_ParseIntoDom)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteDom(benchmark::State& state) {
  std::string const& doc = Document();
  KXStreamBufferConst in(doc.data(), static_cast<unsigned>(doc.size()));
  KXXmlDom dom;
  if (KXXmlParser::Parse(in, dom)) state.SkipWithError("parse failed");
  KXStreamBufferMemory out;
  for (auto _ : state) {
    out.Reset();
    if (KXXmlParser::Stream(dom, out, 1, 1)) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(out.GetSize64()));
}
BENCHMARK(BM_WriteDom)->Unit(benchmark::kMillisecond)->UseRealTime();

// One element with the given number of attributes.
std::string CrowdedElement(int attributes) {
  std::string tag = "<e";
  for (int i = 0; i < attributes; ++i) tag += " a" + std::to_string(i) + "='" + std::to_string(i) + "'";
  return tag + "/>";
}

void BM_ParseCrowdedElement(benchmark::State& state) {
  int const attributes = static_cast<int>(state.range(0));
  std::string const doc = CrowdedElement(attributes);
  bool const refused = attributes > 4096;
  for (auto _ : state) {
    KXStreamBufferConst in(doc.data(), static_cast<unsigned>(doc.size()));
    KXXmlDom dom;
    if (KXXmlParser::Parse(in, dom) != (refused ? 1 : 0)) state.SkipWithError("unexpected verdict");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_ParseCrowdedElement)->Arg(4096)->Arg(80000)->Unit(benchmark::kMillisecond);

void BM_Libxml2ReadCrowdedElement(benchmark::State& state) {
  std::string const doc = CrowdedElement(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    xmlDocPtr tree = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), nullptr, nullptr, XML_PARSE_NONET);
    if (!tree) state.SkipWithError("parse failed");
    xmlFreeDoc(tree);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_Libxml2ReadCrowdedElement)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace
