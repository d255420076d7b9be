// Events: postings per second through the main loop from worker threads, and
// the cost of one SendEvent with 1 and 100 listeners.

#include <benchmark/benchmark.h>

#include <atomic>
#include <vector>

#include "KXEventSource.h"
#include "KXMainThreadSection.h"
#include "KXThread.h"

namespace {

class Sink : public KXEventSource {
 public:
  static KXEvent const Item;
  int64_t received = 0;
  int64_t expected = 0;
  void OnItem(R<KXObject> const&, KXEvent const&, R<KXObject> const&) {
    if (++received == expected) KXEventSource_ExitCode = 0;
  }
};
constexpr KXEvent const Sink::Item{u"BenchSink::Item"};

struct Poster : KXObject {
  R<Sink> sink;
  int count = 0;
  void Body(R<KXObject> const&) {
    for (int i = 0; i < count; ++i) {
      sink->PostEvent(Sink::Item);
      // Gives the section up now and then, as real workers do between steps.
      if (i % 64 == 63) KXThread::Sleep(0);
    }
  }
};

// Each iteration: `threads` workers post 20,000 events each; the main loop
// delivers all of them.
void BM_PostThroughLoop(benchmark::State& state) {
  KXMainThreadUnsafeScope section;
  int const threads = static_cast<int>(state.range(0));
  int const perThread = 20000;
  Sink sink;
  sink.AddCallback(R<KXObject>(&sink), Sink::Item, KXEventSource::Fn(&Sink::OnItem));
  std::vector<Poster> posters(static_cast<size_t>(threads));
  for (auto _ : state) {
    sink.received = 0;
    sink.expected = static_cast<int64_t>(threads) * perThread;
    KXEventSource_ExitCode = -1;
    std::vector<R<KXThread>> started;
    for (Poster& p : posters) {
      p.sink = &sink;
      p.count = perThread;
      started.push_back(KXThread::Start(u"Poster", R<KXObject>(&p), KXThread::BodyFn(&Poster::Body), R<KXObject>(),
                                        KXThread::Normal, 0, 0));
    }
    if (KXEventSource::MessageLoop() != 0) state.SkipWithError("the loop failed");
    for (R<KXThread>& t : started) {
      (void)t->Wait();
      delete t.Get();
    }
  }
  state.SetItemsProcessed(state.iterations() * threads * perThread);
}
BENCHMARK(BM_PostThroughLoop)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

struct Listener : KXObject {
  int64_t calls = 0;
  void On(R<KXObject> const&, KXEvent const&, R<KXObject> const&) { ++calls; }
};

void BM_SendEvent(benchmark::State& state) {
  KXMainThreadUnsafeScope section;
  int const listeners = static_cast<int>(state.range(0));
  Sink source;
  std::vector<Listener> targets(static_cast<size_t>(listeners));
  for (Listener& l : targets) source.AddCallback(R<KXObject>(&l), Sink::Item, KXEventSource::Fn(&Listener::On));
  for (auto _ : state) source.SendEvent(Sink::Item);
  int64_t calls = 0;
  for (Listener const& l : targets) calls += l.calls;
  benchmark::DoNotOptimize(calls);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendEvent)->Arg(1)->Arg(100);

}  // namespace
