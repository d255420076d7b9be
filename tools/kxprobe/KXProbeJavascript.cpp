// Verbs on the JavaScript engine. Their scripts see one global, `echo`, an
// object of kxprobe's own class KXProbeEcho whose methods answer their input
// (one method per type of the script interface), so that outside checks can
// compare the engine's conversions and reports with another engine's. A
// failing verb prints its first error on standard output: the key, then its
// arguments, separated by tabs.

#include <charconv>
#include <string>

#include "KXError.h"
#include "KXProbe.h"
#include "KXScript.h"
#include "KXScriptEngine.h"
#include "KXSettings.h"
#include "KXStreamFile.h"
#include "KXStreamReader.h"

using namespace KXProbe;

namespace {

char const kSource[] = "tools/kxprobe/KXProbeJavascript";

typedef KXTList<R<KXObject>> Values;

class KXProbeEcho : public KXObject {
  KX_DECLARE_TYPE()
};

KX_DEFINE_TYPE(KXProbeEcho, KXObject)

// Answers its one input, of the type named.
template <class T, char16_t const* typeName>
int Echo(R<KXObject> const& target, KXString const& name, Values const& inputs, Values& outputs) {
  KXProbeEcho* echo;
  T const* value;
  if (KXScript::GetTarget(target, name, echo) || KXScript::GetInput(inputs, 0, typeName, value)) return 1;
  outputs.Add(KXBoxing<T>::Box(*value));
  return 0;
}

int EchoTwo(R<KXObject> const&, KXString const&, Values const&, Values& outputs) {
  outputs.Add(KXBoxing<KXString>::Box(KXString(u"two")));
  outputs.Add(KXBoxing<int>::Box(2));
  return 0;
}

int EchoFail(R<KXObject> const&, KXString const&, Values const&, Values&) {
  KXError::SetNonSystemError(kSource, __LINE__, "Echo.Failed");
  return 1;
}

constexpr char16_t kInt[] = u"int";
constexpr char16_t kDouble[] = u"double";
constexpr char16_t kFloat[] = u"float";
constexpr char16_t kString[] = u"KXString";
constexpr char16_t kStrings[] = u"KXTList<KXString>";
constexpr char16_t kInts[] = u"KXTList<int>";
constexpr char16_t kDoubles[] = u"KXTList<double>";
constexpr char16_t kFloats[] = u"KXTList<float>";

// Enters the methods of KXProbeEcho once.
void RegisterEcho() {
  static bool done = false;
  if (done) return;
  done = true;
  struct Entry {
    char16_t const* name;
    char16_t const* type;
    KXScript::Invoker invoker;
  } const entries[] = {{u"EchoInt", kInt, &Echo<int, kInt>},
                       {u"EchoDouble", kDouble, &Echo<double, kDouble>},
                       {u"EchoFloat", kFloat, &Echo<float, kFloat>},
                       {u"EchoString", kString, &Echo<KXString, kString>},
                       {u"EchoStrings", kStrings, &Echo<KXTList<KXString>, kStrings>},
                       {u"EchoInts", kInts, &Echo<KXTList<int>, kInts>},
                       {u"EchoDoubles", kDoubles, &Echo<KXTList<double>, kDoubles>},
                       {u"EchoFloats", kFloats, &Echo<KXTList<float>, kFloats>}};
  KXType const& type = KXProbeEcho::GetClassType();
  for (Entry const& e : entries) {
    KXScript::Method method;
    method.name = KXString(e.name);
    method.invoker = e.invoker;
    method.In(u"iValue", e.type).Out(u"oValue", e.type);
    (void)KXScript::RegisterMethod(type, method);
  }
  KXScript::Method two;
  two.name = KXString(u"EchoTwo");
  two.invoker = &EchoTwo;
  two.Out(u"oText", u"KXString").Out(u"oNumber", u"int");
  (void)KXScript::RegisterMethod(type, two);
  KXScript::Method fail;
  fail.name = KXString(u"Fail");
  fail.invoker = &EchoFail;
  (void)KXScript::RegisterMethod(type, fail);
}

// Prints the first error as key and arguments, tab-separated; returns 1.
int PrintError() {
  KXError const& error = KXError::GetLastError();
  std::string line = error.GetCount() && error[0].key ? error[0].key : "Unknown";
  if (error.GetCount())
    for (KXString const& argument : error[0].arguments.GetList()) line += "\t" + Utf8(argument);
  WriteStdout(line + "\n");
  return 1;
}

// Takes "--timeout S" off the front of the arguments into the engine's
// setting (for this run only).
int TakeTimeout(std::vector<std::string>& args) {
  if (args.size() < 2 || args[0] != "--timeout") return 0;
  int seconds = -1;
  std::string const& text = args[1];
  auto parsed = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() || seconds < 0)
    return Fail("JsProbe.BadTimeout", text);
  KXSettings::GetSettings(u"KXScriptEngineJavascript", u"V1")->integers.Set(KXString(u"ScriptTimeout"), seconds);
  args.erase(args.begin(), args.begin() + 2);
  return 0;
}

