#include "KXThread.h"

#include <sched.h>

#include <cerrno>
#include <stdlib.h>
#include <time.h>

#include "KXMainThreadSection.h"

KX_DEFINE_TYPE(KXThread, KXEventSource)
KX_EVENT_DEFINE(KXThread, End);

namespace {

char const kSource[] = "KX.System.OS/Sources/KXThread";

// The process-wide list of thread objects and their count, under the section.
KXThread* gFirst = nullptr;
int gCount = 0;
KXThread* gMain = nullptr;
int gProcessorCount = 0;

pthread_key_t CurrentThreadKey() {
  static pthread_key_t key = [] {
    pthread_key_t k;
    pthread_key_create(&k, nullptr);
    return k;
  }();
  return key;
}

// The calling thread's object as a reference, so that a deleted object reads null.
R<KXThread>* CurrentRef() { return static_cast<R<KXThread>*>(pthread_getspecific(CurrentThreadKey())); }

}  // namespace

KXThread::KXThread(KXString const& name, R<KXObject> const& target, Body body, R<KXObject> const& argument,
                   int deleteWhenEnded, int collectEvents)
    : _target(target),
      _argument(argument),
      _body(body),
      _name(name),
      _collectEvents(collectEvents),
      _deleteWhenEnded(deleteWhenEnded) {
  _next = gFirst;
  gFirst = this;
  ++gCount;
}

KXThread::~KXThread() {
  _deleteWhenEnded = 0;
  R<KXThread>* current = CurrentRef();
  if (_running && (!current || current->Get() != this)) (void)Wait();
  _running = false;
  for (KXThread** link = &gFirst; *link; link = &(*link)->_next) {
    if (*link == this) {
      *link = _next;
      --gCount;
      break;
    }
  }
  if (gMain == this) gMain = nullptr;
}

R<KXThread> KXThread::Start(KXString const& name, R<KXObject> const& target, Body body, R<KXObject> const& argument,
                            Priority priority, int deleteWhenEnded, int collectEvents) {
  auto* thread = new KXThread(name, target, body, argument, deleteWhenEnded, collectEvents);
  R<KXThread> ref(thread);
  if (thread->Start(priority)) delete thread;
  return ref;
}

int KXThread::Start(Priority priority) {
  _priority = priority;
  if (_running) {
    KXError::SetNonSystemError(kSource, __LINE__, "Start.AlreadStarted") << _name;
    return 1;
  }
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 0x100000);
  _running = true;
  auto* ref = new R<KXThread>(this);
  int rc = pthread_create(&_handle, &attr, &KXThread::_ThreadFunction, ref);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete ref;
    _running = false;
    errno = rc;
    KXError::SetSystemError(kSource, __LINE__, "Start.pthread_create") << _name;
    return 1;
  }
  return 0;
}

void* KXThread::_ThreadFunction(void* self) {
  auto* ref = static_cast<R<KXThread>*>(self);
  pthread_t handle = pthread_self();
  {
    KXMainThreadUnsafeScope unsafe;
    if (KXThread* thread = ref->Get()) {
      pthread_setspecific(CurrentThreadKey(), ref);
      thread->Run();
      if (thread = ref->Get(); thread) {
        thread->_running = false;
        thread->_endSignal.Release();
        thread->SendEvent(End, R<KXObject>());
      }
      if (KXThread* ended = ref->Get(); ended && ended->_deleteWhenEnded) delete ended;
      pthread_setspecific(CurrentThreadKey(), nullptr);
    }
    delete ref;
    pthread_detach(handle);
  }
  KXMainThreadSectionThreadEnd();
  return nullptr;
}

void KXThread::Run() {
  R<KXThread> self(this);
  if (KXObject* target = _target.GetObject(); target && _body) (target->*_body)(_argument);
  if (self) {
    _running = false;
    PostDelayedEvent();
  }
}

void KXThread::PostDelayedEvent() {
  _collectEvents = 0;
  KXTList<EventLog> collected(static_cast<KXTList<EventLog>&&>(_collected));
  for (EventLog const& e : collected)
    if (KXEventSource* source = e.source.Get()) source->_PostEvent(e.event, e.argument, e.onlyOnce);
}

void KXThread::CollectEvent(R<KXEventSource> const& source, KXEvent const& event, R<KXObject> const& argument,
                            int onlyOnce) {
  _collected.Add(EventLog{source, argument, event, onlyOnce});
}

int KXThread::Wait() {
  R<KXThread>* current = CurrentRef();
  bool self = current ? current->Get() == this : (this == gMain && KXIsProcessMainThread());
  if (self) {
    KXError::SetNonSystemError(kSource, __LINE__, "Wait.Self") << _name;
    return 1;
  }
  if (_running) {
    // Pass the signal on, so that every waiter gets through. The thread may
    // have deleted itself meanwhile: then there is nothing left to pass on.
    R<KXThread> alive(this);
    _endSignal.Get();
    if (alive) _endSignal.Release();
  }
  return 0;
}

int KXThread::Stop() {
  _stop = 1;
  return Wait();
}

R<KXThread> KXThread::GetMainThread() {
  if (!gMain) gMain = new KXThread(KXString(u"Main"), R<KXObject>(), nullptr, R<KXObject>(), 0, 0);
  return R<KXThread>(gMain);
}

void KXThread::DeleteMainThread() {
  delete gMain;
  gMain = nullptr;
}

KXThread* KXThread::GetFirst() { return gFirst; }

R<KXThread> KXThread::GetCurrentThread() {
  if (KXThread* t = GetCurrentStartedThread()) return R<KXThread>(t);
  return GetMainThread();
}

KXThread* KXThread::GetCurrentStartedThread() {
  R<KXThread>* current = CurrentRef();
  return current ? current->Get() : nullptr;
}

int KXThread::GetProcessorCount() {
  if (getenv("MonoThread")) return 1;
  if (gProcessorCount == 0) {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
      gProcessorCount = CPU_COUNT(&set);
    } else {
      KXError::SetSystemError(kSource, __LINE__, "GetLinuxProcessorCount.sysctlbyname");
      gProcessorCount = 1;
    }
    if (gProcessorCount < 1) gProcessorCount = 1;
  }
  return gProcessorCount;
}

void KXThread::Sleep(unsigned int ms) {
  KXMainThreadSafeScope safe;
  timespec t{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0) {
  }
}
