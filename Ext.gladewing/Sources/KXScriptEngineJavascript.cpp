#include "KXScriptEngineJavascript.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include "GWEngine.h"
#include "KXError.h"
#include "KXEventSource.h"
#include "KXFactories.h"
#include "KXScriptEngineJavascriptDebugger.h"
#include "KXScriptInterface.h"
#include "KXSettings.h"

KX_DEFINE_TYPE(KXScriptEngineJavascript, KXScriptEngine)

namespace {

char const kSource[] = "Ext.gladewing/Sources/KXScriptEngineJavascript";

// The engine context: 8 MiB to start with, collections allowed up to 512 MiB.
constexpr uint32_t kContextBytes = 8u * 1024 * 1024;
constexpr uint32_t kMaxHeapBytes = 512u * 1024 * 1024;
// Native stack the engine may use before it reports "too much recursion";
// the main thread's stack is several times larger.
constexpr size_t kNativeStackQuota = 1024 * 1024;
constexpr KXInteger kDefaultTimeoutSeconds = 60;

JSContext* gContext = nullptr;
bool gShutDown = false;
int gExecutionDepth = 0;

// Ends executions that run too long. The main thread arms it when an
// outermost execution begins and disarms it when that execution ends; its
// own thread (a plain thread: it never touches program objects nor holds the
// main-thread section) then asks the engine for an interrupt, and keeps
// asking every 20 ms until the execution ends, so that nested executions and
// scripts that catch the failure of an inner one stop too. The interrupt
// callback, on the main thread, ends the run when the watchdog has fired.
class Watchdog {
 public:
  void Arm(JSContext* cx, KXInteger seconds) {
    std::lock_guard<std::mutex> lock(_mutex);
    _seconds = seconds;
    _fired = false;
    _paused = false;
    if (seconds <= 0) return;
    _context = cx;
    _armed = true;
    _deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    if (!_thread.joinable()) _thread = std::thread([this] { Loop(); });
    _wake.notify_all();
  }
  void Disarm() {
    std::lock_guard<std::mutex> lock(_mutex);
    _armed = false;
    _fired = false;
    _paused = false;
    _wake.notify_all();
  }
  // While a script stands stopped in the debugger its time does not run:
  // the deadline moves by the length of the stop.
  void Pause(bool paused) {
    std::lock_guard<std::mutex> lock(_mutex);
    auto const now = std::chrono::steady_clock::now();
    if (paused && _armed && !_fired) {
      _remaining = _deadline - now;
      _armed = false;
      _paused = true;
    } else if (!paused && _paused) {
      _deadline = now + _remaining;
      _armed = true;
      _paused = false;
    }
    _wake.notify_all();
  }
  bool Fired() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _fired;
  }
  KXInteger Seconds() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _seconds;
  }
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(_mutex);
      _quit = true;
      _wake.notify_all();
    }
    if (_thread.joinable()) _thread.join();
  }

 private:
  void Loop() {
    std::unique_lock<std::mutex> lock(_mutex);
    while (!_quit) {
      if (!_armed) {
        _wake.wait(lock);
      } else if (_fired) {
        _wake.wait_for(lock, std::chrono::milliseconds(20));
        if (_armed && _fired && !_quit) JS_RequestInterruptCallback(_context);
      } else if (_wake.wait_until(lock, _deadline) == std::cv_status::timeout && _armed && !_fired &&
                 std::chrono::steady_clock::now() >= _deadline) {
        _fired = true;
        JS_RequestInterruptCallback(_context);
      }
    }
  }

  std::mutex _mutex;
  std::condition_variable _wake;
  std::thread _thread;
  JSContext* _context = nullptr;
  std::chrono::steady_clock::time_point _deadline;
  std::chrono::steady_clock::duration _remaining{};
  KXInteger _seconds = 0;
  bool _armed = false;
  bool _paused = false;
  bool _fired = false;
  bool _quit = false;
};

