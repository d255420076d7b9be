#pragma once
// The main-thread section: one process-wide recursive lock that every thread
// holds while it runs program code. A thread gives it up only inside a
// KXMainThreadSafeScope, around work that blocks or takes long and touches no
// shared program state (file, socket and HTTP input and output, sleeps, lock
// waits, decompression, the main loop's wait). Thread bodies, timer callbacks
// and the program entry take it with a KXMainThreadUnsafeScope. Reference
// counts, string buffers, containers and registries therefore need no locks
// of their own. Scopes nest freely (at most 64 in one thread) and are left in
// the reverse order of entering.

/// Holds the section for its life.
class KXMainThreadUnsafeScope {
 public:
  KXMainThreadUnsafeScope();
  ~KXMainThreadUnsafeScope();
  KXMainThreadUnsafeScope(KXMainThreadUnsafeScope const&) = delete;
  KXMainThreadUnsafeScope& operator=(KXMainThreadUnsafeScope const&) = delete;
};

/// Gives the section up for its life.
class KXMainThreadSafeScope {
 public:
  KXMainThreadSafeScope();
  ~KXMainThreadSafeScope();
  KXMainThreadSafeScope(KXMainThreadSafeScope const&) = delete;
  KXMainThreadSafeScope& operator=(KXMainThreadSafeScope const&) = delete;
};

/// Enters and leaves a safe scope by hand, for hooks that cannot hold a scope
/// object (the main loop's wait). Calls pair like the scope's constructor and
/// destructor.
void KXMainThreadSafeEnter();
void KXMainThreadSafeLeave();

/// Enters an unsafe scope only when the section can be had without blocking:
/// true when entered (leave it with KXMainThreadUnsafeLeave), false when
/// another thread holds the section. For waits that must never block on the
/// section while they are counted inside a lock.
bool KXMainThreadUnsafeTryEnter();
void KXMainThreadUnsafeLeave();

/// Frees the calling thread's scope record; the very last step of a thread.
void KXMainThreadSectionThreadEnd();

/// Whether the calling thread holds the section now (for checks and tests).
bool KXMainThreadSectionIsHeld();
