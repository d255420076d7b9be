#include "KXScriptEngineJavascriptContext.h"

#include <cstring>

#include "GWEngine.h"
#include "KXError.h"
#include "KXEventSource.h"
#include "KXScript.h"
#include "KXScriptEngineJavascript.h"

KX_DEFINE_TYPE(GWScriptContext, KXScriptContext)
KX_EVENT_DEFINE(GWScriptContext, GC);

namespace {

char const kSource[] = "Ext.gladewing/Sources/KXScriptEngineJavascriptContext";

JSClass const kGlobalClass = {"global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps};

void KX_FinalizeStub(JS::GCContext* gcx, JSObject* wrapper);

// The operations of every wrapper class: only the finalizer.
JSClassOps const kWrapperOps = {nullptr, nullptr, nullptr,          nullptr, nullptr,
                                nullptr, &KX_FinalizeStub, nullptr, nullptr, nullptr};

// Program class name to its wrapper class (JSClass*), one per name for the
// whole process; never freed, as the engine keeps pointers to them.
KXTDictionary<KXString, KXPointer>& KXClassToJS() {
  static auto* classes = new KXTDictionary<KXString, KXPointer>;
  return *classes;
}

// Every live binding (as keys), for the update of the weak tables after
// collections.
KXTDictionary<KXPointer, KXPointer>& LiveBindings() {
  static auto* live = new KXTDictionary<KXPointer, KXPointer>;
  return *live;
}

// The "Finalize" calls waiting to run: the object and its method record.
struct FinalizeCall {
  R<KXObject> object;
  KXScript::Method* method;
};

struct FinalizeState {
  KXTList<FinalizeCall> queue;
  int holds = 0;
  bool running = false;
};

FinalizeState& GetFinalizeState() {
  static auto* state = new FinalizeState;
  return *state;
}

// Runs inside the collector: it unlinks the wrapper, queues the "Finalize"
// call of a living object, and frees the binding. Nothing here may run a
// script or make an engine object.
void KX_FinalizeStub(JS::GCContext*, JSObject* wrapper) {
  GWBinding* binding = GWScriptContext::_GetBinding(wrapper);
  if (!binding) return;
  if (GWScriptContext* context = binding->context) context->_Forget(binding);
  if (!KXScriptEngineJavascript::_IsShutDown()) {
    if (KXObject* object = binding->object.GetObject()) {
      static KXString const finalize(u"Finalize");
      if (KXScript::Method* method = KXScript::GetMethod(object->GetType(), finalize))
        GetFinalizeState().queue.Add(FinalizeCall{R<KXObject>(object), method});
    }
  }
  LiveBindings().Remove(KXPointer(binding));
  delete binding;
}

// After a collection: every table entry follows its wrapper, or reads null
// when the wrapper is about to be finalized.
void UpdateWeakWrappers(JSTracer* tracer, void*) {
  KXTDictionary<KXPointer, KXPointer>& live = LiveBindings();
  for (KXInteger i = 0; i < live.GetCount(); ++i)
    (void)JS_UpdateWeakPointerAfterGC(tracer, &static_cast<GWBinding*>(live.KeyAt(i).p)->wrapper);
}

// At the end of a collection the "Finalize" calls run at once when no script
// is running; while one runs, at its next interrupt check (a point where
// program code may run), since the collection may have started in the middle
// of the engine's own work.
void OnCollection(JSContext* cx, JSGCStatus status, JS::GCReason, void*) {
  if (status != JSGC_END || KXScriptEngineJavascript::_IsShutDown()) return;
  FinalizeState& state = GetFinalizeState();
  if (state.queue.GetCount() == 0 || state.holds > 0) return;
  if (KXScriptEngineJavascript::_GetExecutionDepth() == 0)
    GWScriptContext::_RunPendingFinalizers();
  else
    JS_RequestInterruptCallback(cx);
}

// The one listener of the GC event: the engine decides whether to collect.
class GCListener : public KXObject {
 public:
  void OnGC(R<KXObject> const&, KXEvent const&, R<KXObject> const&) {
    if (JSContext* cx = KXScriptEngineJavascript::_IsShutDown() ? nullptr : KXScriptEngineJavascript::_GetRuntime())
      JS_MaybeGC(cx);
  }
};

}  // namespace

// Private data.

GWScriptContext::PrivateData::PrivateData(JSContext* cx, JS::HandleObject globalObject, GWScriptContext* owner)
    : global(cx, globalObject), engineContext(cx), context(owner) {}

KXInteger GWScriptContext::PrivateData::Release() {
  KXInteger const count = --refCount;
  if (count == 0) {
    GWScript::_GetContextToScript().Remove(KXPointer(this));
    delete this;
  }
  return count;
}

JSClass const* GWScriptContext::PrivateData::_RegisterClass(KXString const& className) {
  int found;
  KXPointer const* entry = KXClassToJS().Get(className, found);
  if (found) return static_cast<JSClass const*>(entry->p);
  std::string const name = GW::ShortUTF8(className);
  auto* made = new JSClass{};
  made->name = strdup(name.c_str());
  made->flags = JSCLASS_HAS_RESERVED_SLOTS(1) | JSCLASS_FOREGROUND_FINALIZE;
  made->cOps = &kWrapperOps;
  KXClassToJS().Set(className, KXPointer(made));
  return made;
}

// Finalize calls.

GWFinalizeHold::GWFinalizeHold() { ++GetFinalizeState().holds; }

GWFinalizeHold::~GWFinalizeHold() {
  if (--GetFinalizeState().holds == 0) GWScriptContext::_RunPendingFinalizers();
}

void GWScriptContext::_RunPendingFinalizers() {
  FinalizeState& state = GetFinalizeState();
  if (state.running || state.holds > 0 || KXScriptEngineJavascript::_IsShutDown()) return;
  state.running = true;
  // A call may collect again and queue more calls: they run in this loop.
  while (state.queue.GetCount() > 0) {
    FinalizeCall call = state.queue[0];
    state.queue.Remove(0);
    if (!call.object) continue;
    // Its result is ignored, and so is the reason of a failure.
    KXErrorKeepScope keep;
    KXTList<R<KXObject>> none, results;
    (void)call.method->invoker(call.object, call.method->name, none, results);
    GW::DeleteValueBoxes(*call.method, results, true);
  }
  state.running = false;
}

void GWScriptContext::_InstallGCCallbacks(JSContext* cx) {
  (void)JS_AddWeakPointerZonesCallback(cx, &UpdateWeakWrappers, nullptr);
  JS_SetGCCallback(cx, &OnCollection, nullptr);
}

KXEventSource& GWScriptContext::GetGCEventSource() {
  static KXEventSource* source = [] {
    auto* made = new KXEventSource;
    auto* listener = new GCListener;
    made->AddCallback(R<KXObject>(listener), GC, KXEventSource::Fn(&GCListener::OnGC));
    return made;
  }();
  return *source;
}

// The context.

GWScriptContext::GWScriptContext() = default;

GWScriptContext::~GWScriptContext() {
  if (!_privateData) return;
  // Functions still called by a running script now find no context.
  if (!KXScriptEngineJavascript::_IsShutDown() && _privateData->global)
    JS::SetRealmPrivate(JS::GetObjectRealmOrNull(_privateData->global), nullptr);
  _privateData->Release();
}

int GWScriptContext::Create(JSContext* cx) {
  GWFinalizeHold hold;
  JS::RootedObject global(cx);
  if (cx) {
    JS::RealmOptions options;
    global = JS_NewGlobalObject(cx, &kGlobalClass, nullptr, JS::FireOnNewGlobalHook, options);
  }
  if (global) {
    JSAutoRealm realm(cx, global);
    if (!JS::InitRealmStandardClasses(cx)) global = nullptr;
  }
  if (!global) {
    if (cx) JS_ClearPendingException(cx);
    KXError::SetNonSystemError(kSource, __LINE__, "CreateContext.JS_NewObject");
    return 1;
  }
  _privateData = new PrivateData(cx, global, this);
  JS::SetRealmPrivate(JS::GetObjectRealmOrNull(global), _privateData);
  return 0;
}

JSContext* GWScriptContext::GetJSContext() const { return _privateData ? _privateData->engineContext : nullptr; }

JSObject* GWScriptContext::GetJSGlobal() const { return _privateData ? _privateData->global.get() : nullptr; }

GWBinding* GWScriptContext::_GetBinding(JSObject* object) {
  if (!object || JS::GetClass(object)->cOps != &kWrapperOps) return nullptr;
  JS::Value const& slot = JS::GetReservedSlot(object, 0);
  return slot.isUndefined() ? nullptr : static_cast<GWBinding*>(slot.toPrivate());
}

R<KXObject> GWScriptContext::GetObject(JSObject* wrapper) const {
  GWBinding const* binding = _GetBinding(wrapper);
  if (!binding || binding->context.Get() != this) return R<KXObject>();
  return binding->object;
}

void GWScriptContext::_Forget(GWBinding* binding) {
  int found;
  KXPointer const* entry = _objectToJS.Get(binding->object, found);
  if (found && entry->p == binding) _objectToJS.Remove(binding->object);
}

int GWScriptContext::RegisterObject(R<KXObject> const& object, JS::MutableHandleObject wrapper) {
  wrapper.set(nullptr);
  if (!object) return 0;
  int found;
  KXPointer const* entry = _objectToJS.Get(object, found);
  if (found) {
    // Null while a collection finalizes the old wrapper: a new one replaces it.
    if (JSObject* existing = static_cast<GWBinding*>(entry->p)->wrapper) {
      wrapper.set(existing);
      return 0;
    }
  }
  if (!_privateData) {
    KXError::SetNonSystemError(kSource, __LINE__, "ScriptContext.RegisterObject.Failed");
    return 1;
  }
  GWFinalizeHold hold;
  JSContext* cx = _privateData->engineContext;
  JSAutoRealm realm(cx, _privateData->global);
  KXType const& type = object->GetType();
  JS::RootedObject made(cx, JS_NewObject(cx, PrivateData::_RegisterClass(type.GetName())));
  if (!made) {
    JS_ClearPendingException(cx);
    KXError::SetNonSystemError(kSource, __LINE__, "ScriptContext.RegisterObject.Failed");
    return 1;
  }
  auto* binding = new GWBinding(object, this, made);
  LiveBindings().Set(KXPointer(binding), KXPointer(nullptr));
  JS::SetReservedSlot(made, 0, JS::PrivateValue(binding));
  _objectToJS.Set(object, KXPointer(binding));

  // One function per method record, in the list's order: of two methods of
  // one name, the one defined last is the one scripts reach. The list is
  // read afresh at each step, as a collection may run program code.
  KXScriptClass const* scriptClass = KXScript::GetClass(type);
  for (KXInteger i = 0; i < scriptClass->methods.GetCount(); ++i) {
    KXScript::Method* method = scriptClass->methods[i];
    JS::RootedId id(cx);
    JSFunction* function = nullptr;
    if (GW::ToId(cx, method->name, &id))
      function = js::NewFunctionByIdWithReserved(cx, &_NativeCallback, method->GetInputCount(), 0, id);
    JS::RootedObject functionObject(cx, function ? JS_GetFunctionObject(function) : nullptr);
    if (functionObject) js::SetFunctionNativeReserved(functionObject, 0, JS::PrivateValue(method));
    if (!functionObject || !JS_DefinePropertyById(cx, made, id, functionObject, 0)) {
      JS_ClearPendingException(cx);
      KXError::SetNonSystemError(kSource, __LINE__, "ScriptContext.RegisterObject.Failed");
      return 1;
    }
  }
  wrapper.set(made);
  return 0;
}
