#pragma once
// KXThreadQueue: a pool of worker threads that take tasks from one shared
// list, oldest first (type 0) or newest first (any other type). A task calls
// one member function of a target object with an argument object that the
// task owns: running or dropping the task deletes the argument. Workers sleep
// on a wake-up lock between tasks; only Stop and Wait poll, every 10 ms.
// Workers take tasks under the main-thread section; Start, AddTask, Wait,
// Stop and Reset take it too (Stop and Wait give it up while they sleep), so
// a caller need not hold it, though the references it passes must be made
// under it once workers run.

#include "KXMutex.h"
#include "KXThread.h"

class KXThreadQueue : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// 0: the oldest pending task first; any other value: the newest first.
  typedef int Type;
  typedef KXThread::Body Body;

  /// One queued call: target, body and the argument the task owns.
  class Task : public KXObject {
   public:
    static KXType const& GetClassType();
    static KXType const& _MakeType();
    KXType const& GetType() const override;

    Task(R<KXObject> const& target, Body body, R<KXObject> const& argument);
    /// Deletes the argument when it still exists.
    ~Task() override;

    R<KXObject> _target;
    Body _body;
    R<KXObject> _argument;
  };

  /// No worker until Start.
  KXThreadQueue(KXString const& name, Type type);
  /// Stops the workers, then deletes the tasks still pending.
  ~KXThreadQueue() override;
  KXThreadQueue(KXThreadQueue const&) = delete;
  KXThreadQueue& operator=(KXThreadQueue const&) = delete;

  /// Starts count workers named after the queue followed by 0, 1, ... (a
  /// later call adds workers, numbered on).
  /// Returns 0, or 1 with "Start.AlreadStarted" or "Start.pthread_create"
  /// when a worker could not start (the others run).
  [[nodiscard]] int Start(int count, KXThread::Priority priority = KXThread::Normal);
  /// Queues a call and wakes one worker. Returns 0.
  int AddTask(R<KXObject> const& target, Body body, R<KXObject> const& argument);
  /// Returns 0 once no task is pending and none runs.
  int Wait();
  /// Ends the workers once they have drained the list. Returns 0.
  int Stop();
  /// Deletes every pending task (and so their arguments). Returns 0.
  int Reset();
  int GetPendingCount() const { return _pending.count; }
  int GetRunningCount() const { return _running; }
  KXString const& GetName() const { return _name; }

  /// The workers' body.
  void Run(R<KXObject> const& argument);

 private:
  Type _type;
  KXTList<R<KXObject>> _pending;
  KXMutex _wakeup{1};
  int _stop = 0;
  int _live = 0;
  KXString _name;
  int _running = 0;
};
