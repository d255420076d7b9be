// The shared test class and world of the engine's tests.

#include "GWTestWorld.h"

#include "KXEventSource.h"
#include "KXScriptEngine.h"
#include "KXSettings.h"

KX_DEFINE_TYPE(GWTestEcho, KXObject)
KX_DEFINE_TYPE(GWTestFinalizable, KXObject)
KX_DEFINE_TYPE(GWTestPlain, KXObject)

int GWTestFinalizable::finalized = 0;

namespace {

char const kSource[] = "Ext.gladewing/Tests/GWTestWorld";

typedef KXTList<R<KXObject>> Values;

GWTestEcho* Echo(R<KXObject> const& target) {
  GWTestEcho* echo = nullptr;
  EXPECT_EQ(KXScript::GetTarget(target, KXString(u"echo"), echo), 0);
  return echo;
}

// Answers its value input of type T.
template <class T>
int EchoValue(R<KXObject> const& target, KXString const&, Values const& inputs, Values& outputs) {
  T const* value;
  if (!Echo(target) || KXScript::GetInput(inputs, 0, u"value", value)) return 1;
  outputs.Add(KXBoxing<T>::Box(*value));
  return 0;
}

int EchoRef(R<KXObject> const&, KXString const&, Values const& inputs, Values& outputs) {
  outputs.Add(inputs[0]);
  return 0;
}

// The input box is the call's: the answer is a box of its own.
int EchoScriptObject(R<KXObject> const&, KXString const&, Values const& inputs, Values& outputs) {
  outputs.Add(inputs[0] ? KXBoxing<JSObject*>::Box(KXBoxing<JSObject*>::Unbox(inputs[0])) : R<KXObject>());
  return 0;
}

template <class T, T value>
int Constant(R<KXObject> const&, KXString const&, Values const&, Values& outputs) {
  outputs.Add(KXBoxing<T>::Box(value));
  return 0;
}

int EchoTwo(R<KXObject> const&, KXString const&, Values const&, Values& outputs) {
  outputs.Add(KXBoxing<KXString>::Box(KXString(u"two")));
  outputs.Add(KXBoxing<int>::Box(2));
  return 0;
}

int Pair(R<KXObject> const&, KXString const&, Values const& inputs, Values& outputs) {
  int const *a, *b;
  if (KXScript::GetInput(inputs, 0, u"int", a) || KXScript::GetInput(inputs, 1, u"int", b)) return 1;
  outputs.Add(KXBoxing<int>::Box(*a + *b));
  return 0;
}

int Nothing(R<KXObject> const&, KXString const&, Values const&, Values&) { return 0; }

int Fail(R<KXObject> const&, KXString const&, Values const&, Values&) {
  KXError::SetNonSystemError(kSource, __LINE__, "Echo.Failed");
  return 1;
}

int Self(R<KXObject> const& target, KXString const&, Values const&, Values& outputs) {
  outputs.Add(target);
  return 0;
}

int Make(R<KXObject> const& target, KXString const&, Values const&, Values& outputs) {
  R<KXObject> made(new GWTestFinalizable);
  Echo(target)->made.Add(made);
  outputs.Add(made);
  return 0;
}

int Plain(R<KXObject> const& target, KXString const&, Values const&, Values& outputs) {
  R<KXObject> made(new GWTestPlain);
  Echo(target)->made.Add(made);
  outputs.Add(made);
  return 0;
}

int Keep(R<KXObject> const& target, KXString const&, Values const& inputs, Values&) {
  GWTestEcho* echo = Echo(target);
  delete echo->kept.GetObject();
  echo->kept = KXBoxing<JSObject*>::Box(KXBoxing<JSObject*>::Unbox(inputs[0]));
  return 0;
}

int Give(R<KXObject> const& target, KXString const&, Values const&, Values& outputs) {
  outputs.Add(KXBoxing<JSObject*>::Box(KXBoxing<JSObject*>::Unbox(Echo(target)->kept)));
  return 0;
}

int DeleteContext(R<KXObject> const& target, KXString const&, Values const&, Values& outputs) {
  R<KXScriptContext>* context = Echo(target)->contextToDelete;
  delete context->Get();
  *context = nullptr;
  outputs.Add(KXBoxing<int>::Box(1));  // no context is left to convert it in
  return 0;
}

int DeleteScript(R<KXObject> const& target, KXString const&, Values const&, Values&) {
  R<KXScript>* script = Echo(target)->scriptToDelete;
  delete script->Get();
  *script = nullptr;
  return 0;
}

int RunScript(R<KXObject> const& target, KXString const&, Values const&, Values&) {
  R<KXScriptEngine> engine;
  if (KXScriptEngine::Get(KXScriptEngine::Javascript, engine)) return 1;
  return engine->Execute(*Echo(target)->scriptToRun);
}

int Note(R<KXObject> const& target, KXString const&, Values const& inputs, Values&) {
  KXString const* text;
  if (KXScript::GetInput(inputs, 0, u"KXString", text)) return 1;
  Echo(target)->notes += KXTest::Utf8(*text) + ";";
  return 0;
}

int OnMainThread(R<KXObject> const&, KXString const&, Values const&, Values& outputs) {
  outputs.Add(KXBoxing<int>::Box(KXIsProcessMainThread() ? 1 : 0));
  return 0;
}

int Finalize(R<KXObject> const&, KXString const&, Values const&, Values&) {
  ++GWTestFinalizable::finalized;
  return 0;
}

void Enter(KXType const& type, char16_t const* name, KXScript::Invoker invoker, char16_t const* input = nullptr,
           char16_t const* output = nullptr) {
  KXScript::Method method;
  method.name = KXString(name);
  method.invoker = invoker;
  if (input) method.In(u"iValue", input);
  if (output) method.Out(u"oValue", output);
  ASSERT_EQ(KXScript::RegisterMethod(type, method), 0) << KXTest::Utf8(method.name);
}

}  // namespace