Watchdog& GetWatchdog() {
  static auto* watchdog = new Watchdog;
  return *watchdog;
}

KXInteger GetTimeoutSeconds() {
  KXSettings const* settings = KXSettings::GetSettings(u"KXScriptEngineJavascript", u"V1");
  KXString const name(u"ScriptTimeout");
  return settings->integers.Contains(name) ? settings->integers.Get(name) : kDefaultTimeoutSeconds;
}

bool OnInterrupt(JSContext*) {
  if (GetWatchdog().Fired()) return false;
  GWScriptContext::_RunPendingFinalizers();
  return true;
}

// Warnings are reported like errors (they start the thread's error list)
// but never fail what produced them.
void OnWarning(JSContext* cx, JSErrorReport* report) {
  JS::Realm* realm = JS::GetCurrentRealmOrNull(cx);
  auto* data = realm ? static_cast<GWScriptContext::PrivateData*>(JS::GetRealmPrivate(realm)) : nullptr;
  KXJSReportError(data, report->message().c_str(), report);
}

// Promise jobs run after each outermost execution; a job that throws is
// reported in its own realm, as a script error of that context.
class JobEnvironment : public js::ScriptEnvironmentPreparer {
 public:
  void invoke(JS::HandleObject global, Closure& closure) override {
    JSContext* cx = gContext;
    JSAutoRealm realm(cx, global);
    if (closure(cx)) return;
    auto* data = static_cast<GWScriptContext::PrivateData*>(JS::GetRealmPrivate(JS::GetObjectRealmOrNull(global)));
    (void)GWScript::_ReportPendingException(cx, data);
  }
};

// At the process's exit: the watchdog stops, the engine context goes (its
// last collection finalizes every wrapper, without "Finalize" calls) and the
// engine shuts down. Objects that outlive it only free their own memory.
void ShutDown() {
  // The engine belongs to the main thread; a process that ends from another
  // thread leaves it as it is.
  if (!KXIsProcessMainThread()) return;
  gShutDown = true;
  GetWatchdog().Stop();
  if (gContext) JS_DestroyContext(gContext);
  gContext = nullptr;
  JS_ShutDown();
}

// One of the three operations, called on another thread: it runs on the
// main thread, on the caller's own arguments, while the caller waits.
class MainThreadCall : public KXEventSource {
 public:
  explicit MainThreadCall(std::function<int()> operation) : _operation(std::move(operation)) {}
  unsigned int Run(R<KXObject> const&) { return static_cast<unsigned int>(_operation()); }

  static int OnMainThread(std::function<int()> operation) {
    MainThreadCall call(std::move(operation));
    return call.RunInMainThread(KXEventSource::MainFn(&MainThreadCall::Run), R<KXObject>()) ? 1 : 0;
  }

 private:
  std::function<int()> _operation;
};

// Binds the context's globals on its global object, in the dictionary's
// order; entries whose object is gone are skipped. A failure stops there.
int BindGlobals(GWScriptContext& context, JSContext* cx, JS::HandleObject global) {
  KXTDictionary<KXString, R<KXObject>>& globals = context.GetGlobals();
  for (KXInteger i = 0; i < globals.GetCount(); ++i) {
    KXString const name = globals.KeyAt(i);
    R<KXObject> const object = globals.ValueAt(i);
    if (!object) continue;
    JS::RootedValue value(cx);
    if (context.ConvertGlobal(object, &value)) return 1;
    if (!JS_DefineUCProperty(cx, global, name.Get(), static_cast<size_t>(name.Length()), value,
                             JSPROP_ENUMERATE | JSPROP_PERMANENT)) {
      (void)GWScript::_ReportPendingException(cx, context._GetPrivateData());
      return 1;
    }
  }
  return 0;
}

