// Update of model objects: what they depend on first and each once,
// activation through a shared variable, lists of results left alone, copied
// results, failures that keep the flags, cycles of definitions, and the
// result flag over a cyclic tree.

#include <gtest/gtest.h>

#include <pthread.h>

#include <vector>

#include "KXModelTestClasses.h"
#include "KXTestDocumentScope.h"
#include "KXTestErrors.h"
#include "KXTestText.h"

namespace {

typedef KXObjectDeleteHandler<KXSpecification> Own;
typedef R<KXSpecification> SRef;

/// The order in which Built objects built or copied their results.
std::vector<KXSpecification*>* gLog = nullptr;

/// A part that records its builds and copies, and fails them on demand.
class Built : public KXTestPart {
 public:
  int builds = 0;
  int copies = 0;
  int fail = 0;
  int Build() override {
    ++builds;
    if (gLog) gLog->push_back(this);
    return fail;
  }
  int CopyResultFromLink(SRef const&) override {
    ++copies;
    return fail;
  }
};

class SpecificationUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KXTestRegisterModel();
    gLog = &order;
    scope.Document().SetMathFactory(R<KXMathFactory>(factory));
  }
  void TearDown() override { gLog = nullptr; }
  std::vector<KXSpecification*> order;
  KXTestDocumentScope scope;
  KXTestMathFactory* factory = new KXTestMathFactory;
  Own ownFactory{factory};
};

TEST_F(SpecificationUpdateTest, DependenciesBuildFirstAndOnceAndFailuresKeepTheFlags) {
  // top.shape = shared, top.Parts = [middle], middle.shape = shared.
  auto* top = new Built;
  auto* middle = new Built;
  auto* shared = new Built;
  Own o1(top), o2(middle), o3(shared);
  ASSERT_EQ(top->_SetSpec(KXString(u"shape"), SRef(shared), 0), 0);
  ASSERT_EQ(middle->_SetSpec(KXString(u"shape"), SRef(shared), 0), 0);
  ASSERT_EQ(top->_AddSpec(KXString(u"Parts"), SRef(middle)), 0);

  shared->fail = 1;
  EXPECT_EQ(top->Update(), 1);
  EXPECT_NE(shared->GetInvalid(), 0);
  EXPECT_NE(top->GetInvalid(), 0);
  EXPECT_EQ(top->builds, 0);
  shared->fail = 0;
  order.clear();

  ASSERT_EQ(top->Update(), 0);
  EXPECT_EQ(order, (std::vector<KXSpecification*>{shared, middle, top}));
  for (Built* b : {top, middle, shared}) EXPECT_EQ(b->GetInvalid(), 0);
  ASSERT_EQ(top->Update(), 0);  // up to date: nothing is built again
  EXPECT_EQ(order.size(), 3u);

  // A change of the shared element reaches both users.
  ASSERT_EQ(shared->_SetDouble(KXString(u"width"), 4.0, 0), 0);
  EXPECT_NE(middle->GetInvalid(), 0);
  EXPECT_NE(top->GetInvalid(), 0);
  ASSERT_EQ(top->Update(), 0);
  EXPECT_EQ(shared->builds, 3);  // once per successful or failed update of it
  EXPECT_EQ(middle->builds, 2);
}

TEST_F(SpecificationUpdateTest, ActivationTruncatesTheSharedValue) {
  auto* part = new Built;
  Own own(part);
  ASSERT_TRUE(part->_id.IsEmpty());
  ASSERT_EQ(part->SetSpecActivated(1), 0);
  // The variable is named after the ID the object receives for it.
  EXPECT_FALSE(part->_id.IsEmpty());
  SRef variable = part->GetSpecActivated();
  ASSERT_TRUE(variable);
  EXPECT_EQ(variable->GetID(), part->GetID() + u"Activation");
  EXPECT_EQ(variable->GetIsAggregatedBy().GetObject(), part);
  auto* holder = static_cast<KXTestVariable*>(variable.Get());

  struct Case {
    double value;
    int activated;
  };
  Case const cases[] = {{0.0, 0}, {0.5, 0}, {-0.9, 0}, {1.0, 1}, {2.7, 2}, {-1.0, -1}, {1e300, 2147483647}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.value);
    holder->SetValue(c.value, 0);
    EXPECT_EQ(part->IsSpecActivated(), c.activated);
  }

  // An inactive object keeps its flags and builds nothing; activating it
  // clears them, so it is not built until something changes again.
  holder->SetValue(0.5, 0);
  part->SetInvalid(1);
  ASSERT_EQ(part->Update(), 0);
  EXPECT_EQ(part->builds, 0);
  EXPECT_EQ(part->GetInvalid(), 1);
  ASSERT_EQ(part->SetSpecActivated(1), 0);
  EXPECT_EQ(part->GetInvalid(), 0);
  ASSERT_EQ(part->Update(), 0);
  EXPECT_EQ(part->builds, 0);

  // Without a document there is no variable to make.
  scope.Document().SetMathFactory(R<KXMathFactory>());
  auto* other = new Built;
  Own ownOther(other);
  EXPECT_FAILS_WITH(other->SetSpecActivated(0), "SetSpecActivated.VariableIsNull");
}

