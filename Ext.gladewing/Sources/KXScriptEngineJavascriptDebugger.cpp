#include "KXScriptEngineJavascriptDebugger.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "GWEngine.h"
#include "KXError.h"
#include "KXEventSource.h"
#include "KXScriptEngineJavascript.h"
#include "KXScriptEngineJavascriptDebuggerScript.h"
#include "KXStreamAccess.h"
#include "KXTHashtable.h"
#include "KXThread.h"

#pragma GCC diagnostic push
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
#include <js/Debug.h>
#include <js/Wrapper.h>
#pragma GCC diagnostic pop

namespace {

char const kSource[] = "Ext.gladewing/Sources/KXScriptEngineJavascriptDebugger";

using Debugger = KXScriptEngineJavascriptDebugger;

KXScriptEngineJavascriptDebugger* gDebugger = nullptr;
KXScriptEngineJavascriptDebuggerPrivate* gPrivate = nullptr;

JSClass const kGlobalClass = {"KXDebuggerGlobal", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps};

// The report that came last from the engine: a step and a breakpoint at the
// same place, one right after the other, are one visit of that place.
struct LastReport {
  KXInteger frame = 0;
  KXInteger offset = -1;
  bool fromBreakpoint = false;
  bool stopped = false;
};

// An evaluation or a listing handed from another thread to the stopped one.
struct Request {
  enum Kind { None, Eval, List };
  Kind kind = None;
  KXString text;
  unsigned depth = 0;
  bool served = false;
  int status = 0;
  KXString result;
  KXError errors;
};

}  // namespace

class KXScriptEngineJavascriptDebuggerPrivate {
 public:
  explicit KXScriptEngineJavascriptDebuggerPrivate(JSContext* context) : cx(context) {}
  ~KXScriptEngineJavascriptDebuggerPrivate() { delete global; }

  /// Makes the debugger's global and runs the built-in script: 0, or 1 with
  /// "AllocateIFN.Script" and the engine's message.
  [[nodiscard]] int Start();
  /// Removes every debuggee and hook from the engine.
  void ShutDown();

  /// Calls a function of the built-in script: false (the reason recorded as
  /// "Engine.Failed") when it throws.
  bool Call(char const* name, JS::HandleValueArray args, JS::MutableHandleValue result);

  /// The canonical name of a script's file, made once per file; empty when
  /// the name cannot be made canonical.
  KXString const& ScriptCanonicalName(KXString const& url);
  /// The breakpoint lines of a canonical name, or null.
  KXTHashtable<KXUInteger> const* LinesOf(KXString const& canonical) const;
  /// Brings the engine's breakpoints and step hooks up to the table and the mode.
  void Sync();

  bool ShouldStop(KXInteger frame, KXInteger offset, bool fromBreakpoint, KXString const& url, KXInteger line);
  void Stop(KXTList<Debugger::StackFrame> const& frames, KXInteger frame, KXInteger caller);

  /// Evaluation and listing on the engine's thread.
  [[nodiscard]] int EvalNow(KXString const& text, KXString& result);
  [[nodiscard]] int ListNow(unsigned depth, KXString& listing);
  /// The same from another thread, through the stopped thread.
  [[nodiscard]] int HandOff(Request::Kind kind, KXString const& text, unsigned depth, KXString& result);

  /// The handle of a program object in listings.
  KXUInteger HandleOf(KXObject* object);

  JSContext* cx;
  JS::PersistentRootedObject* global = nullptr;

  KXTDictionary<KXString, KXTHashtable<KXUInteger>> breakpoints;
  KXTDictionary<KXString, KXString> scriptNames;
  KXTDictionary<KXString, KXString> clientNames;
  /// Canonical names whose breakpoints changed since the engine last saw them.
  KXTHashtable<KXString> changed;

