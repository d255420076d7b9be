#include "KXTimerEvent.h"

#include "KXMainThreadSection.h"

KX_DEFINE_TYPE(KXTimerEvent, KXEventSource)
KX_EVENT_DEFINE(KXTimerEvent, Timeout);

namespace {

char const kSource[] = "KX.System.OS/Sources/KXTimerEvent";

}  // namespace

KXTimerEvent::~KXTimerEvent() { _timer.Stop(); }

int KXTimerEvent::Start(float seconds) {
  if (!(seconds > 0) || _timer.Start(seconds, &KXTimerEvent::_Fire, this)) {
    _timer.Stop();
    KXError::SetNonSystemError(kSource, __LINE__, "Start.InvalidPeriod") << seconds;
    return 1;
  }
  return 0;
}

int KXTimerEvent::Stop() {
  _timer.Stop();
  return 0;
}

void KXTimerEvent::_Fire(void* self) {
  // The loop may have given the section up while it waited.
  KXMainThreadUnsafeScope unsafe;
  static_cast<KXTimerEvent*>(self)->SendEvent(Timeout, R<KXObject>());
}
