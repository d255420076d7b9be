// The data-model schema at start-up: KXSpecification::ReadDataModel (both
// schema resources parsed into trees, every class's attributes filed, the
// registration of the 376 classes, the inherited attributes copied) against
// libxml2 building the trees of the same two resources alone
// (xmlReadMemory), in the same run. And the memory of a wall stub: the
// resident size that 100,000 new KXWall objects add, per object.

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <cstdio>
#include <string>
#include <vector>

#include "KXDataModelClasses.h"
#include "KXStreamBufferRsc.h"

namespace {

std::string Resource(char16_t const* name) {
  KXStreamBufferRsc stream;
  if (stream.Open(KXString(name))) return std::string();
  return std::string(reinterpret_cast<char const*>(stream.GetBuffer()), stream.GetSize64());
}

void BM_ReadDataModel(benchmark::State& state) {
  for (auto _ : state) {
    int result = KXSpecification::ReadDataModel();
    benchmark::DoNotOptimize(result);
    if (result) state.SkipWithError("ReadDataModel failed");
  }
}
BENCHMARK(BM_ReadDataModel)->Unit(benchmark::kMicrosecond);

void BM_Libxml2TreesOfTheSchema(benchmark::State& state) {
  std::string const main = Resource(u"KXDataModel.xml");
  std::string const automatic = Resource(u"KXDataModel_auto.xml");
  if (main.empty() || automatic.empty()) state.SkipWithError("schema resources missing");
  for (auto _ : state) {
    for (std::string const* text : {&main, &automatic}) {
      xmlDocPtr doc = xmlReadMemory(text->data(), static_cast<int>(text->size()), "schema.xml", nullptr, 0);
      benchmark::DoNotOptimize(doc);
      xmlFreeDoc(doc);
    }
  }
}
BENCHMARK(BM_Libxml2TreesOfTheSchema)->Unit(benchmark::kMicrosecond);

long ResidentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * 4096;
}

void BM_WallStubMemory(benchmark::State& state) {
  constexpr int kCount = 100000;
  for (auto _ : state) {
    std::vector<KXWall*> walls;
    walls.reserve(kCount);
    long const before = ResidentBytes();
    for (int i = 0; i < kCount; ++i) walls.push_back(new KXWall);
    long const after = ResidentBytes();
    state.counters["bytes_per_wall"] = static_cast<double>(after - before) / kCount;
    state.counters["sizeof_wall"] = sizeof(KXWall);
    for (KXWall* wall : walls) delete wall;
  }
}
BENCHMARK(BM_WallStubMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