// Defines the enumeration constants that the script's text names.
int BindEnums(GWScriptContext& context, JSContext* cx, JS::HandleObject global, KXString const& source) {
  KXTDictionary<KXString, KXInteger> const& enums = KXScriptInvokerGetEnums();
  for (KXInteger i = 0; i < enums.GetCount(); ++i) {
    KXString const& name = enums.KeyAt(i);
    if (source.Find(name) < 0) continue;
    JS::RootedValue value(cx, JS::Int32Value(enums.ValueAt(i)));
    if (!JS_DefineUCProperty(cx, global, name.Get(), static_cast<size_t>(name.Length()), value,
                             JSPROP_ENUMERATE | JSPROP_PERMANENT)) {
      (void)GWScript::_ReportPendingException(cx, context._GetPrivateData());
      return 1;
    }
  }
  return 0;
}

// Records why a run failed: the watchdog, the pending exception, or neither.
void ReportRunFailure(JSContext* cx, GWScriptContext::PrivateData* data) {
  if (GetWatchdog().Fired()) {
    JS_ClearPendingException(cx);
    KXError::SetNonSystemError(kSource, __LINE__, "Execute.TimeOut") << GetWatchdog().Seconds();
    return;
  }
  if (GWScript::_ReportPendingException(cx, data)) KXError::SetNonSystemError(kSource, __LINE__, "Execute.Failed");
}

}  // namespace

KXScriptEngineJavascript::KXScriptEngineJavascript() = default;

KXScriptEngineJavascript::~KXScriptEngineJavascript() = default;

JSContext* KXScriptEngineJavascript::_GetRuntime() {
  if (gContext || gShutDown) return gContext;
  KX_CHECK(KXIsProcessMainThread(), ==, true);
  static bool initialised = JS_Init();
  if (!initialised) return nullptr;
  JSContext* cx = JS_NewContext(kContextBytes);
  if (!cx) return nullptr;
  JS_SetGCParameter(cx, JSGC_MAX_BYTES, kMaxHeapBytes);
  JS_SetNativeStackQuota(cx, kNativeStackQuota);
  if (!js::UseInternalJobQueues(cx) || !JS::InitSelfHostedCode(cx)) {
    JS_DestroyContext(cx);
    return nullptr;
  }
  static JobEnvironment jobEnvironment;
  js::SetScriptEnvironmentPreparer(cx, &jobEnvironment);
  JS::SetWarningReporter(cx, &OnWarning);
  (void)JS_AddInterruptCallback(cx, &OnInterrupt);
  GWScriptContext::_InstallGCCallbacks(cx);
  gContext = cx;
  std::atexit(&ShutDown);
  return gContext;
}

bool KXScriptEngineJavascript::_IsShutDown() { return gShutDown; }

int KXScriptEngineJavascript::_GetExecutionDepth() { return gExecutionDepth; }

void KXScriptEngineJavascript::_PauseTimeout(bool paused) { GetWatchdog().Pause(paused); }

int KXScriptEngineJavascript::CreateContext(R<KXScriptContext>& context) {
  if (!KXIsProcessMainThread()) return MainThreadCall::OnMainThread([&] { return CreateContext(context); });
  auto* made = new GWScriptContext;
  if (made->Create(_GetRuntime())) {
    delete made;
    return 1;
  }
  context = made;
  return 0;
}

int KXScriptEngineJavascript::CreateScript(KXString const& name, KXString const& source,
                                           R<KXScriptContext> const& context, R<KXScript>& script, int firstLine,
                                           int unused) {
  if (!KXIsProcessMainThread())
    return MainThreadCall::OnMainThread([&] { return CreateScript(name, source, context, script, firstLine, unused); });
  R<GWScriptContext> gwContext;
  gwContext.SafeSet(context);
  if (!gwContext) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateScript.NoContext");
    return 1;
  }
  unsigned lineCount = 1;
  for (char16_t const* c = source.Get(); *c; ++c)
    if (*c == u'\n') ++lineCount;
  auto* made = new GWScript;
  if (made->Create(name, source, *gwContext, static_cast<unsigned>(firstLine), lineCount)) {
    delete made;
    return 1;
  }
  script = made;
  return 0;
}

