// The XML form of the design model: 10,000 model objects written as
// elements, serialised, parsed back and read into new objects, against
// libxml2 parsing and serialising the same bytes (the floor). And deleting
// the members of a container of N model objects (N = 10,000 and 20,000):
// the container destroyed with the members it owns, its unused members
// deleted, and the members deleted one by one in list order; and closing a
// document of N model objects. Each with and without a change log current;
// 2N should take about twice N.

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <string>

#include "KXChangeLog.h"
#include "KXContainer.h"
#include "KXDataModelClasses.h"
#include "KXDocument.h"
#include "KXMathFactory.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"
#include "KXXmlParser.h"

namespace {

constexpr int kObjects = 10000;

bool Ready() {
  static bool const ready = [] {
    if (KXSpecification::ReadDataModel()) return false;
    KXMathFactory::Initialize();
    return true;
  }();
  return ready;
}

// A scratch document with a change log, current while it lives; its model
// objects are deleted with it.
struct Scratch {
  KXDocument* document = new KXDocument;
  KXChangeLog* log = new KXChangeLog;
  Scratch() {
    KXDocument::SetCurrentDocument(R<KXDocument>(document));
    KXChangeLog::SetCurrentLog(R<KXChangeLog>(log));
  }
  ~Scratch() {
    KXChangeLog::SetCurrentLog(R<KXChangeLog>());
    Clear();
    KXDocument::SetCurrentDocument(R<KXDocument>());
    delete log;
    delete document;
  }
  void Clear() {
    if (!document) return;
    KXTList<R<KXSpecification>> all;
    for (KXInteger i = 0; i < document->GetObjects().GetCount(); ++i) all.Add(document->GetObjects().At(i));
    for (R<KXSpecification> const& spec : all) delete spec.Get();
  }
};

// Positions and annotations with a few values each, as a model holds them.
void Populate(KXXmlDom& model) {
  Scratch scratch;
  for (int i = 0; i < kObjects; ++i) {
    KXSpecification* spec;
    if (i % 2) {
      spec = new KXPosition;
      (void)spec->_SetDouble(KXString(u"x"), 0.25 * i, 0);
      (void)spec->_SetDouble(KXString(u"y"), -1.5 * i, 0);
      (void)spec->_SetDouble(KXString(u"nz"), 1, 0);
    } else {
      spec = new KXAnnotation;
      (void)spec->_SetInteger(KXString(u"color"), -16777216 + i, 0);
      (void)spec->_SetString(KXString(u"text"), KXString(u"note ") + KXString::Format(i), 0);
      (void)spec->_SetDouble(KXString(u"angle"), 0.1 * i, 0);
    }
    spec->SetID(KXString(u"o") + KXString::Format(i));
    spec->SetLabel(KXString(u"object ") + KXString::Format(i));
    (void)spec->Stream(model);
  }
}

std::string const& Bytes() {
  static std::string const bytes = [] {
    KXXmlDom model;
    model.name = KXString(u"Model");
    Populate(model);
    KXStreamBufferMemory out;
    (void)KXXmlParser::Stream(model, out, 1, 1);
    return std::string(reinterpret_cast<char const*>(out.GetBuffer()), static_cast<size_t>(out.GetSize64()));
  }();
  return bytes;
}

// Ours: the objects write their elements, the tree is serialised, parsed
// back, and every element read into a new object of another document.
void BM_ModelWriteAndRead(benchmark::State& state) {
  if (!Ready()) return state.SkipWithError("schema");
  Scratch source;
  KXTList<KXSpecification*> objects;
  {
    KXXmlDom model;
    model.name = KXString(u"Model");
    KXStreamBufferConst input(Bytes().data(), static_cast<unsigned>(Bytes().size()));
    (void)KXXmlParser::Parse(input, model);
    for (KXInteger i = 0; i < model.children.GetCount(); ++i) {
      R<KXSpecification> spec = KXSpecification::Instanciate(model.children[i].name);
      (void)spec->Unstream(model.children[i], source.document->GetIDTable());
      objects.Add(spec.Get());
    }
  }
  for (auto _ : state) {
    KXXmlDom model;
    model.name = KXString(u"Model");
    for (KXSpecification* spec : objects) (void)spec->Stream(model);
    KXStreamBufferMemory out;
    (void)KXXmlParser::Stream(model, out, 1, 1);
    (void)out.SetPos64(0);
    KXXmlDom back;
    (void)KXXmlParser::Parse(out, back);
    Scratch target;
    for (KXInteger i = 0; i < back.children.GetCount(); ++i) {
      R<KXSpecification> spec = KXSpecification::Instanciate(back.children[i].name);
      if (!spec || spec->Unstream(back.children[i], target.document->GetIDTable())) return state.SkipWithError("read");
    }
    KXDocument::SetCurrentDocument(R<KXDocument>(source.document));
    benchmark::DoNotOptimize(back.children.count);
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ModelWriteAndRead)->Unit(benchmark::kMillisecond);

// The floor: libxml2 parses the same bytes into its tree and serialises it.
void BM_Libxml2ParseAndSerialise(benchmark::State& state) {
  if (!Ready()) return state.SkipWithError("schema");
  std::string const& bytes = Bytes();
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "model.xml", nullptr, XML_PARSE_NONET);
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpMemory(doc, &text, &size);
    benchmark::DoNotOptimize(size);
    xmlFree(text);
    xmlFreeDoc(doc);
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_Libxml2ParseAndSerialise)->Unit(benchmark::kMillisecond);

// A container of N members, each owned by it (kind 0: the container is
// destroyed) or held by it (kind 1: DeleteUnUsedSpecs; kind 2: the members
// deleted one by one in list order); the third argument 1 keeps a change log
// current.
void BM_ContainerDeletesMembers(benchmark::State& state) {
  if (!Ready()) return state.SkipWithError("schema");
  int const n = static_cast<int>(state.range(0));
  int const kind = static_cast<int>(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    // The model is built as a file reader builds it, with no log current,
    // and then made known to the log: added under the log, every member
    // would write the whole list again, N x N bytes.
    auto scratch = std::make_unique<Scratch>();
    KXChangeLog::SetCurrentLog(R<KXChangeLog>());
    auto* container = new KXContainer;
    KXTList<KXSpecification*> members;
    for (int i = 0; i < n; ++i) {
      auto* member = new KXPosition;
      if (kind == 0) member->SetIsAggregatedBy(R<KXObject>(container));
      (void)container->_AddSpec(KXString(u"Specifications"), R<KXSpecification>(member));
      members.Add(member);
    }
    if (state.range(2)) {
      KXChangeLog::SetCurrentLog(R<KXChangeLog>(scratch->log));
      (void)KXChangeLog::LogExist(container);
      for (KXSpecification* member : members) (void)KXChangeLog::LogExist(member);
    }
    state.ResumeTiming();
    if (kind == 0) {
      delete container;
    } else if (kind == 1) {
      container->DeleteUnUsedSpecs();
    } else {
      for (KXSpecification* member : members) delete member;
    }
    state.PauseTiming();
    scratch.reset();  // the document and its log go untimed
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ContainerDeletesMembers)
    ->ArgsProduct({{10000, 20000}, {0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// Closing a document of N model objects: every object deleted in the order
// the document holds them, then the document; the objects are held by a
// container (kind 0: it owns them; kind 1: it only holds them) or by
// nothing (kind 2). The third argument 1 keeps a change log current.
void BM_DocumentCloses(benchmark::State& state) {
  if (!Ready()) return state.SkipWithError("schema");
  int const n = static_cast<int>(state.range(0));
  int const kind = static_cast<int>(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    auto scratch = std::make_unique<Scratch>();
    KXChangeLog::SetCurrentLog(R<KXChangeLog>());
    KXContainer* container = kind < 2 ? new KXContainer : nullptr;
    KXTList<KXSpecification*> members;
    for (int i = 0; i < n; ++i) {
      auto* member = new KXPosition;
      if (kind == 0) member->SetIsAggregatedBy(R<KXObject>(container));
      if (container) (void)container->_AddSpec(KXString(u"Specifications"), R<KXSpecification>(member));
      members.Add(member);
    }
    if (state.range(2)) {
      KXChangeLog::SetCurrentLog(R<KXChangeLog>(scratch->log));
      if (container) (void)KXChangeLog::LogExist(container);
      for (KXSpecification* member : members) (void)KXChangeLog::LogExist(member);
    }
    state.ResumeTiming();
    scratch->Clear();
    delete scratch->document;
    scratch->document = nullptr;
    state.PauseTiming();
    scratch.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DocumentCloses)->ArgsProduct({{10000, 20000}, {0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
