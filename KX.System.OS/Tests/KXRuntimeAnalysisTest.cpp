// Runtime analysis: made on demand, the two monitoring switches that exclude
// each other and announce each change once, the capture thread's stop, the
// thread list, the provision holder and the exact bytes of the object dump.

#include "KXRuntimeAnalysis.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "KXMainThreadSection.h"
#include "KXTestKit.h"

namespace {

struct Counter : KXObject {
  int changes = 0;
  void On(R<KXObject> const&, KXEvent const& event, R<KXObject> const& argument) {
    EXPECT_EQ(event, KXRuntimeAnalysis::GetCaptureChangedEvent());
    EXPECT_EQ(argument.GetObject(), nullptr);
    ++changes;
  }
};

struct Sampler : KXObject {
  void Body(R<KXObject> const&) {
    while (!KXRuntimeAnalysis::Get()->IsStopRequested()) KXThread::Sleep(1);
  }
};

struct Spec : KXObject {
  KX_DECLARE_TYPE()
};
struct Wall : Spec {
  KX_DECLARE_TYPE()
};
KX_DEFINE_TYPE(Spec, KXObject)
KX_DEFINE_TYPE(Wall, Spec)

class RuntimeAnalysisTest : public testing::Test {
 protected:
  KXMainThreadUnsafeScope section;
  KXRuntimeAnalysis* analysis = nullptr;
  Counter counter;
  KXEventSource::CallbackID callback = 0;

  void SetUp() override {
    analysis = KXRuntimeAnalysis::GetCreate();
    (void)analysis->StopAllocationMonitoring();
    callback = analysis->AddCallback(R<KXObject>(&counter), KXRuntimeAnalysis::GetCaptureChangedEvent(),
                                     KXEventSource::Fn(&Counter::On));
  }
  void TearDown() override { analysis->RemoveCallback(callback); }
};

TEST(KXRuntimeAnalysisMade, OnlyOnDemand) {
  EXPECT_EQ(KXRuntimeAnalysis::Get(), nullptr);
  KXRuntimeAnalysis* made = KXRuntimeAnalysis::GetCreate();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(KXRuntimeAnalysis::Get(), made);
  EXPECT_EQ(KXRuntimeAnalysis::GetCreate(), made);
  EXPECT_EQ(made->GetType().GetName(), u"KXRuntimeAnalysis");
  EXPECT_EQ(made->GetType().GetParent().GetName(), u"KXEventSource");
  EXPECT_EQ(made->IsMonitoringAllocations(), 0);
  EXPECT_TRUE(KXEvent::GetEvents().Contains(KXString(u"KXRuntimeAnalysis::CaptureChanged")));
}

TEST_F(RuntimeAnalysisTest, SwitchesExcludeEachOtherAndAnnounceEachChange) {
  ASSERT_EQ(analysis->StartAllocationMonitoring(), 0);
  ASSERT_EQ(analysis->StartAllocationMonitoring(), 0);
  EXPECT_EQ(analysis->IsMonitoringAllocations(), 1);
  EXPECT_EQ(counter.changes, 1);

  // Performance monitoring turns allocation monitoring off: two changes.
  analysis->GetCallStacks().Set(KXCallStack::Capture(), 3);
  ASSERT_EQ(analysis->StartPerformancesMonitoring(KXThread::GetMainThread()), 0);
  EXPECT_EQ(analysis->IsMonitoringAllocations(), 0);
  EXPECT_EQ(analysis->GetCallStacks().GetCount(), 0);
  EXPECT_EQ(counter.changes, 3);
  EXPECT_EQ(analysis->IsCapturingPerformances(), 0);  // no sampler is started

  // Stopping what is not running announces nothing.
  ASSERT_EQ(analysis->StopPerformancesMonitoring(), 0);
  ASSERT_EQ(analysis->StopAllocationMonitoring(), 0);
  EXPECT_EQ(counter.changes, 3);
}

TEST_F(RuntimeAnalysisTest, StoppingACaptureEndsAndDeletesItsThread) {
  Sampler sampler;
  R<KXThread> thread = KXThread::Start(KXString(u"Sampler"), R<KXObject>(&sampler), KXThread::BodyFn(&Sampler::Body),
                                       R<KXObject>(), KXThread::Normal, 0, 0);
  ASSERT_NE(thread.Get(), nullptr);
  analysis->GetCaptureThread() = thread;
  EXPECT_EQ(analysis->IsCapturingPerformances(), 1);

  R<KXThread> main = KXThread::GetMainThread();
  KXTList<R<KXThread>> threads;
  analysis->GetThreads(threads);
  bool sawSampler = false, sawMain = false;
  for (R<KXThread> const& t : threads) {
    sawSampler |= t.Get() == thread.Get();
    sawMain |= t.Get() == main.Get();
  }
  EXPECT_TRUE(sawSampler);
  EXPECT_TRUE(sawMain);

  // While a capture runs, starting another does nothing.
  ASSERT_EQ(analysis->StartPerformancesMonitoring(thread), 0);
  EXPECT_EQ(counter.changes, 0);

  ASSERT_EQ(analysis->StopPerformancesMonitoring(), 0);
  EXPECT_EQ(thread.Get(), nullptr);
  EXPECT_EQ(analysis->IsCapturingPerformances(), 0);
  EXPECT_EQ(counter.changes, 1);
}

TEST_F(RuntimeAnalysisTest, HoldsOneProvisionAndDeletesTheOneItReplaces) {
  R<KXObject> first(new Spec), second(new Spec);
  analysis->SetCurrentProvision(first);
  EXPECT_EQ(analysis->GetCurrentProvision().GetObject(), first.GetObject());
  analysis->SetCurrentProvision(second);
  EXPECT_EQ(first.GetObject(), nullptr);
  analysis->SetCurrentProvision(second);
  ASSERT_NE(second.GetObject(), nullptr);
  analysis->SetCurrentProvision(R<KXObject>());
  EXPECT_EQ(second.GetObject(), nullptr);

  int a = 0, b = 0;
  EXPECT_EQ(&KXRuntimeAnalysis::GetSymbol(&a), &KXRuntimeAnalysis::GetSymbol(&b));
  EXPECT_TRUE(KXRuntimeAnalysis::GetSymbol(&a).symbol.IsEmpty());
}

class DumpTest : public RuntimeAnalysisTest {
 protected:
  KXTest::TempDir cache;
  std::optional<KXTest::ScopedEnv> cacheHome;

