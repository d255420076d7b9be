#include "KXEventSource.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "KXMainThreadSection.h"
#include "KXMutex.h"
#include "KXPlatLoop.h"
#include "KXThread.h"
#include "KXTimer.h"

KX_DEFINE_TYPE(KXEventSource, KXObject)

int KXEventSource_ExitCode = -1;
KXError KXEventSource_ExitError;

namespace {

char const kSource[] = "KX.System.OS/Sources/KXEventSource";

KXEventSource::CallbackID gNextCallbackID = 0x1000;

struct Posting {
  R<KXEventSource> source;
  R<KXObject> argument;
  KXEvent event;
};

// Event::_pending: postings waiting for the main loop, in posting order.
KXTList<Posting>& Pending() {
  static auto* pending = new KXTList<Posting>;
  return *pending;
}

// Whether the main loop runs, and how many waits of the main thread serve
// main-thread calls now.
int gLoopDepth = 0;
std::atomic<int> gMainWaits{0};

class ThreadJumper;

// Jumpers waiting for the main thread, for waits that serve them.
KXTList<R<ThreadJumper>>& Jumpers() {
  static auto* jumpers = new KXTList<R<ThreadJumper>>;
  return *jumpers;
}

// A call run on the main thread for a waiting worker. Lives on the worker's
// stack for the whole round trip.
class ThreadJumper : public KXEventSource {
  KX_DECLARE_TYPE()

 public:
  ThreadJumper(R<KXObject> const& target, R<KXObject> const& argument, MainFunction function)
      : _target(target), _argument(argument), _function(function) {
    AddCallback(R<KXObject>(this), Jump, Fn(&ThreadJumper::OnJump));
  }
  void OnJump(R<KXObject> const&, KXEvent const&, R<KXObject> const&) { Serve(); }
  /// Runs the call once, on the main thread, and answers the waiting caller.
  void Serve() {
    if (_served) return;
    _served = true;
    KXTList<R<ThreadJumper>>& jumpers = Jumpers();
    for (KXInteger i = jumpers.count - 1; i >= 0; --i)
      if (!jumpers[i] || jumpers[i].Get() == this) jumpers.Remove(i);
    KXObject* target = _target.GetObject();
    _result = target ? (target->*_function)(_argument) : 0;
    if (_result) _errors = KXError::GetLastError();
    _answer.Release();
  }

  static KXEvent const Jump;
  KXMutex _answer{1};
  R<KXObject> _target;
  R<KXObject> _argument;
  MainFunction _function;
  unsigned int _result = 0;
  KXError _errors;
  bool _served = false;
};

KX_DEFINE_TYPE(ThreadJumper, KXEventSource)
KX_EVENT_DEFINE(ThreadJumper, Jump);

}  // namespace

bool KXIsProcessMainThread() { return syscall(SYS_gettid) == getpid(); }

void KXEventSourceServeMainCalls() {
  KXTList<R<ThreadJumper>> jumpers(Jumpers());
  Jumpers().RemoveAll();
  for (R<ThreadJumper> const& j : jumpers)
    if (ThreadJumper* jumper = j.Get()) jumper->Serve();
}

void KXEventSourceMainWait(int delta) { gMainWaits += delta; }

namespace {

// Runs the waiting main-thread calls when the section is (or can be) had.
void ServeMainCallsWhenFree() {
  if (KXMainThreadSectionIsHeld()) {
    KXEventSourceServeMainCalls();
  } else if (KXMainThreadUnsafeTryEnter()) {
    KXEventSourceServeMainCalls();
    KXMainThreadUnsafeLeave();
  }
}

}  // namespace

void KXMainThreadPollSleep(unsigned int ms) {
  if (!KXIsProcessMainThread()) {
    KXThread::Sleep(ms);
    return;
  }
  // Counted as a serving wait while the calls of workers that start waiting
  // during the sleep can still be run by the second serving below.
  KXEventSourceMainWait(+1);
  ServeMainCallsWhenFree();
  KXThread::Sleep(ms);
  ServeMainCallsWhenFree();
  KXEventSourceMainWait(-1);
}

KXEventSource::~KXEventSource() = default;

KXEventSource::CallbackID KXEventSource::AddCallback(R<KXObject> const& target, KXEvent const& event,
                                                     Function function, R<KXObject> const& data) {
  CallbackID id = gNextCallbackID++;
  _callbacks.Add(Callback{id, event, target, function, data});
  return id;
}

