// A wall's double property read and written by name (the introspector's two
// lookups, type then name, and the descriptor) against the wall's typed
// getter and setter, and against a two-level std::unordered_map (type, then
// name) that finds the same descriptor, in the same run. The wall is outside
// any document, so no change is logged.

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>

#include "KXDataModelClasses.h"
#include "KXModelObject.h"
#include "KXModelObjectIntrospector.h"

namespace {

typedef KXSpecificationProperty<double> Descriptor;
typedef std::unordered_map<KXType const*, std::unordered_map<std::u16string, Descriptor const*>> PeerMap;

struct Fixture {
  KXWall* wall = nullptr;
  PeerMap peer;
};

Fixture& TheFixture() {
  static Fixture* fixture = [] {
    auto* f = new Fixture;
    if (KXSpecification::ReadDataModel()) return f;
    f->wall = new KXWall;
    // A stored height: the by-name getter finds it in the wall itself, as
    // the peer does, without asking the child objects or the default.
    (void)f->wall->Setheight(2500);
    // The peer holds every double descriptor of every registered type.
    KXSpecificationIntrospector& in = KXSpecificationIntrospector::Instance();
    auto& tables = in._Tables<double>();
    for (KXInteger i = 0; i < tables.GetCount(); ++i) {
      auto const* type = static_cast<KXType const*>(tables.KeyAt(i).p);
      auto const& table = tables.ValueAt(i);
      auto& names = f->peer[type];
      for (KXInteger j = 0; j < table.GetCount(); ++j) names[table.KeyAt(j).Get()] = table.ValueAt(j);
    }
    return f;
  }();
  return *fixture;
}

KXString const& Height() {
  static KXString const name(u"height");
  return name;
}

void ByNameGet(benchmark::State& state) {
  KXWall& wall = *TheFixture().wall;
  for (auto _ : state) {
    double value = 0;
    benchmark::DoNotOptimize(wall._GetDouble(Height(), value));
    benchmark::DoNotOptimize(value);
  }
}

void TypedGet(benchmark::State& state) {
  KXWall& wall = *TheFixture().wall;
  for (auto _ : state) benchmark::DoNotOptimize(wall.Getheight());
}

// The peer's lookup, then the same read through the descriptor as the
// by-name getter makes.
void MapGet(benchmark::State& state) {
  Fixture& f = TheFixture();
  std::u16string const name(u"height");
  for (auto _ : state) {
    Descriptor const* d = f.peer.find(&f.wall->GetType())->second.find(name)->second;
    double value = 0;
    Descriptor::KXInstance const& instance = d->GetInstance(*f.wall);
    if (!instance.IsDefined() || instance.GetValue(value)) value = d->CallDefault(*f.wall);
    benchmark::DoNotOptimize(value);
  }
}

void ByNameSet(benchmark::State& state) {
  KXWall& wall = *TheFixture().wall;
  double v = 0;
  for (auto _ : state) benchmark::DoNotOptimize(wall._SetDouble(Height(), v += 1, 0));
}

void TypedSet(benchmark::State& state) {
  KXWall& wall = *TheFixture().wall;
  double v = 0;
  for (auto _ : state) benchmark::DoNotOptimize(wall.Setheight(v += 1));
}

void MapSet(benchmark::State& state) {
  Fixture& f = TheFixture();
  std::u16string const name(u"height");
  double v = 0;
  for (auto _ : state) {
    Descriptor const* d = f.peer.find(&f.wall->GetType())->second.find(name)->second;
    benchmark::DoNotOptimize(d->GetInstance(*f.wall).SetValue(*f.wall, v += 1, d->GetInvalidationType()));
  }
}

BENCHMARK(ByNameGet);
BENCHMARK(TypedGet);
BENCHMARK(MapGet);
BENCHMARK(ByNameSet);
BENCHMARK(TypedSet);
BENCHMARK(MapSet);

}  // namespace
