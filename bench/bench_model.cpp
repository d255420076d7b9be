// The design model: a double property read and written by name against a
// hashed property bag, and the shape of destruction, list removal and
// invalidation as the model grows (the time for 2N over the time for N
// stays near 2 when they are linear).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "KXModelObject.h"
#include "KXModelObjectIntrospector.h"

namespace {

// A model class with one double property "width", one model object
// property "shape" and one list "Parts", declared by hand.
class BenchPart : public KXSpecification {
  KX_DECLARE_TYPE()

 public:
  KXSpecificationProperty<double>::KXInstance width;
  SpecProperty::KXInstance shape;
  SpecListProperty::KXInstance Parts;
  double GetwidthDefault() const { return 1; }
  R<KXSpecification> GetshapeDefault() const { return R<KXSpecification>(); }
  static KXSpecificationProperty<double> const widthProperty;
  static SpecProperty const shapeProperty;
  static SpecListProperty const PartsProperty;
};

KX_DEFINE_TYPE(BenchPart, KXSpecification)

KXSpecificationProperty<double>::KXInstance& AccessWidth(KXSpecificationBase& o) {
  return static_cast<BenchPart&>(o).width;
}
KXSpecification::SpecProperty::KXInstance& AccessShape(KXSpecificationBase& o) {
  return static_cast<BenchPart&>(o).shape;
}
KXSpecification::SpecListProperty::KXInstance& AccessParts(KXSpecificationBase& o) {
  return static_cast<BenchPart&>(o).Parts;
}

KXSpecificationProperty<double> const BenchPart::widthProperty(&AccessWidth, 1, &BenchPart::GetwidthDefault);
KXSpecification::SpecProperty const BenchPart::shapeProperty(&AccessShape, 1, &BenchPart::GetshapeDefault);
KXSpecification::SpecListProperty const BenchPart::PartsProperty(&AccessParts, 1);

void Register() {
  static bool const done = [] {
    KXSpecificationIntrospector& in = KXSpecificationIntrospector::Instance();
    KXType const& type = BenchPart::GetClassType();
    in.RegisterSpecification(type);
    Register_KXSpecification_Callbacks(type);
    in.AddProperty(type, KXString(u"width"), BenchPart::widthProperty);
    in.AddProperty(type, KXString(u"shape"), BenchPart::shapeProperty);
    in.AddProperty(type, KXString(u"Parts"), BenchPart::PartsProperty);
    // A few neighbours, so that the name lookup is not in a table of one.
    static KXSpecificationProperty<double> const others[] = {
        {&AccessWidth, 1}, {&AccessWidth, 1}, {&AccessWidth, 1}, {&AccessWidth, 1}};
    char16_t const* names[] = {u"height", u"depth", u"angle", u"offset"};
    for (int i = 0; i < 4; ++i) in.AddProperty(type, KXString(names[i]), others[i]);
    return true;
  }();
  (void)done;
}

long ResidentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * 4096;
}

// The memory of one plain model object: resident bytes over the count. It
// is registered first: memory freed by an earlier benchmark would be reused
// without growing the resident size.
void BM_BytesPerSpecification(benchmark::State& state) {
  int const n = 200000;
  for (auto _ : state) {
    std::vector<KXSpecification*> specs;
    specs.reserve(n);
    long const before = ResidentBytes();
    for (int i = 0; i < n; ++i) specs.push_back(new KXSpecification);
    long const after = ResidentBytes();
    state.counters["bytes_per_spec"] = static_cast<double>(after - before) / n;
    state.counters["sizeof"] = sizeof(KXSpecification);
    for (KXSpecification* spec : specs) delete spec;
  }
}
BENCHMARK(BM_BytesPerSpecification)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DoubleByName(benchmark::State& state) {
  Register();
  BenchPart part;  // no document: a result, nothing saved
  part.SetInvalid(1);
  KXString const name(u"width");
  double value = 0, sum = 0;
  for (auto _ : state) {
    (void)part._SetDouble(name, value + 1, 0);
    (void)part._GetDouble(name, value);
    sum += value;
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_DoubleByName);

// The peer: a property bag keyed by UTF-16 names.
void BM_DoubleByName_UnorderedMapPeer(benchmark::State& state) {
  std::unordered_map<std::u16string, double> bag{
      {u"width", 0}, {u"height", 0}, {u"depth", 0}, {u"angle", 0}, {u"offset", 0}};
  std::u16string const name(u"width");
  double value = 0, sum = 0;
  for (auto _ : state) {
    bag[name] = value + 1;
    value = bag.find(name)->second;
    sum += value;
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_DoubleByName_UnorderedMapPeer);

// Destroying N model objects whose "shape" is one shared model object.
void BM_DestroySharingOne(benchmark::State& state) {
  Register();
  int const n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto* shared = new BenchPart;
    std::vector<BenchPart*> users(n);
    for (auto& user : users) {
      user = new BenchPart;
      (void)user->shape.SetValueSpec(*user, R<KXSpecificationBase>(shared), 1);
    }
    state.ResumeTiming();
    for (BenchPart* user : users) delete user;
    state.PauseTiming();
    delete shared;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DestroySharingOne)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Deleting the N members of one list one by one; range(1) 1: the last
// first, 0: in list order (each removal then moves the rest of the list).
void BM_DeleteListMembers(benchmark::State& state) {
  Register();
  int const n = static_cast<int>(state.range(0));
  bool const lastFirst = state.range(1) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto* owner = new BenchPart;
    std::vector<BenchPart*> members(n);
    for (auto& member : members) {
      member = new BenchPart;
      owner->Parts.AddValue(*owner, R<KXSpecificationBase>(member), 1);
    }
    state.ResumeTiming();
    if (lastFirst)
      for (int i = n - 1; i >= 0; --i) delete members[i];
    else
      for (BenchPart* member : members) delete member;
    state.PauseTiming();
    delete owner;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DeleteListMembers)
    ->Args({10000, 1})
    ->Args({20000, 1})
    ->Args({10000, 0})
    ->Args({20000, 0})
    ->Unit(benchmark::kMillisecond);

// Invalidating the N leaves of a 3-level tree: a root listing N parts,
// each defined in its "shape" by a leaf.
void BM_InvalidateTree(benchmark::State& state) {
  Register();
  int const n = static_cast<int>(state.range(0));
  auto* root = new BenchPart;
  std::vector<BenchPart*> mids(n), leaves(n);
  for (int i = 0; i < n; ++i) {
    mids[i] = new BenchPart;
    leaves[i] = new BenchPart;
    root->Parts.AddValue(*root, R<KXSpecificationBase>(mids[i]), 1);
    (void)mids[i]->shape.SetValueSpec(*mids[i], R<KXSpecificationBase>(leaves[i]), 1);
  }
  for (auto _ : state) {
    state.PauseTiming();
    root->SetInvalid(0);
    for (int i = 0; i < n; ++i) {
      mids[i]->SetInvalid(0);
      leaves[i]->SetInvalid(0);
    }
    state.ResumeTiming();
    for (BenchPart* leaf : leaves) leaf->Invalidate(1);
  }
  for (BenchPart* leaf : leaves) delete leaf;
  delete root;  // not aggregated: the parts stay
  for (BenchPart* mid : mids) delete mid;
}
BENCHMARK(BM_InvalidateTree)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