  R<KXObject> trapTarget;
  Debugger::TrapCallback trapCallback = nullptr;
  Debugger::RunningMode mode = Debugger::Run;
  KXInteger stepFrame = 0;
  /// The stopped frame; 0 while running.
  KXInteger breakFrame = 0;
  /// Whether the engine reports every line (step hooks installed).
  bool stepping = false;
  LastReport last;
  Request request;

  KXTDictionary<KXPointer, KXUInteger> handles;
  KXUInteger nextHandle = 1;
};

using Private = KXScriptEngineJavascriptDebuggerPrivate;

namespace {

Private* Active() { return gPrivate; }

bool ToText(JSContext* cx, JS::HandleValue value, KXString& out) {
  JS::RootedString string(cx, JS::ToString(cx, value));
  return string && GW::ToKXString(cx, string, out);
}

bool GetText(JSContext* cx, JS::HandleObject object, char const* name, KXString& out, bool& present) {
  JS::RootedValue value(cx);
  if (!JS_GetProperty(cx, object, name, &value)) return false;
  present = !value.isUndefined();
  return !present || ToText(cx, value, out);
}

bool HasTrue(JSContext* cx, JS::HandleObject object, char const* name) {
  JS::RootedValue value(cx);
  return JS_GetProperty(cx, object, name, &value) && value.isTrue();
}

// ---------------------------------------------------------------------------
// The natives of the debugger's global.

// kxKnownScript(url) -> lines
bool NativeKnownScript(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  KXString url;
  if (!ToText(cx, args.get(0), url)) return false;
  KXTList<KXUInteger> lines;
  if (Private* p = Active()) {
    if (KXTHashtable<KXUInteger> const* set = p->LinesOf(p->ScriptCanonicalName(url)))
      for (KXInteger i = 0; i < set->GetCount(); ++i) lines.Add(set->At(i));
  }
  JS::RootedObject array(cx, JS::NewArrayObject(cx, static_cast<size_t>(lines.GetCount())));
  if (!array) return false;
  for (KXInteger i = 0; i < lines.GetCount(); ++i)
    if (!JS_DefineElement(cx, array, static_cast<uint32_t>(i), static_cast<double>(lines[i]), JSPROP_ENUMERATE))
      return false;
  args.rval().setObject(*array);
  return true;
}

bool ToInteger(JSContext* cx, JS::HandleValue value, KXInteger& out) {
  int32_t number = 0;
  if (!JS::ToInt32(cx, value, &number)) return false;
  out = number;
  return true;
}

// kxShouldStop(frameId, offset, fromBreakpoint, url, line) -> bool
bool NativeShouldStop(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  KXInteger frame, offset, line;
  KXString url;
  if (!ToInteger(cx, args.get(0), frame) || !ToInteger(cx, args.get(1), offset) || !ToText(cx, args.get(3), url) ||
      !ToInteger(cx, args.get(4), line))
    return false;
  Private* p = Active();
  args.rval().setBoolean(p && p->ShouldStop(frame, offset, JS::ToBoolean(args.get(2)), url, line));
  return true;
}

// kxStop(stack, frameId, callerId)
bool NativeStop(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  KXInteger frame, caller;
  if (!args.get(0).isObject() || !ToInteger(cx, args.get(1), frame) || !ToInteger(cx, args.get(2), caller))
    return false;
  JS::RootedObject stack(cx, &args[0].toObject());
  uint32_t length = 0;
  if (!JS::GetArrayLength(cx, stack, &length)) return false;
  KXTList<Debugger::StackFrame> frames;
  JS::RootedValue item(cx);
  for (uint32_t i = 0; i + 2 < length; i += 3) {
    Debugger::StackFrame* f = frames.Add();
    KXString url;
    if (!JS_GetElement(cx, stack, i, &item) || !ToText(cx, item, url) || !JS_GetElement(cx, stack, i + 1, &item) ||
        !ToText(cx, item, f->function) || !JS_GetElement(cx, stack, i + 2, &item) || !ToInteger(cx, item, f->line))
      return false;
    f->file = KXStreamAccess::Filter(url);
  }
  if (Private* p = Active()) p->Stop(frames, frame, caller);
  args.rval().setUndefined();
  return true;
}

// kxFormatNumber(n) -> the number as printf's "%g" writes it, in any locale.
bool NativeFormatNumber(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!args.get(0).isNumber()) {
    args.rval().setNull();
    return true;
  }
  char text[64];
  auto written = std::to_chars(text, text + sizeof text, args[0].toNumber(), std::chars_format::general, 6);
  JSString* string =
      written.ec == std::errc() ? JS_NewStringCopyN(cx, text, static_cast<size_t>(written.ptr - text)) : nullptr;
  if (!string) return false;
  args.rval().setString(string);
  return true;
}

