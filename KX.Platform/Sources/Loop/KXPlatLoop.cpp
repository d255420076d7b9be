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

namespace {

struct MainCall {
  void (*fn)(void*);
  void* arg;
  GMutex mutex;
  GCond done;
  bool finished;
};

gboolean RunMainCall(gpointer data) {
  auto* call = static_cast<MainCall*>(data);
  call->fn(call->arg);
  g_mutex_lock(&call->mutex);
  call->finished = true;
  g_cond_signal(&call->done);
  g_mutex_unlock(&call->mutex);
  return G_SOURCE_REMOVE;
}

}  // namespace

int KXPlatLoop::RunOnMainAndWait(void (*fn)(void*), void* arg) {
  if (IsMainThread()) {
    fn(arg);
    return 0;
  }
  Init();
  MainCall call{fn, arg, {}, {}, false};
  g_mutex_init(&call.mutex);
  g_cond_init(&call.done);
  // A source of the default context, so the call runs on the thread that
  // turns the loop, never on the caller even when the loop is idle.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, RunMainCall, &call, nullptr);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
  g_mutex_lock(&call.mutex);
  while (!call.finished) g_cond_wait(&call.done, &call.mutex);
  g_mutex_unlock(&call.mutex);
  g_mutex_clear(&call.mutex);
  g_cond_clear(&call.done);
  return 0;
}

KXPlatTimer::~KXPlatTimer() { Stop(); }

int KXPlatTimer::Start(double seconds, void (*fn)(void*), void* arg) {
  Stop();
  if (!(seconds > 0)) return KXPlatError::Set(EINVAL, "timer period must be positive");
  KXPlatLoop::Init();
  double ms = seconds * 1000.0 + 0.5;
  guint interval = ms >= static_cast<double>(G_MAXUINT) ? G_MAXUINT : static_cast<guint>(ms);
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
