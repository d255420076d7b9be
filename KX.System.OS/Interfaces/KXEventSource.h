#pragma once
// KXEventSource: the base of most live objects. It keeps a list of callbacks
// (member functions of target objects) and either calls them at once
// (SendEvent) or queues the event for the main loop (PostEvent), which sends
// it on the main thread. Targets, sources and arguments are weak references:
// a deleted object is simply skipped. A worker reports back by posting, or
// runs a call on the main thread and waits for its result (RunInMainThread).

#include "KXError.h"
#include "KXEvent.h"
#include "KXObject.h"
#include "KXTList.h"
#include "KXType.h"

class KXEventSource : public KXObject {
  KX_DECLARE_TYPE()

 public:
  typedef KXInteger CallbackID;
  /// A callback: sender, event, argument.
  typedef void (KXObject::*Function)(R<KXObject> const& sender, KXEvent const& event, R<KXObject> const& argument);
  /// A call run on the main thread: argument in, result out.
  typedef unsigned int (KXObject::*MainFunction)(R<KXObject> const& argument);

  struct Callback {
    CallbackID id;
    KXEvent event;
    R<KXObject> target;
    Function function;
    R<KXObject> data;
  };

  KXEventSource() = default;
  ~KXEventSource() override;
  KXEventSource(KXEventSource const&) : KXObject() {}
  KXEventSource& operator=(KXEventSource const&) { return *this; }

  /// Member function of a derived class as a callback.
  template <class C>
  static Function Fn(void (C::*f)(R<KXObject> const&, KXEvent const&, R<KXObject> const&)) {
    return static_cast<Function>(f);
  }
  template <class C>
  static MainFunction MainFn(unsigned int (C::*f)(R<KXObject> const&)) {
    return static_cast<MainFunction>(f);
  }

  /// Appends a callback; returns its id (ids count from 4096, process-wide).
  CallbackID AddCallback(R<KXObject> const& target, KXEvent const& event, Function function,
                         R<KXObject> const& data = R<KXObject>());
  /// Removes every callback of that id.
  void RemoveCallback(CallbackID id);
  /// Calls the callbacks of the event at once, in registration order.
  void SendEvent(KXEvent const& event, R<KXObject> const& argument = R<KXObject>());
  /// The same, last registered callback first.
  void SendEventBackward(KXEvent const& event, R<KXObject> const& argument = R<KXObject>());
  /// Queues the event for the main loop (held back by a collecting thread).
  void PostEvent(KXEvent const& event, R<KXObject> const& argument = R<KXObject>(), int onlyOnce = 0);
  /// The queueing step itself: straight to the main loop.
  void _PostEvent(KXEvent const& event, R<KXObject> const& argument, int onlyOnce);
  /// Delivers the postings pending now; later postings wait for the next call.
  static void SendEvents();
  /// Whether postings are pending.
  static bool HasPendingEvents();
  /// Runs a member function of this object on the main thread and returns its
  /// result; a non-zero result brings its error list to the caller. Fails
  /// with "RunInMainThread.NoLoop" when neither the main loop runs nor the
  /// main thread waits in a way that serves such calls.
  unsigned int RunInMainThread(MainFunction function, R<KXObject> const& argument);
  /// The main loop: runs until a widget asks for the exit; returns the code.
  static int MessageLoop();

  KXTList<Callback> const& GetCallbacks() const { return _callbacks; }

 private:
  void _Send(KXEvent const& event, R<KXObject> const& argument, bool backward);
  KXTList<Callback> _callbacks;
};

/// The main loop's exit code: -1 while it runs, 0 normal exit, 1 exit on error.
extern int KXEventSource_ExitCode;
/// The error list of an exit on error.
extern KXError KXEventSource_ExitError;

/// Runs the main-thread calls that wait for the main thread (used by waits of
/// the main thread, so that a worker calling the main thread cannot deadlock
/// with a main thread waiting for that worker).
void KXEventSourceServeMainCalls();
/// Counts a wait of the main thread that serves main-thread calls (+1 / -1).
void KXEventSourceMainWait(int delta);
/// Whether the calling thread is the process's main thread.
bool KXIsProcessMainThread();
/// Sleeps ms milliseconds outside the main-thread section, for loops that
/// poll until workers are done. On the main thread it also runs the
/// main-thread calls that workers wait for, so that such a loop cannot
/// deadlock with a worker that calls the main thread.
void KXMainThreadPollSleep(unsigned int ms);