// kxDescribeObject(object) -> "Class,0xHHHHHHHH" for a wrapper of a live
// program object, else null.
bool NativeDescribeObject(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setNull();
  Private* p = Active();
  if (!p || !args.get(0).isObject()) return true;
  GWBinding* binding = GWScriptContext::_GetBinding(js::UncheckedUnwrap(&args[0].toObject()));
  KXObject* object = binding ? binding->object.GetObject() : nullptr;
  if (!object) return true;
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08x", p->HandleOf(object));
  JSString* string = GW::NewString(cx, object->GetType().GetName() + u",0x" + KXString::ConvertCP(hex, KXCP_UTF8));
  if (!string) return false;
  args.rval().setString(string);
  return true;
}

JSFunctionSpec const kNatives[] = {JS_FN("kxKnownScript", NativeKnownScript, 1, 0),
                                   JS_FN("kxShouldStop", NativeShouldStop, 5, 0),
                                   JS_FN("kxStop", NativeStop, 3, 0),
                                   JS_FN("kxFormatNumber", NativeFormatNumber, 1, 0),
                                   JS_FN("kxDescribeObject", NativeDescribeObject, 1, 0),
                                   JS_FS_END};

// The message of the exception pending in cx, which is cleared.
KXString TakeException(JSContext* cx) {
  JS::RootedValue exception(cx);
  KXString text(u"unknown");
  if (JS_GetPendingException(cx, &exception)) {
    JS_ClearPendingException(cx);
    if (!ToText(cx, exception, text)) JS_ClearPendingException(cx);
  }
  return text;
}

void AtExit() { Debugger::DeallocateIFN(); }

}  // namespace

// ---------------------------------------------------------------------------
// The private data.

int Private::Start() {
  JS::RealmOptions options;
  options.creationOptions().setNewCompartmentAndZone().setInvisibleToDebugger(true);
  JS::RootedObject made(cx, JS_NewGlobalObject(cx, &kGlobalClass, nullptr, JS::DontFireOnNewGlobalHook, options));
  if (!made) {
    KXError::SetNonSystemError(kSource, __LINE__, "AllocateIFN.Script") << TakeException(cx);
    return 1;
  }
  global = new JS::PersistentRootedObject(cx, made);
  JSAutoRealm realm(cx, made);
  JS::CompileOptions compile(cx);
  compile.setFileAndLine(GWDebugger::kScriptName, 1);
  JS::SourceText<mozilla::Utf8Unit> text;
  JS::RootedValue ignored(cx);
  if (!JS::InitRealmStandardClasses(cx) || !JS_DefineDebuggerObject(cx, made) ||
      !JS_DefineFunctions(cx, made, kNatives) ||
      !text.init(cx, GWDebugger::kScript, std::strlen(GWDebugger::kScript), JS::SourceOwnership::Borrowed) ||
      !JS::Evaluate(cx, compile, text, &ignored)) {
    KXError::SetNonSystemError(kSource, __LINE__, "AllocateIFN.Script") << TakeException(cx);
    return 1;
  }
  // The files of the scripts compiled before the debugger.
  JS::RootedValue urls(cx);
  if (!Call("kxKnownUrls", JS::HandleValueArray::empty(), &urls) || !urls.isObject()) return 1;
  JS::RootedObject list(cx, &urls.toObject());
  uint32_t length = 0;
  if (!JS::GetArrayLength(cx, list, &length)) return 1;
  JS::RootedValue item(cx);
  for (uint32_t i = 0; i < length; ++i) {
    KXString url;
    if (JS_GetElement(cx, list, i, &item) && ToText(cx, item, url)) (void)ScriptCanonicalName(url);
  }
  return 0;
}

