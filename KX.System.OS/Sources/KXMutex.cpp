#include "KXMutex.h"

#include <time.h>

#include "KXEventSource.h"
#include "KXMainThreadSection.h"

KXMutex::KXMutex(int held) : _counter(held ? 1 : 0) {
  pthread_mutex_init(&_mutex, nullptr);
  pthread_condattr_t cattr;
  pthread_condattr_init(&cattr);
  pthread_condattr_setclock(&cattr, CLOCK_MONOTONIC);
  pthread_cond_init(&_cond, &cattr);
  pthread_cond_init(&_gone, &cattr);
  pthread_condattr_destroy(&cattr);
}

KXMutex::~KXMutex() {
  pthread_mutex_lock(&_mutex);
  for (Waiter* w = _head; w; w = w->next) w->granted = true;
  _head = _tail = nullptr;
  _counter = 0;
  pthread_cond_broadcast(&_cond);
  while (_inside > 0) pthread_cond_wait(&_gone, &_mutex);
  pthread_mutex_unlock(&_mutex);
  pthread_cond_destroy(&_cond);
  pthread_cond_destroy(&_gone);
  pthread_mutex_destroy(&_mutex);
}

void KXMutex::_Unqueue(Waiter* w) {
  Waiter* previous = nullptr;
  for (Waiter* p = _head; p; previous = p, p = p->next) {
    if (p != w) continue;
    (previous ? previous->next : _head) = p->next;
    if (_tail == p) _tail = previous;
    return;
  }
}

namespace {

timespec Later(timespec t, int ms) {
  t.tv_sec += ms / 1000;
  t.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
  if (t.tv_nsec >= 1000000000L) {
    t.tv_sec += 1;
    t.tv_nsec -= 1000000000L;
  }
  return t;
}

bool Before(timespec const& a, timespec const& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// How often a waiting main thread looks for calls that workers want it to run.
int const kServeSliceMs = 5;

}  // namespace

int KXMutex::_Wait(bool timed, int ms) {
  // The main thread serves workers' main-thread calls while it waits, so a
  // worker that calls the main thread cannot deadlock with a main thread
  // waiting for that worker.
  bool serve = KXIsProcessMainThread();
  if (serve) KXEventSourceMainWait(+1);
  KXMainThreadSafeScope safe;
  pthread_mutex_lock(&_mutex);
  ++_inside;
  int result = 0;
  if (++_counter > 1) {
    Waiter self{nullptr, false};
    (_tail ? _tail->next : _head) = &self;
    _tail = &self;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    timespec deadline = Later(now, ms);
    // Spurious wake-ups are absorbed: only this waiter's own grant ends the wait.
    while (!self.granted) {
      int rc;
      if (serve) {
        clock_gettime(CLOCK_MONOTONIC, &now);
        timespec slice = Later(now, kServeSliceMs);
        bool last = timed && !Before(slice, deadline);
        rc = pthread_cond_timedwait(&_cond, &_mutex, last ? &deadline : &slice);
        if (rc != 0 && !self.granted && !last) {
          // Serve only when the section is free: blocking on it here, while
          // counted inside, would deadlock with a holder that destroys this
          // lock and waits for its waiters to leave.
          pthread_mutex_unlock(&_mutex);
          if (KXMainThreadUnsafeTryEnter()) {
            KXEventSourceServeMainCalls();
            KXMainThreadUnsafeLeave();
          }
          pthread_mutex_lock(&_mutex);
          continue;
        }
      } else {
        rc = timed ? pthread_cond_timedwait(&_cond, &_mutex, &deadline) : pthread_cond_wait(&_cond, &_mutex);
      }
      if (rc != 0 && !self.granted) {
        _Unqueue(&self);
        --_counter;  // timed out: no longer a waiter
        result = 1;
        break;
      }
    }
  }
  if (--_inside == 0) pthread_cond_broadcast(&_gone);
  pthread_mutex_unlock(&_mutex);
  if (serve) KXEventSourceMainWait(-1);
  return result;
}

// A wait without a time limit ends only when the mutex is granted.
void KXMutex::Get() { (void)_Wait(false, 0); }

int KXMutex::Get(int ms) { return _Wait(true, ms < 0 ? 0 : ms); }

void KXMutex::Release() {
  pthread_mutex_lock(&_mutex);
  if (_counter >= 2 && _head) {
    --_counter;
    Waiter* w = _head;
    _head = w->next;
    if (!_head) _tail = nullptr;
    w->granted = true;
    pthread_cond_broadcast(&_cond);
  } else if (_counter >= 1) {
    _counter = 0;
  }
  pthread_mutex_unlock(&_mutex);
}

int KXMutex::GetCounter() {
  pthread_mutex_lock(&_mutex);
  int c = _counter;
  pthread_mutex_unlock(&_mutex);
  return c;
}