int KXScriptEngineJavascript::Execute(R<KXScript> const& script, R<KXObject>& result, KXString const& resultType) {
  if (!KXIsProcessMainThread())
    return MainThreadCall::OnMainThread([&] { return Execute(script, result, resultType); });
  if (!script) return 0;
  R<GWScript> gwScript;
  gwScript.SafeSet(script);
  R<GWScriptContext> context = gwScript ? gwScript->GetContext() : R<GWScriptContext>();
  if (!context) {
    KXError::SetNonSystemError(kSource, __LINE__, "Execute.NoContext");
    return 1;
  }
  GWScriptContext::PrivateData* data = context->_GetPrivateData();
  if (!data) {
    KXError::SetNonSystemError(kSource, __LINE__, "Execute.NoData");
    return 1;
  }
  // Held for the whole run: the script may delete its own context.
  data->AddRef();
  int failed = 0;
  if (!data->global || !data->engineContext) {
    KXError::SetNonSystemError(kSource, __LINE__, "Execute.Context.NotInitialised");
    failed = 1;
  } else {
    JSContext* cx = data->engineContext;
    JSAutoRealm realm(cx, data->global);
    JS::RootedObject global(cx, data->global);
    {
      GWFinalizeHold hold;
      failed = BindGlobals(*context, cx, global) || BindEnums(*context, cx, global, gwScript->GetSource());
    }
    if (!failed) {
      JS::RootedScript compiled(cx, gwScript->_GetJSScript());
      JS::RootedValue value(cx);
      bool const outermost = gExecutionDepth == 0;
      if (outermost) GetWatchdog().Arm(cx, GetTimeoutSeconds());
      ++gExecutionDepth;
      GWScript::ExecuteBegin(data, gwScript);
      KXScriptEngineJavascriptDebugger* debugger = KXScriptEngineJavascriptDebugger::Get();
      if (debugger) debugger->OnExecutionBegin(cx);
      // Once the outermost run is out of time, a run it starts does not
      // start at all: the interrupts are left for the scripts that loop.
      if ((!outermost && GetWatchdog().Fired()) || !JS_ExecuteScript(cx, compiled, &value)) {
        ReportRunFailure(cx, data);
        failed = 1;
      }
      if (debugger && debugger == KXScriptEngineJavascriptDebugger::Get()) debugger->OnExecutionEnd(cx);
      if (outermost && failed) {
        // The script's own failure stays the reported one.
        KXErrorKeepScope keep;
        js::RunJobs(cx);
      } else if (outermost) {
        js::RunJobs(cx);
      }
      GWScript::ExecuteEnd(data);
      --gExecutionDepth;
      if (outermost) GetWatchdog().Disarm();
      GWScriptContext::_RunPendingFinalizers();
      if (!failed && !resultType.IsEmpty() && context) {
        GWFinalizeHold hold;
        if (context->ConvertJStoKX(value, resultType, result)) {
          KXError::SetNonSystemError(kSource, __LINE__, "Execute.ReturnValue.Invalid");
          failed = 1;
        }
      }
    }
  }
  data->Release();
  // While a debugger exists, collections are not scheduled after runs.
  if (!KXScriptEngineJavascriptDebugger::Get())
    GWScriptContext::GetGCEventSource().PostEvent(GWScriptContext::GC, R<KXObject>(), 1);
  return failed;
}

KXTList<KXString> KXScriptEngineJavascript::GetAllOpenedScript() {
  KXTList<KXString> names;
  KXTDictionary<KXString, KXInteger> const& opened = GWScript::_GetAllOpenedScript();
  for (KXInteger i = 0; i < opened.GetCount(); ++i) names.Add(opened.KeyAt(i));
  return names;
}