void Private::ShutDown() {
  if (!global || KXScriptEngineJavascript::_IsShutDown()) return;
  KXErrorKeepScope keep;
  JS::RootedValue ignored(cx);
  (void)Call("kxShutDown", JS::HandleValueArray::empty(), &ignored);
}

bool Private::Call(char const* name, JS::HandleValueArray args, JS::MutableHandleValue result) {
  JSAutoRealm realm(cx, *global);
  JS::RootedObject target(cx, *global);
  if (JS_CallFunctionName(cx, target, name, args, result)) return true;
  KXError::SetNonSystemError(kSource, __LINE__, "Engine.Failed")
      << KXString::ConvertCP(name, KXCP_UTF8) << TakeException(cx);
  return false;
}

KXString const& Private::ScriptCanonicalName(KXString const& url) {
  int found;
  KXString* canonical = scriptNames.GetCreate(url, found);
  if (!found) {
    KXErrorKeepScope keep;
    KXString name = url;
    *canonical = KXStreamAccess::GetCanonicalName(name) ? KXString() : name;
  }
  return *canonical;
}

KXTHashtable<KXUInteger> const* Private::LinesOf(KXString const& canonical) const {
  if (canonical.IsEmpty() || breakpoints.GetCount() == 0) return nullptr;
  int found;
  KXTHashtable<KXUInteger> const* set = breakpoints.Get(canonical, found);
  return found ? set : nullptr;
}

void Private::Sync() {
  if (changed.GetCount()) {
    KXTHashtable<KXString> now = changed;
    changed.RemoveAll();
    for (KXInteger i = 0; i < scriptNames.GetCount(); ++i) {
      KXString const url = scriptNames.KeyAt(i);
      KXString const canonical = scriptNames.ValueAt(i);
      if (canonical.IsEmpty() || !now.Contains(canonical)) continue;
      JSAutoRealm realm(cx, *global);
      KXTHashtable<KXUInteger> const* set = LinesOf(canonical);
      JS::RootedObject lines(cx, JS::NewArrayObject(cx, 0));
      JS::RootedString name(cx, GW::NewString(cx, url));
      for (KXInteger j = 0; lines && set && j < set->GetCount(); ++j)
        if (!JS_DefineElement(cx, lines, static_cast<uint32_t>(j), static_cast<double>(set->At(j)), JSPROP_ENUMERATE))
          lines = nullptr;
      if (!lines || !name) {
        JS_ClearPendingException(cx);
        continue;
      }
      JS::RootedValueArray<2> args(cx);
      args[0].setString(name);
      args[1].setObject(*lines);
      JS::RootedValue ignored(cx);
      KXErrorKeepScope keep;
      (void)Call("kxSetBreakpoints", args, &ignored);
    }
  }
  bool const wanted = mode != Debugger::Run;
  if (wanted != stepping) {
    stepping = wanted;
    JS::RootedValueArray<1> args(cx);
    args[0].setBoolean(wanted);
    JS::RootedValue ignored(cx);
    KXErrorKeepScope keep;
    (void)Call("kxSetStepping", args, &ignored);
  }
}