GWTestEcho::~GWTestEcho() {
  for (R<KXObject> const& object : made) delete object.GetObject();
  delete kept.GetObject();
}

void GWTestEcho::Register() {
  static bool done = false;
  if (done) return;
  done = true;
  KXType const& type = GetClassType();
  Enter(type, u"EchoInt", &EchoValue<int>, u"int", u"int");
  Enter(type, u"EchoDouble", &EchoValue<double>, u"double", u"double");
  Enter(type, u"EchoFloat", &EchoValue<float>, u"float", u"float");
  Enter(type, u"EchoString", &EchoValue<KXString>, u"KXString", u"KXString");
  Enter(type, u"EchoStrings", &EchoValue<KXTList<KXString>>, u"KXTList<KXString>", u"KXTList<KXString>");
  Enter(type, u"EchoInts", &EchoValue<KXTList<int>>, u"KXTList<int>", u"KXTList<int>");
  Enter(type, u"EchoDoubles", &EchoValue<KXTList<double>>, u"KXTList<double>", u"KXTList<double>");
  Enter(type, u"EchoFloats", &EchoValue<KXTList<float>>, u"KXTList<float>", u"KXTList<float>");
  Enter(type, u"EchoObjects", &EchoValue<KXTList<R<KXObject>>>, u"KXTList<KXObjectRef>", u"KXTList<KXObjectRef>");
  Enter(type, u"EchoRef", &EchoRef, u"KXObjectRef", u"KXObjectRef");
  Enter(type, u"EchoScriptObject", &EchoScriptObject, u"scriptobject", u"scriptobject");
  Enter(type, u"Seven", &Constant<int, 7>, nullptr, u"int");
  Enter(type, u"Big", &Constant<int, 2000000000>, nullptr, u"int");
  Enter(type, u"NoText", &Nothing, nullptr, u"KXString");
  Enter(type, u"NoReturn", &Nothing);
  Enter(type, u"Components", &Nothing, nullptr, u"KXTList<KXComponentRef>");
  Enter(type, u"Fail", &Fail);
  Enter(type, u"Self", &Self, nullptr, u"GWTestEchoRef");
  Enter(type, u"Make", &Make, nullptr, u"GWTestFinalizableRef");
  Enter(type, u"Plain", &Plain, nullptr, u"GWTestPlainRef");
  Enter(type, u"Keep", &Keep, u"scriptobject");
  Enter(type, u"Give", &Give, nullptr, u"scriptobject");
  Enter(type, u"DeleteContext", &DeleteContext, nullptr, u"int");
  Enter(type, u"DeleteScript", &DeleteScript);
  Enter(type, u"RunScript", &RunScript);
  Enter(type, u"Note", &Note, u"KXString");
  Enter(type, u"OnMainThread", &OnMainThread, nullptr, u"int");
  KXScript::Method two;
  two.name = KXString(u"EchoTwo");
  two.invoker = &EchoTwo;
  two.Out(u"oText", u"KXString").Out(u"oNumber", u"int");
  ASSERT_EQ(KXScript::RegisterMethod(type, two), 0);
  KXScript::Method pair;
  pair.name = KXString(u"Pair");
  pair.invoker = &Pair;
  pair.In(u"iA", u"int").In(u"iB", u"int").Out(u"oSum", u"int");
  ASSERT_EQ(KXScript::RegisterMethod(type, pair), 0);
  Enter(GWTestFinalizable::GetClassType(), u"Finalize", &Finalize);
}

