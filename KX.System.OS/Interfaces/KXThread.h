#pragma once
// KXThread: a named thread that runs one member function of a target object
// with one argument, holding the main-thread section while it runs program
// code. It tells its end through an end signal (Wait) and the End event, can
// hold back the events it posts until its body returns, and can delete itself
// when it ends.

#include <pthread.h>

#include "KXEventSource.h"
#include "KXMutex.h"

class KXThread : public KXEventSource {
  KX_DECLARE_TYPE()

 public:
  /// Stored with the thread; no scheduling policy uses it.
  enum Priority { Low = 0, Normal = 1, High = 2 };
  typedef void (KXObject::*Body)(R<KXObject> const& argument);

  /// A held-back posting of a collecting thread.
  struct EventLog {
    R<KXEventSource> source;
    R<KXObject> argument;
    KXEvent event;
    int onlyOnce;
  };

  /// Name, target, body, argument, delete when ended, collect events. Not started.
  KXThread(KXString const& name, R<KXObject> const& target, Body body, R<KXObject> const& argument,
           int deleteWhenEnded, int collectEvents);
  ~KXThread() override;

  template <class C>
  static Body BodyFn(void (C::*f)(R<KXObject> const&)) {
    return static_cast<Body>(f);
  }

  /// Creates and starts a thread; null (and the reason in the error list)
  /// when it cannot start.
  static R<KXThread> Start(KXString const& name, R<KXObject> const& target, Body body, R<KXObject> const& argument,
                           Priority priority, int deleteWhenEnded, int collectEvents);
  /// Starts the thread: 0, or 1 with "Start.AlreadStarted" or "Start.pthread_create".
  [[nodiscard]] int Start(Priority priority = Normal);
  /// Waits for the body to end: 0, or 1 with "Wait.Self".
  [[nodiscard]] int Wait();
  /// Asks the body to stop (IsStopping), then waits.
  [[nodiscard]] int Stop();
  int IsStopping() const { return _stop; }
  KXString const& GetName() const { return _name; }
  Priority GetPriority() const { return _priority; }
  int IsCollectingEvents() const { return _collectEvents; }
  /// Appends a posting to the held-back list of a collecting thread.
  void CollectEvent(R<KXEventSource> const& source, KXEvent const& event, R<KXObject> const& argument, int onlyOnce);

  static KXEvent GetEndEvent() { return End; }
  /// The object named "Main", created on first use, never started.
  static R<KXThread> GetMainThread();
  /// The calling thread's object; the main thread object for any other thread.
  static R<KXThread> GetCurrentThread();
  /// The calling thread's object when it was started through KXThread, else null.
  static KXThread* GetCurrentStartedThread();
  /// Processors this process may run on (1 when MonoThread is set).
  static int GetProcessorCount();
  /// Sleeps outside the main-thread section.
  static void Sleep(unsigned int ms);
  /// Deletes the main thread object (at the end of main).
  static void DeleteMainThread();
  /// The process-wide list of thread objects, newest first: its head, and
  /// the object after this one (null at the end).
  static KXThread* GetFirst();
  KXThread* GetNext() const { return _next; }

  int Cleanup() { return 0; }
  /// Steps of the thread function: the body, then the held-back postings.
  void Run();
  void PostDelayedEvent();

  static KXEvent const End;

 private:
  static void* _ThreadFunction(void* self);

  R<KXObject> _target;
  R<KXObject> _argument;
  Body _body;
  KXMutex _endSignal{1};
  Priority _priority = Normal;
  pthread_t _handle{};
  bool _running = false;
  int _stop = 0;
  KXString _name;
  KXThread* _next = nullptr;
  int _collectEvents;
  KXTList<EventLog> _collected;
  int _deleteWhenEnded;
};
