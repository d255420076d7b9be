#include "KXMainThreadSection.h"

#include <pthread.h>

#include "KXTThreadValue.h"

namespace {

// Constant-initialised, so it exists before any program code runs.
pthread_mutex_t gSection = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

struct ThreadStatusStack {
  int status[64];  // 1: an unsafe scope (holds the section), 0: a safe scope
  int depth = 0;
};

// Never destroyed: scopes are entered until the last thread ends.
KXTThreadValue<ThreadStatusStack>& KXThreadValueStatusStack() {
  static auto* value = new KXTThreadValue<ThreadStatusStack>(false);
  return *value;
}

thread_local ThreadStatusStack* tStack = nullptr;

ThreadStatusStack& Stack() {
  if (!tStack) tStack = KXThreadValueStatusStack().Value();
  return *tStack;
}

}  // namespace

KXMainThreadUnsafeScope::KXMainThreadUnsafeScope() {
  ThreadStatusStack& s = Stack();
  KX_CHECK(s.depth, <, 64);
  if (s.depth == 0 || s.status[s.depth - 1] == 0) pthread_mutex_lock(&gSection);
  s.status[s.depth++] = 1;
}

KXMainThreadUnsafeScope::~KXMainThreadUnsafeScope() { KXMainThreadUnsafeLeave(); }

bool KXMainThreadUnsafeTryEnter() {
  ThreadStatusStack& s = Stack();
  KX_CHECK(s.depth, <, 64);
  if ((s.depth == 0 || s.status[s.depth - 1] == 0) && pthread_mutex_trylock(&gSection) != 0) return false;
  s.status[s.depth++] = 1;
  return true;
}

void KXMainThreadUnsafeLeave() {
  ThreadStatusStack& s = Stack();
  if (s.depth == 1 || (s.depth > 1 && s.status[s.depth - 2] == 0)) pthread_mutex_unlock(&gSection);
  --s.depth;
}

void KXMainThreadSafeEnter() {
  ThreadStatusStack& s = Stack();
  KX_CHECK(s.depth, <, 64);
  if (s.depth != 0 && s.status[s.depth - 1] == 1) pthread_mutex_unlock(&gSection);
  s.status[s.depth++] = 0;
}

void KXMainThreadSafeLeave() {
  ThreadStatusStack& s = Stack();
  if (s.depth > 1 && s.status[s.depth - 2] == 1) pthread_mutex_lock(&gSection);
  --s.depth;
}

KXMainThreadSafeScope::KXMainThreadSafeScope() { KXMainThreadSafeEnter(); }

KXMainThreadSafeScope::~KXMainThreadSafeScope() { KXMainThreadSafeLeave(); }

void KXMainThreadSectionThreadEnd() {
  KXThreadValueStatusStack().Cleanup();
  tStack = nullptr;
}

bool KXMainThreadSectionIsHeld() {
  ThreadStatusStack& s = Stack();
  return s.depth > 0 && s.status[s.depth - 1] == 1;
}
