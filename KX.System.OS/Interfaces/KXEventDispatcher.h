#pragma once
// KXEventDispatcher: lets one target object react to events of several
// sources in up to three steps: an immediate callback in the sender's thread,
// then a threaded callback and an end callback run one after the other on a
// worker queue, so that slow work leaves the sender free. Without a queue of
// its own the dispatcher uses the shared default worker "KXEventDispatcher".

#include "KXEventSource.h"
#include "KXTDictionary.h"
#include "KXTHashtable.h"
#include "KXThread.h"
#include "KXThreadQueue.h"

class KXEventDispatcher : public KXObject {
  KX_DECLARE_TYPE()

 public:
  typedef KXEventSource::Function Function;

  /// A table key: the source and the event, equal when both are.
  struct CBSource {
    R<KXEventSource> source;
    KXEvent event;
    bool operator==(CBSource const& o) const { return source.IsSame(o.source) && event == o.event; }
    KXUInteger GetHash() const { return source.GetHash() ^ event.GetHash(); }
  };

  /// What to call for one source and event; each function may be null.
  struct CBTarget {
    Function immediate = nullptr;
    Function threaded = nullptr;
    Function end = nullptr;
  };

  /// One queued dispatch; the worker's task owns it.
  class CBArgs : public KXObject {
    KX_DECLARE_TYPE()

   public:
    R<KXObject> sender;
    KXEvent event;
    Function threaded = nullptr;
    Function end = nullptr;
  };

  /// No target, no worker, empty table.
  KXEventDispatcher() = default;
  /// The owner calls Wait first when threaded steps may still run.
  ~KXEventDispatcher() override = default;
  KXEventDispatcher(KXEventDispatcher const&) = delete;
  KXEventDispatcher& operator=(KXEventDispatcher const&) = delete;

  /// 0, or 1 with "SetTarget.TargetChanged" when another live target is set.
  [[nodiscard]] int SetTarget(R<KXObject> const& target);
  R<KXObject> const& GetTarget() const { return _target; }
  /// The queue of the threaded steps; null for the default worker.
  void SetWorker(R<KXThreadQueue> const& worker) { _worker = worker; }
  /// Listens to the event of the source; a later call for the same source
  /// and event replaces the functions (and listens once more). Returns the
  /// id of the source's callback.
  KXEventSource::CallbackID AddCallback(R<KXEventSource> const& source, KXEvent const& event, Function immediate,
                                        Function threaded, Function end);
  /// Does nothing: callbacks stay on their sources until these are deleted.
  void RemoveCallback(KXEventSource::CallbackID id);
  /// Returns 0 once no other worker thread is inside a threaded step of this
  /// dispatcher.
  int Wait();
  /// The shared worker queue, made (with one worker) on first use and again
  /// when the last one is gone.
  static R<KXThreadQueue> GetDefaultWorker();

  /// The immediate half of a dispatch, called by the source.
  void OnCallback(R<KXObject> const& sender, KXEvent const& event, R<KXObject> const& argument);
  /// The threaded half, run by the worker with a CBArgs.
  void CallbackThread(R<KXObject> const& args);

 private:
  R<KXObject> _target;
  R<KXThreadQueue> _worker;
  KXTDictionary<CBSource, CBTarget> _table;
  KXTHashtable<R<KXThread>> _running;
};