void KXEventSource::RemoveCallback(CallbackID id) {
  for (KXInteger i = _callbacks.count - 1; i >= 0; --i)
    if (_callbacks[i].id == id) _callbacks.Remove(i);
}

void KXEventSource::_Send(KXEvent const& event, R<KXObject> const& argument, bool backward) {
  R<KXEventSource> self(this);
  R<KXObject> sender(this);
  KXTList<Callback> copy(_callbacks);
  for (KXInteger k = 0; k < copy.count; ++k) {
    Callback const& c = copy[backward ? copy.count - 1 - k : k];
    if (c.event != event) continue;
    KXObject* target = c.target.GetObject();
    if (!target) continue;
    (target->*c.function)(sender, event, argument);
    if (!self) break;
  }
}

void KXEventSource::SendEvent(KXEvent const& event, R<KXObject> const& argument) { _Send(event, argument, false); }

void KXEventSource::SendEventBackward(KXEvent const& event, R<KXObject> const& argument) {
  _Send(event, argument, true);
}

void KXEventSource::PostEvent(KXEvent const& event, R<KXObject> const& argument, int onlyOnce) {
  KXThread* thread = KXThread::GetCurrentStartedThread();
  if (thread && thread->IsCollectingEvents()) {
    thread->CollectEvent(R<KXEventSource>(this), event, argument, onlyOnce);
    return;
  }
  _PostEvent(event, argument, onlyOnce);
}

void KXEventSource::_PostEvent(KXEvent const& event, R<KXObject> const& argument, int onlyOnce) {
  KXTList<Posting>& pending = Pending();
  if (onlyOnce) {
    for (Posting const& p : pending)
      if (p.event == event && p.source.GetObject() == this) return;
  }
  pending.Add(Posting{R<KXEventSource>(this), argument, event});
  KXPlatLoop::Wake();
}

bool KXEventSource::HasPendingEvents() { return Pending().count > 0; }

void KXEventSource::SendEvents() {
  KXTimer::_now = static_cast<KXInteger>(GetTickCount());
  if (Pending().count == 0) return;
  KXTList<Posting> copy(static_cast<KXTList<Posting>&&>(Pending()));
  Pending().RemoveAll();
  for (Posting const& p : copy)
    if (KXEventSource* source = p.source.Get()) source->SendEvent(p.event, p.argument);
}

unsigned int KXEventSource::RunInMainThread(MainFunction function, R<KXObject> const& argument) {
  // The process's own main thread, not the main thread object, which also
  // stands for threads that were not started through KXThread.
  if (KXIsProcessMainThread()) return (this->*function)(argument);
  if (gLoopDepth == 0 && gMainWaits.load() == 0) {
    KXError::SetNonSystemError(kSource, __LINE__, "RunInMainThread.NoLoop") << GetType().GetName();
    return 1;
  }
  ThreadJumper jumper(R<KXObject>(this), argument, function);
  Jumpers().Add(R<ThreadJumper>(&jumper));
  jumper._PostEvent(ThreadJumper::Jump, R<KXObject>(), 0);
  jumper._answer.Get();
  if (jumper._result) KXError::GetLastError() = jumper._errors;
  return jumper._result;
}

namespace {

void LeaveSectionForWait() { KXMainThreadSafeEnter(); }
void TakeSectionAfterWait() { KXMainThreadSafeLeave(); }

}  // namespace

int KXEventSource::MessageLoop() {
  KXPlatLoop::SetWaitHooks(&LeaveSectionForWait, &TakeSectionAfterWait);
  ++gLoopDepth;
  int busyTurns = 0;
  for (;;) {
    KXTimer::_now = static_cast<KXInteger>(GetTickCount());
    // Posted events wait behind native events, but never more than a few
    // busy turns, so that a busy source cannot starve them.
    // A posting made during a delivery wakes the loop, so it is delivered on
    // a later turn.
    bool busy = KXPlatLoop::NativePending();
    if (HasPendingEvents() && (!busy || busyTurns >= 8)) {
      busyTurns = 0;
      SendEvents();
    } else {
      busyTurns = busy ? busyTurns + 1 : 0;
    }
    if (KXEventSource_ExitCode != -1) break;
    KXPlatLoop::RunOnce();
  }
  --gLoopDepth;
  int code = KXEventSource_ExitCode;
  if (code != 0) KXError::GetLastError() = KXEventSource_ExitError;
  return code;
}