TEST_F(SpecificationUpdateTest, ListsOfResultsAndCopiedResults) {
  // A list of behavior "Out" is not updated before the build.
  auto* owner = new KXTestOther;
  auto* output = new Built;
  Own o1(owner), o2(output);
  ASSERT_EQ(owner->_AddSpec(KXString(u"Parts"), SRef(output)), 0);
  output->fail = 1;
  EXPECT_EQ(owner->Update(), 1);  // an ordinary list: its entry fails the update
  int found;
  KXTDictionary<KXString, KXAttribute>* attributes =
      KXSpecification::_dataModel.GetCreate(KXString(u"KXTestOther"), found);
  KXAttribute* parts = attributes->GetCreate(KXString(u"Parts"), found);
  parts->behavior = 2;
  EXPECT_EQ(owner->Update(), 0);
  parts->behavior = 0;
  EXPECT_EQ(output->builds, 1);

  // copiedSpec: the results are copied from an active source, and built
  // when the source is inactive.
  auto* copier = new Built;
  auto* source = new Built;
  Own o3(copier), o4(source);
  ASSERT_EQ(copier->_SetSpec(KXString(u"copiedSpec"), SRef(source), 0), 0);
  ASSERT_EQ(copier->Update(), 0);
  EXPECT_EQ(copier->copies, 1);
  EXPECT_EQ(copier->builds, 0);
  ASSERT_EQ(source->SetSpecActivated(0), 0);
  copier->SetInvalid(1);
  ASSERT_EQ(copier->Update(), 0);
  EXPECT_EQ(copier->copies, 1);
  EXPECT_EQ(copier->builds, 1);

  // A class without copied results of its own fails its update.
  auto* plain = new KXTestPart;
  Own o5(plain);
  source->SetInvalid(0);
  ASSERT_EQ(source->SetSpecActivated(1), 0);
  ASSERT_EQ(plain->_SetSpec(KXString(u"copiedSpec"), SRef(source), 0), 0);
  EXPECT_FAILS_WITH(plain->Update(), "CopyResultFromLink.NotImplemented");
}

TEST_F(SpecificationUpdateTest, CyclesOfDefinitionsFailAndResultFlagsEndOnThem) {
  auto* a = new Built;
  auto* b = new Built;
  Own o1(a), o2(b);
  a->SetID(u"a");
  ASSERT_EQ(a->_SetSpec(KXString(u"shape"), SRef(b), 0), 0);
  ASSERT_EQ(b->_SetSpec(KXString(u"shape"), SRef(a), 0), 0);
  EXPECT_FAILS_WITH(a->Update(), "Update.Cycle");
  EXPECT_EQ(a->builds + b->builds, 0);
  EXPECT_NE(a->GetInvalid(), 0);
  EXPECT_NE(b->GetInvalid(), 0);
  // The mark goes with the failed update: breaking the cycle lets it pass.
  ASSERT_EQ(b->_RemoveSpec(KXString(u"shape"), 0), 0);
  ASSERT_EQ(a->Update(), 0);
  EXPECT_EQ(a->builds, 1);
  ASSERT_EQ(b->_SetSpec(KXString(u"shape"), SRef(a), 0), 0);

  // The result flag walks the cycle once and reaches every element.
  auto* c = new Built;
  Own o3(c);
  ASSERT_EQ(b->_AddSpec(KXString(u"Parts"), SRef(c)), 0);
  a->SetIsResult(1, 1);
  for (Built* x : {a, b, c}) EXPECT_EQ(x->IsResult(), 1);
  a->SetIsResult(0, 1);
  for (Built* x : {a, b, c}) EXPECT_EQ(x->IsResult(), 0);
}

/// Runs the job on a thread with the given stack and waits for it.
template <class F>
void RunWithStack(size_t bytes, F job) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
  pthread_t thread;
  auto trampoline = [](void* argument) -> void* {
    (*static_cast<F*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, trampoline, &job), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attributes);
}

TEST_F(SpecificationUpdateTest, LongChainOfDependenciesUpdates) {
  // Each element is defined by the next; the last one is built first. The
  // update recurses once per level: about 0.25 KB of stack per level in the
  // optimised build and 1.8 KB under the sanitizers, so the chain runs on a
  // thread whose stack holds it in both (the main thread waits meanwhile).
  constexpr int kDepth = 10000;
  std::vector<Built*> chain;
  {
    KXResultCreationMode results(scope.Ref(), KXDocument::Result);  // no logging
    for (int i = 0; i < kDepth; ++i) chain.push_back(new Built);
  }
  for (int i = 0; i + 1 < kDepth; ++i) ASSERT_EQ(chain[i]->_SetSpec(KXString(u"shape"), SRef(chain[i + 1]), 0), 0);
  int updated = -1;
  RunWithStack(64u << 20, [&] { updated = chain[0]->Update(); });
  ASSERT_EQ(updated, 0);
  ASSERT_EQ(order.size(), static_cast<size_t>(kDepth));
  EXPECT_EQ(order.front(), chain.back());
  EXPECT_EQ(order.back(), chain.front());
  for (Built* b : chain) EXPECT_EQ(b->GetInvalid(), 0);
  // From the top down, so that no deletion tells a long line of fathers.
  for (Built* b : chain) delete b;
}

}  // namespace
