// The call of a program method from a script: every function of every
// wrapper is this one native. It finds the calling context (through the
// function's realm), the method record (in the function's reserved slot) and
// the program object (through the wrapper's binding), checks that scripts may
// use the object, converts the arguments, calls the generated invoker and
// converts its first result back. A failure becomes a script error with a
// fixed message; "KXJSFunctionError" means that the reason stands in the
// thread's error list, where the report of the script error leaves it.

#include <string>

#include "GWEngine.h"
#include "KXError.h"
#include "KXScriptEngine.h"
#include "KXScriptEngineJavascriptContext.h"

namespace {

bool Fail(JSContext* cx, char const* message) {
  JS_ClearPendingException(cx);
  JS_ReportErrorUTF8(cx, "%s", message);
  return false;
}

bool FailType(JSContext* cx, KXString const& type) {
  std::string const message = "Unhandled type [" + GW::ShortUTF8(type) + "]";
  return Fail(cx, message.c_str());
}

// 0 when scripts may use the object. The engine of the language is asked
// through the front; without one, nothing is checked.
int CheckAccess(R<KXObject> const& object) {
  static R<KXScriptEngine> engine;
  if (!engine) {
    KXErrorKeepScope keep;
    (void)KXScriptEngine::Get(KXScriptEngine::Javascript, engine);
  }
  return engine ? engine->CheckObjectAccess(object) : 0;
}

// The boxes of one call, deleted when the call ends, whatever its outcome:
// the converted inputs and the results whose type is a value. Program
// objects passed or returned as references are never deleted.
class CallValues {
 public:
  explicit CallValues(KXScript::Method const& method) : _method(method) {}
  ~CallValues() {
    GW::DeleteValueBoxes(_method, inputs, false);
    GW::DeleteValueBoxes(_method, results, true);
  }
  CallValues(CallValues const&) = delete;
  CallValues& operator=(CallValues const&) = delete;

  KXTList<R<KXObject>> inputs, results;

 private:
  KXScript::Method const& _method;
};

}  // namespace

bool GWScriptContext::_NativeCallback(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  GWFinalizeHold hold;

  JSObject* callee = &args.callee();
  JS::Realm* realm = JS::GetObjectRealmOrNull(callee);
  auto* data = realm ? static_cast<PrivateData*>(JS::GetRealmPrivate(realm)) : nullptr;
  R<GWScriptContext> context = data ? data->context : R<GWScriptContext>();
  if (!context || !context->_privateData) return Fail(cx, "Deleted execution context");

  JS::Value const* slot = js::FunctionHasNativeReserved(callee) ? &js::GetFunctionNativeReserved(callee, 0) : nullptr;
  if (!slot || slot->isUndefined()) return Fail(cx, "Unknown method called");
  KXScript::Method const& method = *static_cast<KXScript::Method const*>(slot->toPrivate());

  R<KXObject> object = args.thisv().isObject() ? context->GetObject(&args.thisv().toObject()) : R<KXObject>();
  if (!object) return Fail(cx, "Unknown object");
  if (CheckAccess(object)) return Fail(cx, "KXJSFunctionError");

  CallValues values(method);
  unsigned next = 0;
  for (KXScript::Argument const& argument : method.arguments) {
    if (argument.output) continue;
    if (next >= args.length()) return Fail(cx, "Too few method arguments");
    R<KXObject> value;
    if (context->ConvertJStoKX(args[next++], argument.type, value)) return FailType(cx, argument.type);
    values.inputs.Add(value);
  }
  if (next < args.length()) return Fail(cx, "Wrong argument count");

  if (method.invoker(object, method.name, values.inputs, values.results)) return Fail(cx, "KXJSFunctionError");

  // The method may have deleted the context: its value is then left unset.
  args.rval().setUndefined();
  if (!context) return true;
  for (KXScript::Argument const& argument : method.arguments) {
    if (!argument.output) continue;
    R<KXObject> const result = values.results.GetCount() ? values.results[0] : R<KXObject>();
    if (context->ConvertKXtoJS(argument.type, result, args.rval())) return FailType(cx, argument.type);
    break;
  }
  return true;
}
