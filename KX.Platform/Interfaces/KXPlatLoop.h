#pragma once
// The platform event loop: GLib's default main context, driven one turn at a
// time by the program's main loop. Wait hooks run around the polls that can
// block, so the program can give up its own lock exactly while the thread
// sleeps. Timers repeat until stopped; their first firing comes after one
// period.

class KXPlatLoop {
 public:
  /// Prepares the default context; safe to call more than once. Returns 0.
  static int Init();
  /// Hooks called just before and just after a poll that may block.
  static void SetWaitHooks(void (*before)(), void (*after)());
  /// Blocks until something is ready, then dispatches what is ready.
  static void RunOnce();
  /// Whether the loop has native work ready (a source ready to dispatch).
  static bool NativePending();
  /// Makes a blocked RunOnce return; from any thread.
  static void Wake();
  /// Whether the calling thread is the thread that runs the loop.
  static bool IsMainThread();
  /// Runs fn(arg) on the loop's thread and returns once it has run: at once
  /// on that thread, else from the loop's next turn (the loop must be turning;
  /// callers hold none of their own locks that the loop's thread may need).
  /// Returns 0.
  static int RunOnMainAndWait(void (*fn)(void*), void* arg);
};

class KXPlatTimer {
 public:
  KXPlatTimer() = default;
  ~KXPlatTimer();
  KXPlatTimer(KXPlatTimer const&) = delete;
  KXPlatTimer& operator=(KXPlatTimer const&) = delete;

  /// Calls fn(arg) on the loop's thread every period (replacing a running
  /// timer). Returns 0, or 1 for a period that is not positive.
  [[nodiscard]] int Start(double seconds, void (*fn)(void*), void* arg);
  void Stop();
  bool IsRunning() const { return _id != 0; }

 private:
  unsigned int _id = 0;
};
