#include "KXThreadQueue.h"

#include "KXMainThreadSection.h"

KX_DEFINE_TYPE(KXThreadQueue, KXObject)

KXType const& KXThreadQueue::Task::_MakeType() {
  static KXType const type(KXString(u"Task"), KXObject::GetClassType());
  return type;
}

KXType const& KXThreadQueue::Task::GetClassType() {
  static KXType const* const type = &_MakeType();
  return *type;
}

KXType const& KXThreadQueue::Task::GetType() const { return GetClassType(); }

KXThreadQueue::Task::Task(R<KXObject> const& target, Body body, R<KXObject> const& argument)
    : _target(target), _body(body), _argument(argument) {}

KXThreadQueue::Task::~Task() { delete _argument.GetObject(); }

KXThreadQueue::KXThreadQueue(KXString const& name, Type type) : _type(type), _name(name) {}

KXThreadQueue::~KXThreadQueue() {
  (void)Stop();
  // No worker is left to run them: their arguments are the tasks' to delete.
  (void)Reset();
}

// The task list, the counters and the tasks' references are shared with the
// workers, which hold the main-thread section while they take tasks: every
// entry point below takes the section too, so callers need not hold it.
// Stop and Wait give it up while they sleep between polls.

int KXThreadQueue::Start(int count, KXThread::Priority priority) {
  KXMainThreadUnsafeScope section;
  _stop = 0;
  int result = 0;
  for (int i = 0; i < count; ++i) {
    // Workers added by a later Start are numbered on from those before.
    R<KXThread> worker = KXThread::Start(_name + KXString::Format(_live++), R<KXObject>(this),
                                         KXThread::BodyFn(&KXThreadQueue::Run), R<KXObject>(), priority, 1, 0);
    if (!worker) {
      // A worker that never ran never leaves its loop: do not wait for it.
      --_live;
      result = 1;
    }
  }
  return result;
}

int KXThreadQueue::AddTask(R<KXObject> const& target, Body body, R<KXObject> const& argument) {
  KXMainThreadUnsafeScope section;
  _pending.Add(R<KXObject>(new Task(target, body, argument)));
  _wakeup.Release();
  return 0;
}

void KXThreadQueue::Run(R<KXObject> const&) {
  while (!_stop) {
    while (_pending.count) {
      KXInteger i = _type == 0 ? 0 : _pending.count - 1;
      R<Task> task;
      task.SafeSet(_pending[i]);
      _pending.Remove(i);
      if (!task) continue;
      if (KXObject* target = task->_target.GetObject()) {
        R<KXObject> argument(task->_argument);
        ++_running;
        (target->*(task->_body))(argument);
        --_running;
      }
      delete task.Get();
    }
    _wakeup.Get();
  }
  --_live;
}

int KXThreadQueue::Stop() {
  KXMainThreadUnsafeScope section;
  _stop = 1;
  while (_live != 0) {
    _wakeup.Release();
    KXMainThreadPollSleep(10);
  }
  return 0;
}

int KXThreadQueue::Wait() {
  KXMainThreadUnsafeScope section;
  while (_pending.count || _running) KXMainThreadPollSleep(10);
  return 0;
}

int KXThreadQueue::Reset() {
  KXMainThreadUnsafeScope section;
  KXTList<R<KXObject>> dropped(static_cast<KXTList<R<KXObject>>&&>(_pending));
  for (R<KXObject> const& task : dropped) delete task.GetObject();
  return 0;
}
