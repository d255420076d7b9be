#pragma once
// KXMutex: a lock that one holder has at a time and that can be handed from
// one thread to another. Started held it serves as a one-shot signal (a
// thread's end, a call's answer, a worker's wake-up); started free, as a lock
// held across blocking work. Waits always happen outside the main-thread
// section, on the monotonic clock.

#include <pthread.h>

class KXMutex {
 public:
  /// Starts held when held is non-zero, free otherwise.
  explicit KXMutex(int held = 0);
  /// Releases until nobody waits, wakes every waiter and waits for them to go.
  ~KXMutex();
  KXMutex(KXMutex const&) = delete;
  KXMutex& operator=(KXMutex const&) = delete;

  /// Waits until the lock is free or handed over to this caller.
  void Get();
  /// As Get, giving up after ms milliseconds. Returns 0 when the lock was
  /// taken or handed over, 1 after a time-out (the caller then holds nothing
  /// and is no longer counted as a waiter).
  [[nodiscard]] int Get(int ms);
  /// Hands the lock to one waiter, or frees it (at most one free turn).
  void Release();

  /// The counter: 0 free, 1 held, 1 + the number of waiters otherwise.
  int GetCounter();

 private:
  // A waiting thread, queued in arrival order; hand-overs go to the oldest.
  struct Waiter {
    Waiter* next;
    bool granted;
  };
  [[nodiscard]] int _Wait(bool timed, int ms);
  void _Unqueue(Waiter* w);

  pthread_mutex_t _mutex;
  pthread_cond_t _cond;
  pthread_cond_t _gone;
  int _counter;
  Waiter* _head = nullptr;
  Waiter* _tail = nullptr;
  int _inside = 0;  // threads inside Get
};