bool Private::ShouldStop(KXInteger frame, KXInteger offset, bool fromBreakpoint, KXString const& url, KXInteger line) {
  if (breakFrame) return false;
  bool const sameVisit = last.frame == frame && last.offset == offset && last.fromBreakpoint != fromBreakpoint;
  bool stop;
  if (sameVisit && last.stopped) {
    stop = false;
  } else {
    stop =
        mode == Debugger::StepInto || ((mode == Debugger::StepOut || mode == Debugger::StepOver) && frame == stepFrame);
    if (!stop && fromBreakpoint) {
      KXTHashtable<KXUInteger> const* set = LinesOf(ScriptCanonicalName(url));
      stop = set && line >= 0 && set->Contains(static_cast<KXUInteger>(line));
    }
  }
  last = LastReport{frame, offset, fromBreakpoint, stop || (sameVisit && last.stopped)};
  return stop;
}

void Private::Stop(KXTList<Debugger::StackFrame> const& frames, KXInteger frame, KXInteger caller) {
  breakFrame = frame;
  KXScriptEngineJavascript::_PauseTimeout(true);
  if (trapTarget && trapCallback) {
    // The exchange with the client is not the script's business.
    KXErrorKeepScope keep;
    (void)(trapTarget->*trapCallback)(frames);
  }
  breakFrame = 0;
  if (mode == Debugger::StepOut) {
    stepFrame = caller;
    if (!caller) mode = Debugger::Run;
  } else if (mode == Debugger::StepOver) {
    stepFrame = frame;
  }
  Sync();
  KXScriptEngineJavascript::_PauseTimeout(false);
}

int Private::EvalNow(KXString const& text, KXString& result) {
  JSAutoRealm realm(cx, *global);
  JS::RootedValueArray<1> args(cx);
  JSString* string = GW::NewString(cx, text);
  if (!string) {
    KXError::SetNonSystemError(kSource, __LINE__, "Engine.Failed") << TakeException(cx);
    return 1;
  }
  args[0].setString(string);
  JS::RootedValue answer(cx);
  if (!Call("kxEval", args, &answer)) return 1;
  JS::RootedObject object(cx, answer.isObject() ? &answer.toObject() : nullptr);
  if (!object || HasTrue(cx, object, "notStopped")) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetValueInfo.NotBreaked");
    return 1;
  }
  if (HasTrue(cx, object, "failed")) {
    result = KXString(u"Script Failed");
    return 0;
  }
  KXString value;
  bool present = false;
  if (!GetText(cx, object, "text", value, present)) {
    JS_ClearPendingException(cx);
    value = KXString();
    present = true;
  }
  if (present) result = value;
  return 0;
}

int Private::ListNow(unsigned depth, KXString& listing) {
  JSAutoRealm realm(cx, *global);
  JS::RootedValueArray<1> args(cx);
  args[0].setNumber(static_cast<double>(depth));
  JS::RootedValue answer(cx);
  if (!Call("kxList", args, &answer)) return 1;
  JS::RootedObject object(cx, answer.isObject() ? &answer.toObject() : nullptr);
  if (!object || HasTrue(cx, object, "notStopped")) {
    KXError::SetNonSystemError(kSource, __LINE__, "ListAllVariable.NotBreaked");
    return 1;
  }
  KXString error;
  bool failed = false;
  if (!GetText(cx, object, "error", error, failed)) failed = false;
  if (failed) {
    // The script names the reason by its key.
    static char const* const kKeys[] = {"ListAllVariable.StackDepth.Invalid", "WriteInfo.Number.Failed",
                                        "WriteInfo.Array.Index.Failed"};
    char const* key = "WriteInfo.String.Null";
    for (char const* k : kKeys)
      if (error == KXString::ConvertCP(k, KXCP_UTF8)) key = k;
    KXError::SetNonSystemError(kSource, __LINE__, key) << depth;
    return 1;
  }
  bool present = false;
  if (!GetText(cx, object, "listing", listing, present) || !present) {
    JS_ClearPendingException(cx);
    KXError::SetNonSystemError(kSource, __LINE__, "WriteInfo.String.Null");
    return 1;
  }
  return 0;
}

