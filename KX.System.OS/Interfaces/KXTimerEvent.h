#pragma once
// KXTimerEvent: a repeating timer of the main loop. Every period it sends
// KXTimerEvent::Timeout from the main thread, holding the main-thread section
// while its listeners run. Starting it again replaces the running timer.

#include "KXEventSource.h"
#include "KXPlatLoop.h"

class KXTimerEvent : public KXEventSource {
  KX_DECLARE_TYPE()

 public:
  /// Stopped.
  KXTimerEvent() = default;
  /// Stops the timer.
  ~KXTimerEvent() override;
  KXTimerEvent(KXTimerEvent const&) = delete;
  KXTimerEvent& operator=(KXTimerEvent const&) = delete;

  /// Fires every `seconds`, the first time one period from now; a running
  /// timer is replaced. Returns 0, or 1 with "Start.InvalidPeriod" for a
  /// period that is not positive (the timer is then stopped).
  [[nodiscard]] int Start(float seconds);
  /// Returns 0.
  int Stop();
  bool IsRunning() const { return _timer.IsRunning(); }

  static KXEvent GetTimeoutEvent() { return Timeout; }
  static KXEvent const Timeout;

 private:
  static void _Fire(void* self);
  KXPlatTimer _timer;
};
