// The stream access registry on every named open: splitting a name by
// walking the short prefix table in order (the last prefix, a local path
// and an "https://" name against the first), and the redirection lookups
// through the character tree of the filter table, against a linear scan of
// the same table.

#include <benchmark/benchmark.h>

#include "KXStreamAccess.h"
#include "KXStreamFactory.h"

namespace {

void BM_ParseName(benchmark::State& state) {
  static char16_t const* const names[] = {u"https://h.example/a/b.xml", u"kxcm://iter/x/y", u"/home/u/Documents/a.xml",
                                          u"#Style/Default.xml"};
  KXString name(names[state.range(0)]);
  KXString protocol, rest;
  R<KXStreamFactory> factory;
  for (auto _ : state) {
    if (KXStreamAccess::Parse(name, protocol, rest, factory)) return state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(rest);
  }
}
BENCHMARK(BM_ParseName)->DenseRange(0, 3);

// A filter table of 200 redirected repository folders, built once.
void BuildFilters() {
  KXStreamAccessFilters.RemoveAll();
  KXStreamAccessUnfilters.RemoveAll();
  KXTList<KXString> keys;
  for (int i = 0; i < 200; ++i) {
    KXString from = KXString(u"kxcm://doc/name/Resources/Folder ") + KXString::Format(i) + u"/";
    KXStreamAccessFilters.Set(from, KXString(u"/home/u/CM-Connexions/F") + KXString::Format(i) + u"/");
    keys.Add(from);
  }
  KXStreamAccessFiltersIndex.Create(keys);
  KXStreamAccessUnfiltersIndex.Create(KXTList<KXString>());
  KXStreamAccessIndexed = 1;  // the tables above stand, the settings are not read
}

void BM_FilterThroughIndex(benchmark::State& state) {
  BuildFilters();
  KXString name(u"kxcm://doc/name/Resources/Folder 199/sub/a.xml");
  for (auto _ : state) benchmark::DoNotOptimize(KXStreamAccess::Filter(name));
}
BENCHMARK(BM_FilterThroughIndex);

void BM_FilterLinearScan(benchmark::State& state) {
  BuildFilters();
  KXString name(u"kxcm://doc/name/Resources/Folder 199/sub/a.xml");
  for (auto _ : state) {
    KXString result = name;
    for (KXInteger i = 0; i < KXStreamAccessFilters.GetCount(); ++i) {
      if (name.BeginWith(KXStreamAccessFilters.KeyAt(i))) {
        result = KXStreamAccessFilters.ValueAt(i) + name.SubKXString(KXStreamAccessFilters.KeyAt(i).Length());
        break;
      }
    }
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_FilterLinearScan);

}  // namespace