  void SetUp() override {
    RuntimeAnalysisTest::SetUp();
    cacheHome.emplace("XDG_CACHE_HOME", cache.Path().c_str());
  }
  void TearDown() override {
    cacheHome.reset();
    analysis->GetObjects().RemoveAll();
    analysis->GetSpecCreatedCount() = 0;
    analysis->GetSpecDestroyedCount() = 0;
    RuntimeAnalysisTest::TearDown();
  }
  std::string DumpFile() const { return KXString::UTF8(KXRuntimeAnalysis::GetDumpPath()).Get(); }
};

TEST_F(DumpTest, CountsLiveObjectsByClassWithTheFixedLabels) {
  EXPECT_EQ(DumpFile(), cache.Path() + "/Kexvaldrion/KXMLK.txt");

  analysis->DumpMLK();
  EXPECT_EQ(KXTest::ReadFile(DumpFile()),
            "Nombre de Spec cr\xE9\xE9" "es        = 0\n"
            "Nombre de Spec dans _objects = 0\n"
            "Nombre de Spec d\xE9truites     = 0\n");

  Wall w1, w2;
  Spec s1;
  auto* gone = new Wall;
  for (KXObject* o : {static_cast<KXObject*>(&w1), static_cast<KXObject*>(gone), static_cast<KXObject*>(&s1),
                      static_cast<KXObject*>(&w2)})
    analysis->GetObjects().Set(R<KXObject>(o), KXCallStack());
  delete gone;
  analysis->GetSpecCreatedCount() = 12;
  analysis->GetSpecDestroyedCount() = 7;
  analysis->DumpMLK();
  EXPECT_EQ(KXTest::ReadFile(DumpFile()),
            "Nombre de Spec cr\xE9\xE9" "es        = 12\n"
            "Nombre de Spec dans _objects = 4\n"
            "Nombre de Spec d\xE9truites     = 7\n"
            "TYPE :Wall    COUNT :2\n"
            "TYPE :Spec    COUNT :1\n");
}

TEST_F(DumpTest, APlantedLinkIsReplacedNotFollowed) {
  std::string folder = cache.Path() + "/Kexvaldrion";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  std::string victim = cache.Path() + "/victim";
  KXTest::WriteFile(victim, "keep");
  ASSERT_EQ(symlink(victim.c_str(), DumpFile().c_str()), 0);

  analysis->DumpMLK();
  EXPECT_EQ(KXTest::ReadFile(victim), "keep");
  std::string dump = KXTest::ReadFile(DumpFile());
  EXPECT_EQ(dump.rfind("Nombre de Spec", 0), 0u);
}

}  // namespace