GWTestWorld::GWTestWorld() {
  GWTestEcho::Register();
  EXPECT_EQ(KXScriptEngine::Get(KXScriptEngine::Javascript, engine), 0);
  EXPECT_EQ(engine->CreateContext(context), 0);
  context->GetGlobals().Set(KXString(u"echo"), R<KXObject>(&echo));
  echo.contextToDelete = &context;
  echo.scriptToDelete = &script;
}

GWTestWorld::~GWTestWorld() {
  delete script.Get();
  delete context.Get();
}

int GWTestWorld::Compile(std::string const& source, std::string const& name, int firstLine) {
  delete script.Get();
  script = nullptr;
  return engine->CreateScript(KXTest::FromUtf8(name), KXTest::FromUtf8(source), context, script, firstLine, 1);
}

int GWTestWorld::Execute(std::string* result) {
  R<KXObject> value;
  int failed = engine->Execute(script, value, result ? KXString(u"KXString") : KXString());
  if (!failed && result) *result = KXTest::Utf8(KXBoxing<KXString>::Unbox(value));
  delete value.GetObject();
  return failed;
}

int GWTestWorld::Run(std::string const& source, std::string* result, std::string const& name, int firstLine) {
  return Compile(source, name, firstLine) || Execute(result);
}

JSContext* GWTest::Runtime() { return KXScriptEngineJavascript::_GetRuntime(); }

void GWTest::CollectAll() {
  JSContext* cx = Runtime();
  JS::PrepareForFullGC(cx);
  JS::NonIncrementalGC(cx, JS::GCOptions::Shrink, JS::GCReason::API);
}

std::string GWTest::FirstKey() {
  char const* key = KXError::GetLastError().GetFirstKey();
  return key ? key : "(none)";
}

std::string GWTest::Argument(int index) {
  KXError const& error = KXError::GetLastError();
  if (!error.GetCount() || index >= error[0].arguments.GetCount()) return "(missing)";
  return KXTest::Utf8(error[0].arguments[index]);
}

void GWTest::SetTimeout(int seconds) {
  KXSettings::GetSettings(u"KXScriptEngineJavascript", u"V1")->integers.Set(KXString(u"ScriptTimeout"), seconds);
}
