#pragma once
// KXScriptEngineJavascript: the program's JavaScript engine, registered with
// the class factories under its class name, so that the engine front finds
// it for the language "Javascript". It runs on SpiderMonkey: one engine
// context for the whole process, made on first need; each script context is
// one global object in a realm of its own (GWScriptContext), each compiled
// script a GWScript.
//
// Scripts run on the main thread only: called on another thread, the three
// operations are handed to the main thread and wait for it. A watchdog ends
// an execution that runs longer than the setting "ScriptTimeout" (seconds,
// 0 for no limit, 60 when unset) of the set ("KXScriptEngineJavascript",
// "V1"). The engine's own objects are released when the process exits.
//
// Of the engine's headers only its light declarations are included here:
// callers that need the engine's interface include it themselves.

#include <js/TypeDecls.h>

#include "KXScriptEngine.h"
#include "KXString.h"
#include "KXTList.h"

class KXScriptEngineJavascript : public KXScriptEngine {
  KX_DECLARE_TYPE()

 public:
  KXScriptEngineJavascript();
  ~KXScriptEngineJavascript() override;

  /// Makes a GWScriptContext: 0, or 1 with "CreateContext.JS_NewObject".
  [[nodiscard]] int CreateContext(R<KXScriptContext>& context) override;
  /// Compiles source in the context under the name given; the first line of
  /// source carries the number firstLine in reports. The last argument is not
  /// used. 0, or 1 with "CreateScript.NoContext" or the compiler's report
  /// ("KXJSReportError": message, name, "line N", the source line).
  [[nodiscard]] int CreateScript(KXString const& name, KXString const& source, R<KXScriptContext> const& context,
                                 R<KXScript>& script, int firstLine, int unused) override;
  /// Runs a compiled script after binding its context's globals (and the
  /// enumeration constants its text names); when resultType is not empty,
  /// the completion value converted to that type goes to result, owned by
  /// the caller. A null or deleted script does nothing and answers 0.
  /// 1 with "Execute.NoContext", "Execute.NoData",
  /// "Execute.Context.NotInitialised", "KXScriptEngineJavascript.Execute.
  /// Boxing.Invalid", "Execute.TimeOut" (seconds), "Execute.Failed",
  /// "Execute.ReturnValue.Invalid" or the script's report ("KXJSReportError").
  [[nodiscard]] int Execute(R<KXScript> const& script, R<KXObject>& result, KXString const& resultType) override;
  using KXScriptEngine::Execute;

  /// The names of the compiled scripts alive in the process, each once.
  static KXTList<KXString> GetAllOpenedScript();

  /// The process's engine context, made with the engine on the first call
  /// (main thread only); null once the process has shut the engine down.
  static JSContext* _GetRuntime();
  /// Whether the engine was shut down at the process's exit: from then on
  /// the remaining objects only free their own memory.
  static bool _IsShutDown();
  /// The number of executions in progress (nested ones included).
  static int _GetExecutionDepth();
  /// Stops the time limit of the running execution from running (while a
  /// script stands stopped in the debugger), or lets it run on.
  static void _PauseTimeout(bool paused);
};
