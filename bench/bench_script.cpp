// Script registry: a method lookup is one hashed lookup of the type's name
// and one of the method's name, whatever the table's size, and the expansion
// along the class tree happens once per type. Measured on a class with 10
// own methods and on the leaf of a five-level chain with 200 methods bound at
// each level (1,000 in its expanded table).

#include <benchmark/benchmark.h>

#include "KXScript.h"

class BenchScriptSmall : public KXObject {
  KX_DECLARE_TYPE()
};
class BenchScript1 : public KXObject {
  KX_DECLARE_TYPE()
};
class BenchScript2 : public BenchScript1 {
  KX_DECLARE_TYPE()
};
class BenchScript3 : public BenchScript2 {
  KX_DECLARE_TYPE()
};
class BenchScript4 : public BenchScript3 {
  KX_DECLARE_TYPE()
};
class BenchScript5 : public BenchScript4 {
  KX_DECLARE_TYPE()
};
KX_DEFINE_TYPE(BenchScriptSmall, KXObject)
KX_DEFINE_TYPE(BenchScript1, KXObject)
KX_DEFINE_TYPE(BenchScript2, BenchScript1)
KX_DEFINE_TYPE(BenchScript3, BenchScript2)
KX_DEFINE_TYPE(BenchScript4, BenchScript3)
KX_DEFINE_TYPE(BenchScript5, BenchScript4)

namespace {

int Invoke(R<KXObject> const&, KXString const&, KXTList<R<KXObject>> const&, KXTList<R<KXObject>>&) { return 0; }

// Own tables, entered as the generated fill functions do.
void Bind(KXType const& type, int first, int count) {
  auto* table = new KXScriptClass(type.GetName());
  KXScript::GetScriptTable().Set(table->name, KXPointer(table));
  for (int i = first; i < first + count; ++i)
    table->Add(KXString(u"Method") + KXString::Format(i), &Invoke).In(u"iValue", u"int").Out(u"oValue", u"KXString");
}

KXType const& Setup(bool large) {
  static bool done = false;
  if (!done) {
    done = true;
    (void)KXScript::GetClass(KXObject::GetClassType());  // the generated tables first
    Bind(BenchScriptSmall::GetClassType(), 0, 10);
    KXType const* chain[] = {&BenchScript5::GetClassType(), &BenchScript4::GetClassType(),
                             &BenchScript3::GetClassType(), &BenchScript2::GetClassType(),
                             &BenchScript1::GetClassType()};
    for (int level = 0; level < 5; ++level) Bind(*chain[level], level * 200, 200);
  }
  return large ? BenchScript5::GetClassType() : BenchScriptSmall::GetClassType();
}

void BM_GetMethod(benchmark::State& state) {
  bool large = state.range(0) != 0;
  KXType const& type = Setup(large);
  KXString first(u"Method0");
  KXString last(KXString(u"Method") + KXString::Format(large ? 999 : 9));
  for (auto _ : state) {
    benchmark::DoNotOptimize(KXScript::GetMethod(type, first));
    benchmark::DoNotOptimize(KXScript::GetMethod(type, last));
  }
}
BENCHMARK(BM_GetMethod)->Arg(0)->Arg(1);

void BM_GetClassExpanded(benchmark::State& state) {
  KXType const& type = Setup(state.range(0) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(KXScript::GetClass(type));
}
BENCHMARK(BM_GetClassExpanded)->Arg(0)->Arg(1);

}  // namespace