int Private::HandOff(Request::Kind kind, KXString const& text, unsigned depth, KXString& result) {
  char const* notStopped = kind == Request::Eval ? "GetValueInfo.NotBreaked" : "ListAllVariable.NotBreaked";
  request = Request();
  request.kind = kind;
  request.text = text;
  request.depth = depth;
  request.result = result;
  // The stopped thread answers from its wait; this thread waits outside the
  // main-thread section.
  while (!request.served) {
    if (!breakFrame) {
      request.kind = Request::None;
      KXError::SetNonSystemError(kSource, __LINE__, notStopped);
      return 1;
    }
    KXThread::Sleep(1);
  }
  request.kind = Request::None;
  if (request.status) {
    KXError::GetLastError() = request.errors;
    return 1;
  }
  result = request.result;
  return 0;
}

KXUInteger Private::HandleOf(KXObject* object) {
  int found;
  KXUInteger* handle = handles.GetCreate(KXPointer(object), found);
  if (!found) *handle = nextHandle++;
  return *handle;
}

// ---------------------------------------------------------------------------
// The debugger.

KXScriptEngineJavascriptDebugger::KXScriptEngineJavascriptDebugger() : _private(nullptr) {}

KXScriptEngineJavascriptDebugger::~KXScriptEngineJavascriptDebugger() { delete _private; }

KXScriptEngineJavascriptDebugger* KXScriptEngineJavascriptDebugger::Get() { return gDebugger; }

int KXScriptEngineJavascriptDebugger::AllocateIFN() {
  if (gDebugger) return 0;
  KX_CHECK(KXIsProcessMainThread(), ==, true);
  JSContext* cx = KXScriptEngineJavascript::_GetRuntime();
  if (!cx) {
    KXError::SetNonSystemError(kSource, __LINE__, "AllocateIFN.NoEngine");
    return 1;
  }
  auto* made = new KXScriptEngineJavascriptDebugger;
  made->_private = new Private(cx);
  // The natives find the debugger while its script starts.
  gDebugger = made;
  gPrivate = made->_private;
  if (made->_private->Start()) {
    made->_private->ShutDown();
    gDebugger = nullptr;
    gPrivate = nullptr;
    delete made;
    return 1;
  }
  // Registered after the engine's own end, so that it runs first.
  static bool const registered = std::atexit(&AtExit) == 0;
  (void)registered;
  return 0;
}

void KXScriptEngineJavascriptDebugger::DeallocateIFN() {
  if (!gDebugger || !KXIsProcessMainThread()) return;
  KX_CHECK(gDebugger->_private->breakFrame, ==, 0);
  gDebugger->_private->ShutDown();
  delete gDebugger;
  gDebugger = nullptr;
  gPrivate = nullptr;
}

void KXScriptEngineJavascriptDebugger::RegisterBreakpointTrapCallback(R<KXObject> const& target,
                                                                      TrapCallback callback) {
  _private->trapTarget = target;
  _private->trapCallback = callback;
}

int KXScriptEngineJavascriptDebugger::OnRunningMode(RunningMode mode) {
  _private->mode = mode;
  _private->breakFrame = 0;
  return 0;
}

KXScriptEngineJavascriptDebugger::RunningMode KXScriptEngineJavascriptDebugger::GetRunningMode() const {
  return _private->mode;
}

bool KXScriptEngineJavascriptDebugger::IsExecutionBreaked() const { return _private->breakFrame != 0; }

int KXScriptEngineJavascriptDebugger::AddBreakpoint(KXString const& file, unsigned line) {
  int found;
  KXString* canonical = _private->clientNames.GetCreate(file, found);
  if (!found) {
    KXString name = file;
    if (KXStreamAccess::GetCanonicalName(name)) {
      _private->clientNames.Remove(file);
      return 1;
    }
    *canonical = name;
  }
  KXString const key = *canonical;
  _private->breakpoints.GetCreate(key, found)->Insert(static_cast<KXUInteger>(line));
  _private->changed.Insert(key);
  return 0;
}

