#include "KXPlatLoop.h"

#include <glib.h>

#include <cerrno>
#include <sys/syscall.h>
#include <unistd.h>

#include "KXPlatError.h"

namespace {

void (*gBefore)() = nullptr;
void (*gAfter)() = nullptr;
GPollFunc gDefaultPoll = nullptr;

gint WrappedPoll(GPollFD* fds, guint nfds, gint timeout) {
  bool blocking = timeout != 0;
  if (blocking && gBefore) gBefore();
  gint r = gDefaultPoll(fds, nfds, timeout);
  if (blocking && gAfter) gAfter();
  return r;
}

struct TimerData {
  void (*fn)(void*);
  void* arg;
};

gboolean TimerFire(gpointer data) {
  auto* t = static_cast<TimerData*>(data);
  t->fn(t->arg);
  return G_SOURCE_CONTINUE;
}

void TimerFree(gpointer data) { delete static_cast<TimerData*>(data); }

}  // namespace

int KXPlatLoop::Init() {
  static bool done = false;
  if (done) return 0;
  done = true;
  GMainContext* ctx = g_main_context_default();
  gDefaultPoll = g_main_context_get_poll_func(ctx);
  g_main_context_set_poll_func(ctx, WrappedPoll);
  return 0;
}

void KXPlatLoop::SetWaitHooks(void (*before)(), void (*after)()) {
  Init();
  gBefore = before;
  gAfter = after;
}

void KXPlatLoop::RunOnce() {
  Init();
  g_main_context_iteration(g_main_context_default(), TRUE);
}

bool KXPlatLoop::NativePending() { return g_main_context_pending(g_main_context_default()); }

void KXPlatLoop::Wake() { g_main_context_wakeup(g_main_context_default()); }

bool KXPlatLoop::IsMainThread() { return syscall(SYS_gettid) == getpid(); }

KXPlatTimer::~KXPlatTimer() { Stop(); }

int KXPlatTimer::Start(double seconds, void (*fn)(void*), void* arg) {
  Stop();
  if (!(seconds > 0)) return KXPlatError::Set(EINVAL, "timer period must be positive");
  KXPlatLoop::Init();
  auto interval = static_cast<guint>(seconds * 1000.0 + 0.5);
  if (interval == 0) interval = 1;
  _id = g_timeout_add_full(G_PRIORITY_DEFAULT, interval, TimerFire, new TimerData{fn, arg}, TimerFree);
  return 0;
}

void KXPlatTimer::Stop() {
  if (_id) {
    GSource* source = g_main_context_find_source_by_id(g_main_context_default(), _id);
    if (source) g_source_destroy(source);
    _id = 0;
  }
}