int ReadText(std::string const& path, KXString& text) {
  KXStreamFile file;
  if (file.OpenRead(KXFilePath(Arg(path)))) return 1;
  int failed = KXStreamReader::ReadAsText(file, text, KXCP_UTF8);
  (void)file.Close();
  return failed;
}

// A context holding `echo`, in which scripts are compiled and run.
class ProbeWorld {
 public:
  int Open() {
    RegisterEcho();
    if (KXScriptEngine::Get(KXScriptEngine::Javascript, _engine) || _engine->CreateContext(_context)) return 1;
    _context->GetGlobals().Set(KXString(u"echo"), R<KXObject>(&_echo));
    return 0;
  }
  ~ProbeWorld() {
    delete _script.Get();
    delete _context.Get();
  }
  int Compile(KXString const& name, KXString const& text) {
    delete _script.Get();
    _script = nullptr;
    return _engine->CreateScript(name, text, _context, _script, 1, 1);
  }
  // Runs the compiled script; with a result type, prints its value.
  int Run(KXString const& resultType) {
    R<KXObject> result;
    if (_engine->Execute(_script, result, resultType)) return 1;
    if (!resultType.IsEmpty()) WriteStdout(Utf8(KXBoxing<KXString>::Unbox(result)) + "\n");
    delete result.GetObject();
    return 0;
  }

 private:
  KXProbeEcho _echo;
  R<KXScriptEngine> _engine;
  R<KXScriptContext> _context;
  R<KXScript> _script;
};

int Evaluate(KXString const& text) {
  ProbeWorld world;
  if (world.Open() || world.Compile(KXString(u"eval.js"), text) || world.Run(KXString(u"KXString")))
    return PrintError();
  return 0;
}

// Compiles TEXT as "eval.js" and prints its value as text.
KXProbeVerb jsEval("js-eval", "[--timeout S] TEXT", -1, [](std::vector<std::string> const& a) {
  std::vector<std::string> args = a;
  if (TakeTimeout(args) || (args.size() != 1 && Fail("JsProbe.Usage", "js-eval [--timeout S] TEXT")))
    return PrintError();
  return Evaluate(Arg(args[0]));
});

// Runs the script of FILE (named as given) without a value; prints ok.
KXProbeVerb jsRun("js-run", "[--timeout S] FILE", -1, [](std::vector<std::string> const& a) {
  std::vector<std::string> args = a;
  if (TakeTimeout(args) || (args.size() != 1 && Fail("JsProbe.Usage", "js-run [--timeout S] FILE")))
    return PrintError();
  KXString text;
  ProbeWorld world;
  if (ReadText(args[0], text) || world.Open() || world.Compile(Arg(args[0]), text) || world.Run(KXString()))
    return PrintError();
  WriteStdout("ok\n");
  return 0;
});

// Calls echo.METHOD on each element of the JSON array ARGS; prints the
// answers as a JSON array.
KXProbeVerb jsCall("js-call", "METHOD ARGS", 2, [](std::vector<std::string> const& a) {
  std::string const text =
      "JSON.stringify((" + a[1] + ").map(function (v) { return echo." + a[0] + "(v); }))";
  return Evaluate(Arg(text));
});

// Compiles each file: "FILE ok", or "FILE line N: MESSAGE"; 1 when one fails.
KXProbeVerb jsCompile("js-compile", "FILE...", -1, [](std::vector<std::string> const& files) {
  ProbeWorld world;
  if ((files.empty() && Fail("JsProbe.Usage", "js-compile FILE...")) || world.Open()) return PrintError();
  int failures = 0;
  for (std::string const& file : files) {
    KXString text;
    if (ReadText(file, text) == 0 && world.Compile(Arg(file), text) == 0) {
      WriteStdout(file + " ok\n");
      continue;
    }
    ++failures;
    KXError const& error = KXError::GetLastError();
    KXStringFormater const* arguments = error.GetCount() ? &error[0].arguments : nullptr;
    if (error.HasKey("KXJSReportError") && arguments && arguments->GetCount() >= 3)
      WriteStdout(file + " " + Utf8((*arguments)[2]) + ": " + Utf8((*arguments)[0]) + "\n");
    else
      WriteStdout(file + " line 0: " + (error.GetFirstKey() ? error.GetFirstKey() : "Unknown") + "\n");
  }
  return failures ? 1 : 0;
});

}  // namespace
