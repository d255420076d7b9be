#pragma once
// KXCriticalSection: a recursive lock. Users lock and unlock it themselves, or
// hold it for a scope with KXCriticalSection::Scope.

#include <pthread.h>

class KXCriticalSection {
 public:
  KXCriticalSection();
  ~KXCriticalSection();
  KXCriticalSection(KXCriticalSection const&) = delete;
  KXCriticalSection& operator=(KXCriticalSection const&) = delete;

  void Lock() { pthread_mutex_lock(&_mutex); }
  void Unlock() { pthread_mutex_unlock(&_mutex); }
  bool TryLock() { return pthread_mutex_trylock(&_mutex) == 0; }

  /// Holds the lock for the life of the scope.
  class Scope {
   public:
    explicit Scope(KXCriticalSection& cs) : _cs(cs) { _cs.Lock(); }
    ~Scope() { _cs.Unlock(); }
    Scope(Scope const&) = delete;
    Scope& operator=(Scope const&) = delete;

   private:
    KXCriticalSection& _cs;
  };

  pthread_mutex_t _mutex;
};
