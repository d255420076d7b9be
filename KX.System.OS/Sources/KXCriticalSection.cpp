#include "KXCriticalSection.h"

KXCriticalSection::KXCriticalSection() {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&_mutex, &attr);
  pthread_mutexattr_destroy(&attr);
}

KXCriticalSection::~KXCriticalSection() { pthread_mutex_destroy(&_mutex); }