int KXScriptEngineJavascriptDebugger::HasBreakpoint(KXString const& file, unsigned line, bool& present) const {
  present = false;
  int found;
  KXString const* canonical = _private->clientNames.Get(file, found);
  if (!found) return 0;
  KXTHashtable<KXUInteger> const* set = _private->breakpoints.Get(*canonical, found);
  present = found && set->Contains(static_cast<KXUInteger>(line));
  return 0;
}

int KXScriptEngineJavascriptDebugger::RemoveBreakpoint(KXString const& file, unsigned line) {
  int found;
  KXString const* canonical = _private->clientNames.Get(file, found);
  if (!found) {
    KXError::SetNonSystemError(kSource, __LINE__, "RemoveBreakpoint.Filename.Unknown") << file;
    return 1;
  }
  KXTHashtable<KXUInteger>* set = _private->breakpoints.Get(*canonical, found);
  if (!found || !set->Contains(static_cast<KXUInteger>(line))) {
    KXError::SetNonSystemError(kSource, __LINE__, "RemoveBreakpoint.Breakpoint.Unfound") << file << line;
    return 1;
  }
  set->Remove(static_cast<KXUInteger>(line));
  _private->changed.Insert(*canonical);
  return 0;
}

int KXScriptEngineJavascriptDebugger::GetBreakpoints(KXTList<Breakpoint>& list) const {
  list.RemoveAll();
  for (KXInteger i = 0; i < _private->breakpoints.GetCount(); ++i) {
    KXString const file = KXStreamAccess::Filter(_private->breakpoints.KeyAt(i));
    KXTHashtable<KXUInteger> const& lines = _private->breakpoints.ValueAt(i);
    for (KXInteger j = 0; j < lines.GetCount(); ++j) list.Add(Breakpoint{file, static_cast<KXInteger>(lines.At(j))});
  }
  return 0;
}

void KXScriptEngineJavascriptDebugger::ClearAllBreakpoint() {
  for (KXInteger i = 0; i < _private->breakpoints.GetCount(); ++i)
    _private->changed.Insert(_private->breakpoints.KeyAt(i));
  _private->clientNames.RemoveAll();
  _private->breakpoints.RemoveAll();
}

int KXScriptEngineJavascriptDebugger::EvalScript(KXString const& text, KXString& result) {
  if (!IsExecutionBreaked()) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetValueInfo.NotBreaked");
    return 1;
  }
  if (KXIsProcessMainThread()) return _private->EvalNow(text, result);
  return _private->HandOff(Request::Eval, text, 0, result);
}

int KXScriptEngineJavascriptDebugger::ListAllVariable(unsigned depth, KXString& listing) const {
  if (!IsExecutionBreaked()) {
    KXError::SetNonSystemError(kSource, __LINE__, "ListAllVariable.NotBreaked");
    return 1;
  }
  if (KXIsProcessMainThread()) return _private->ListNow(depth, listing);
  return _private->HandOff(Request::List, KXString(), depth, listing);
}

void KXScriptEngineJavascriptDebugger::OnExecutionBegin(JSContext*) {
  _private->Sync();
  JS::RootedValue ignored(_private->cx);
  KXErrorKeepScope keep;
  (void)_private->Call("kxMark", JS::HandleValueArray::empty(), &ignored);
}

void KXScriptEngineJavascriptDebugger::OnExecutionEnd(JSContext*) {
  JS::RootedValue ignored(_private->cx);
  KXErrorKeepScope keep;
  (void)_private->Call("kxUnmark", JS::HandleValueArray::empty(), &ignored);
}

void KXScriptEngineJavascriptDebugger::ServePending() {
  KX_CHECK(KXIsProcessMainThread(), ==, true);
  _private->Sync();
  Request& request = _private->request;
  if (request.kind == Request::None || request.served) return;
  KXErrorKeepScope keep;
  KXError::GetLastError().Clear();
  request.status = request.kind == Request::Eval ? _private->EvalNow(request.text, request.result)
                                                 : _private->ListNow(request.depth, request.result);
  if (request.status) request.errors = KXError::GetLastError();
  request.served = true;
}
