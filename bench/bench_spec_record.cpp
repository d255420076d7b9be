// The undo record of a model object with 20 double properties: Save plus
// Rollback against the floor of the same fields (name and value) packed
// with memcpy into a std::vector<char> and read back.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "KXChangeLog.h"
#include "KXDocument.h"
#include "KXModelObjectIntrospector.h"
#include "KXModelObject_CL.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"
#include "KXVariable.h"

namespace {

constexpr int kFields = 20;

class BenchRecord : public KXSpecification {
  KX_DECLARE_TYPE()

 public:
  KXSpecificationProperty<double>::KXInstance values[kFields];
  double GetDefault() const { return 0; }
};

KX_DEFINE_TYPE(BenchRecord, KXSpecification)

template <int I>
KXSpecificationProperty<double>::KXInstance& Access(KXSpecificationBase& o) {
  return static_cast<BenchRecord&>(o).values[I];
}

template <int... I>
void RegisterAll(std::integer_sequence<int, I...>) {
  static KXSpecificationProperty<double> const descriptors[] = {{&Access<I>, 1, &BenchRecord::GetDefault}...};
  KXSpecificationIntrospector& in = KXSpecificationIntrospector::Instance();
  KXType const& type = BenchRecord::GetClassType();
  in.RegisterSpecification(type);
  Register_KXSpecification_Callbacks(type);
  for (int i = 0; i < kFields; ++i)
    in.AddProperty(type, KXString(u"value") + KXString::Format(i), descriptors[i]);
}

BenchRecord* MakeRecordObject() {
  static bool const done = [] {
    RegisterAll(std::make_integer_sequence<int, kFields>());
    return true;
  }();
  (void)done;
  auto* object = new BenchRecord;  // no document: a result, never logged
  object->SetID(u"bench");
  for (int i = 0; i < kFields; ++i)
    (void)object->_SetDouble(KXString(u"value") + KXString::Format(i), 0.1 * i, 0);
  return object;
}

void BM_SaveRollback(benchmark::State& state) {
  BenchRecord* object = MakeRecordObject();
  KXSpecification_CL item{KXString(u"BenchRecord")};
  KXStreamBufferMemory memory;
  for (auto _ : state) {
    memory.Reset();
    if (item.Save(R<KXObject>(object), memory)) state.SkipWithError("Save failed");
    KXStreamBufferConst record(memory.GetBuffer(), static_cast<unsigned>(memory.GetSize64()));
    KXChangeLogDisabler rollingBack;
    if (item.Rollback(record, R<KXObject>(object))) state.SkipWithError("Rollback failed");
  }
  state.counters["bytes"] = static_cast<double>(memory.GetSize64());
  delete object;
}
BENCHMARK(BM_SaveRollback);

// The floor: the same names (UTF-16) and doubles copied out and back.
void BM_MemcpyFloor(benchmark::State& state) {
  std::vector<std::pair<std::u16string, double>> fields;
  for (int i = 0; i < kFields; ++i) fields.emplace_back(u"value" + std::u16string(1, u'0' + i % 10), 0.1 * i);
  std::vector<char> buffer;
  for (auto _ : state) {
    buffer.clear();
    for (auto const& [name, value] : fields) {
      uint16_t n = static_cast<uint16_t>(name.size());
      size_t at = buffer.size();
      buffer.resize(at + 2 + 2 * n + 8);
      std::memcpy(&buffer[at], &n, 2);
      std::memcpy(&buffer[at + 2], name.data(), 2 * n);
      std::memcpy(&buffer[at + 2 + 2 * n], &value, 8);
    }
    size_t at = 0;
    for (auto& [name, value] : fields) {
      uint16_t n;
      std::memcpy(&n, &buffer[at], 2);
      name.resize(n);
      std::memcpy(name.data(), &buffer[at + 2], 2 * n);
      std::memcpy(&value, &buffer[at + 2 + 2 * n], 8);
      at += 2 + 2 * n + 8;
    }
    benchmark::DoNotOptimize(fields.data());
  }
}
BENCHMARK(BM_MemcpyFloor);

// One change of a variable that defines a property of 1,000 design objects:
// the bytes the change log holds afterwards (the variable's whole state, and
// the fathers registered with their states on the way), and the time.
void BM_SharedVariableChange(benchmark::State& state) {
  constexpr int kFathers = 1000;
  if (KXSpecification::ReadDataModel()) state.SkipWithError("ReadDataModel failed");
  delete MakeRecordObject();  // registers the class
  KXDocument* document = new KXDocument;
  KXChangeLog* setup = new KXChangeLog;
  KXDocument::SetCurrentDocument(R<KXDocument>(document));
  KXChangeLog::SetCurrentLog(R<KXChangeLog>(setup));
  auto* variable = new KXVariable(KXAttribute::Double);
  variable->SetID(u"shared");
  std::vector<BenchRecord*> fathers;
  for (int i = 0; i < kFathers; ++i) {
    auto* father = new BenchRecord;
    (void)father->_SetSpec(KXString(u"value0"), R<KXSpecification>(variable), 0);
    fathers.push_back(father);
  }
  double value = 1;
  double bytes = 0;
  for (auto _ : state) {
    KXChangeLog log;
    KXChangeLog::SetCurrentLog(R<KXChangeLog>(&log));
    variable->SetValue(value += 1, 0);
    bytes = static_cast<double>(log.GetMemSize());
    KXChangeLog::SetCurrentLog(R<KXChangeLog>(setup));
  }
  state.counters["logBytes"] = bytes;
  KXChangeLog::SetCurrentLog(R<KXChangeLog>());
  for (BenchRecord* father : fathers) delete father;
  delete variable;
  KXDocument::SetCurrentDocument(R<KXDocument>());
  delete setup;
  delete document;
}
BENCHMARK(BM_SharedVariableChange)->Unit(benchmark::kMicrosecond);

}  // namespace
