// What the script debugger costs a running script: a tight loop of
// 10,000,000 iterations with the debugger off, with it on and no
// breakpoint, and with a breakpoint in a function that is never called.
// The peer of the last two is the first; the figures to compare are their
// times per run.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "KXMainThreadSection.h"
#include "KXScriptEngine.h"
#include "KXScriptEngineJavascriptDebugger.h"

namespace {

using Debugger = KXScriptEngineJavascriptDebugger;

char const kLoop[] =
    "function uncalled() {\n"
    "  return 1;\n"
    "}\n"
    "function loop() {\n"
    "  var s = 0;\n"
    "  for (var i = 0; i < 10000000; i++) s = (s + i) % 1000003;\n"
    "  return s;\n"
    "}\n"
    "loop();\n";

enum class Debugging { Off, On, BreakpointElsewhere };

void RunLoop(benchmark::State& state, Debugging debugging) {
  KXMainThreadUnsafeScope section;
  // Breakpoints are kept by canonical name, which only existing files have.
  std::string const path = (std::filesystem::temp_directory_path() / "kx_bench_debugger_loop.js").string();
  std::ofstream(path) << kLoop;
  KXString const name = KXString::ConvertCP(path.c_str(), KXCP_UTF8);
  R<KXScriptEngine> engine;
  R<KXScriptContext> context;
  R<KXScript> script;
  if (KXScriptEngine::Get(KXScriptEngine::Javascript, engine) || engine->CreateContext(context) ||
      engine->CreateScript(name, KXString::ConvertCP(kLoop, KXCP_UTF8), context, script, 1, 1)) {
    state.SkipWithError("no engine");
    return;
  }
  if (debugging != Debugging::Off && Debugger::AllocateIFN()) {
    state.SkipWithError("no debugger");
    return;
  }
  if (debugging == Debugging::BreakpointElsewhere && Debugger::Get()->AddBreakpoint(name, 2)) {
    state.SkipWithError("no breakpoint");
    return;
  }
  if (engine->Execute(script)) state.SkipWithError("script failed");  // warms up
  for (auto _ : state) {
    if (engine->Execute(script)) {
      state.SkipWithError("script failed");
      break;
    }
  }
  Debugger::DeallocateIFN();
  delete script.Get();
  delete context.Get();
  std::filesystem::remove(path);
}

void BM_LoopDebuggerOff(benchmark::State& state) { RunLoop(state, Debugging::Off); }
void BM_LoopDebuggerOn(benchmark::State& state) { RunLoop(state, Debugging::On); }
void BM_LoopBreakpointElsewhere(benchmark::State& state) { RunLoop(state, Debugging::BreakpointElsewhere); }

BENCHMARK(BM_LoopDebuggerOff)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_LoopDebuggerOn)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_LoopBreakpointElsewhere)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace
