// Group loaders through the shared document table: 1,000 loaders of 50
// distinct files, so 50 reads and 950 links to open documents, then all
// deleted (each document with its last loader). No peer: the figure is the
// time of one such round.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "KX3DDocStreamer.h"
#include "KX3DDocVisu.h"
#include "KX3DGeometry.h"
#include "KX3DGroupLoader.h"
#include "KXFactories.h"
#include "KXStream.h"

namespace {

int gReads = 0;

/// Reads any file as a document holding one box.
class KX3DDocStreamerKXBENCH : public KX3DDocStreamer {
 public:
  int Load(KXString const&, KXStream&, R<KX3DDoc>& doc) override {
    ++gReads;
    auto* visu = new KX3DDocVisu;
    auto* root = new KX3DGroup;
    auto* box = new KX3DGeometry;
    visu->objects.Add(R<KXObject>(box));
    (void)KX3DGroupLoader::CreateBoxRep(KXBox(KXPoint3(0, 0, 0), KXPoint3(1, 1, 1)), *box);
    root->children.Add(KX3DReference(R<KX3DObject>(box)));
    root->ComputeBS();
    visu->scene.SetObject(R<KX3DObject>(root));
    doc = visu;
    return 0;
  }
  int Save(R<KX3DDoc> const&, KXStream&) override { return 1; }
  int TestSave(R<KX3DDoc> const&) override { return 0; }
  int TestOpen() override { return 0; }
};

int const kRegistered = KXRegister3DDocStreamer(KXString(u"KX3DDocStreamerKXBENCH"),
                                                []() -> KX3DDocStreamer* { return new KX3DDocStreamerKXBENCH; });

void BM_LoadersOfSharedDocuments(benchmark::State& state) {
  char folder[] = "/tmp/kxbench-loaders-XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  std::vector<KXString> urls;
  std::vector<std::string> paths;
  for (int i = 0; i < 50; ++i) {
    paths.push_back(std::string(folder) + "/model" + std::to_string(i) + ".kxbench");
    if (FILE* f = std::fopen(paths.back().c_str(), "w")) std::fclose(f);
    urls.push_back(KXString::FromBytes(paths.back().c_str(), static_cast<KXInteger>(paths.back().size()), KXCP(0)));
  }
  gReads = 0;
  std::vector<KX3DGroupLoader*> loaders(1000);
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) loaders[i] = new KX3DGroupLoader(urls[i % 50]);
    for (KX3DGroupLoader* loader : loaders) delete loader;
  }
  state.counters["reads_per_round"] = static_cast<double>(gReads) / static_cast<double>(state.iterations());
  for (std::string const& p : paths) std::remove(p.c_str());
  rmdir(folder);
}
BENCHMARK(BM_LoadersOfSharedDocuments)->Unit(benchmark::kMillisecond);

}  // namespace
