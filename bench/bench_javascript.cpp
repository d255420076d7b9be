// A script loop of 1,000,000 calls of a bound program method, echo.EchoInt(i)
// (argument converted and boxed, invoker called, result boxed and converted
// back), against node running the same loop with EchoInt a plain JavaScript
// function. Node times its own loop (best of five runs, after warming up),
// so its start-up is not counted; the figure to compare is ns per call.

#include <benchmark/benchmark.h>

#include <string>

#include "KXMainThreadSection.h"
#include "KXProcess.h"
#include "KXScript.h"
#include "KXScriptEngine.h"
#include "KXStreamBufferMemory.h"

namespace {

constexpr int kCalls = 1000000;
char const kLoop[] = "var s = 0; for (var i = 0; i < 1000000; i++) s += echo.EchoInt(i); s";

class BenchEcho : public KXObject {
  KX_DECLARE_TYPE()
};
KX_DEFINE_TYPE(BenchEcho, KXObject)

int EchoInt(R<KXObject> const& target, KXString const& name, KXTList<R<KXObject>> const& inputs,
            KXTList<R<KXObject>>& outputs) {
  BenchEcho* echo;
  int const* value;
  if (KXScript::GetTarget(target, name, echo) || KXScript::GetInput(inputs, 0, u"int", value)) return 1;
  outputs.Add(KXBoxing<int>::Box(*value));
  return 0;
}

void BM_EngineBoundCall(benchmark::State& state) {
  KXMainThreadUnsafeScope section;
  KXScript::Method method;
  method.name = KXString(u"EchoInt");
  method.invoker = &EchoInt;
  method.In(u"iValue", u"int").Out(u"oValue", u"int");
  (void)KXScript::RegisterMethod(BenchEcho::GetClassType(), method);
  BenchEcho echo;
  R<KXScriptEngine> engine;
  R<KXScriptContext> context;
  R<KXScript> script;
  if (KXScriptEngine::Get(KXScriptEngine::Javascript, engine) || engine->CreateContext(context)) {
    state.SkipWithError("no engine");
    return;
  }
  context->GetGlobals().Set(KXString(u"echo"), R<KXObject>(&echo));
  std::string const loop = kLoop;
  if (engine->CreateScript(KXString(u"bench.js"), KXString::ConvertCP(loop.c_str(), KXCP_UTF8), context, script, 1,
                           1) ||
      engine->Execute(script)) {
    state.SkipWithError("script failed");
  }
  for (auto _ : state) {
    if (engine->Execute(script)) {
      state.SkipWithError("script failed");
      break;
    }
  }
  state.counters["ns_per_call"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kCalls,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  delete script.Get();
  delete context.Get();
}
BENCHMARK(BM_EngineBoundCall)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_NodePlainCall(benchmark::State& state) {
  KXMainThreadUnsafeScope section;
  std::string const program = std::string("var echo = {EchoInt: function (v) { return v; }};\n") +
                              "function run() { " + kLoop + "; return s; }\n"
                              "var best = Infinity;\n"
                              "for (var r = 0; r < 8; r++) {\n"
                              "  var t0 = process.hrtime.bigint(); run();\n"
                              "  var t = Number(process.hrtime.bigint() - t0) / 1e9;\n"
                              "  if (r >= 3 && t < best) best = t;\n"
                              "}\n"
                              "console.log(best);\n";
  KXTList<KXString> arguments, environment;
  arguments.Add(KXString(u"-e"));
  arguments.Add(KXString::ConvertCP(program.c_str(), KXCP_UTF8));
  for (auto _ : state) {
    KXProcess node;
    KXStreamBufferMemory out;
    int code = 0;
    if (node.Start(KXFilePath(u"/usr/bin/node"), arguments, environment, KXFilePath()) ||
        node.Wait(code, 0, R<KXStream>(&out)) || code != 0) {
      state.SkipWithError("node (Debian package nodejs) failed");
      break;
    }
    std::string const seconds(reinterpret_cast<char const*>(out.GetBuffer()), static_cast<size_t>(out.GetSize64()));
    state.SetIterationTime(std::stod(seconds));
  }
  state.counters["ns_per_call"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kCalls,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NodePlainCall)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace
