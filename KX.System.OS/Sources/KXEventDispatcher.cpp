#include "KXEventDispatcher.h"

KX_DEFINE_TYPE(KXEventDispatcher, KXObject)
KX_DEFINE_TYPE(KXEventDispatcher::CBArgs, KXObject)

namespace {

char const kSource[] = "KX.System.OS/Sources/KXEventDispatcher";

// The shared worker; the reference lives as long as the process, like the
// worker's thread.
R<KXThreadQueue>& DefaultWorker() {
  static auto* worker = new R<KXThreadQueue>;
  return *worker;
}

}  // namespace

int KXEventDispatcher::SetTarget(R<KXObject> const& target) {
  if (target.IsSame(_target)) return 0;
  if (_target) {
    KXError::SetNonSystemError(kSource, __LINE__, "SetTarget.TargetChanged") << _target->GetType().GetName();
    return 1;
  }
  _target = target;
  return 0;
}

KXEventSource::CallbackID KXEventDispatcher::AddCallback(R<KXEventSource> const& source, KXEvent const& event,
                                                         Function immediate, Function threaded, Function end) {
  KXEventSource::CallbackID id =
      source->AddCallback(R<KXObject>(this), event, KXEventSource::Fn(&KXEventDispatcher::OnCallback));
  _table.Set(CBSource{source, event}, CBTarget{immediate, threaded, end});
  return id;
}

void KXEventDispatcher::RemoveCallback(KXEventSource::CallbackID) {}

R<KXThreadQueue> KXEventDispatcher::GetDefaultWorker() {
  R<KXThreadQueue>& worker = DefaultWorker();
  if (!worker) {
    auto* queue = new KXThreadQueue(KXString(u"KXEventDispatcher"), 0);
    (void)queue->Start(1, KXThread::Normal);
    worker = queue;
  }
  return worker;
}

void KXEventDispatcher::OnCallback(R<KXObject> const& sender, KXEvent const& event, R<KXObject> const& argument) {
  KXObject* target = _target.GetObject();
  if (!target) return;
  R<KXEventDispatcher> self(this);
  int found;
  CBTarget entry = *_table.Get(CBSource{R<KXEventSource>(sender), event}, found);
  if (!found) return;
  if (entry.immediate) {
    (target->*entry.immediate)(sender, event, argument);
    if (!self) return;
  }
  if (!entry.threaded && !entry.end) return;
  R<KXThreadQueue> worker = _worker ? _worker : GetDefaultWorker();
  auto* args = new CBArgs;
  args->sender = sender;
  args->event = event;
  args->threaded = entry.threaded;
  args->end = entry.end;
  worker->AddTask(R<KXObject>(this), KXThread::BodyFn(&KXEventDispatcher::CallbackThread), R<KXObject>(args));
}

void KXEventDispatcher::CallbackThread(R<KXObject> const& argument) {
  R<KXEventDispatcher> self(this);
  R<KXThread> thread = KXThread::GetCurrentThread();
  _running.Insert(thread);
  R<CBArgs> args;
  args.SafeSet(argument);
  if (args && _target) {
    if (args->threaded) (_target.GetObject()->*args->threaded)(args->sender, args->event, R<KXObject>());
    if (self && args && args->end && _target) (_target.GetObject()->*args->end)(args->sender, args->event, R<KXObject>());
  }
  delete args.Get();
  if (self) _running.Remove(thread);
}

int KXEventDispatcher::Wait() {
  _running.Remove(KXThread::GetCurrentThread());
  R<KXEventDispatcher> self(this);
  while (self && _running.GetCount()) KXMainThreadPollSleep(100);
  return 0;
}
