#pragma once
// KXScriptEngineJavascriptDebugger: the in-process half of script debugging.
// It stops scripts at breakpoints and after step commands, builds the call
// stack of a stop, hands it to a trap callback (the debugger server), and,
// while a script stands stopped, lists the variables of its frames and
// evaluates expressions in them.
//
// It rests on the engine's Debugger API: a global of its own, in its own
// compartment and invisible to debuggers, runs a built-in debugger script
// that makes every other global a debuggee. Breakpoints are kept here by
// canonical file name and set in the engine only where requested: at the
// entry points of the line in every script (and function in it) of a
// matching file, those compiled before the debugger started included; they
// stay for the compiled script's life, so every run stops again. Only while
// a step command is pending does the engine report each new line.
//
// The engine belongs to the main thread. Other threads (the server's) change
// the breakpoint table under the main-thread section; the changes reach the
// engine on the main thread, before the next execution starts or from the
// stopped script's wait (ServePending). Evaluations and listings asked on
// another thread are handed to the stopped thread, which answers them from
// the same wait, while the asking thread waits outside the section.
//
// Engine frames do not show calls of program code: each entry from program
// code into scripts is marked (OnExecutionBegin), and a stack ends at the
// innermost mark, behind which program code called the script.
//
// There is one instance per process, made by the debugger server; while it
// exists executions schedule no collection. Errors are recorded under
// "KXScriptEngineJavascriptDebugger".

#include <js/TypeDecls.h>

#include "KXObject.h"
#include "KXString.h"
#include "KXTList.h"

class KXScriptEngineJavascriptDebuggerPrivate;

class KXScriptEngineJavascriptDebugger {
 public:
  /// How a script goes on after a stop, or after a command while none stops.
  enum RunningMode {
    /// Stop only at breakpoints.
    Run = 0,
    /// Stop at the next line executed, in any frame.
    StepInto = 1,
    /// Stop at the next line of the frame that called the stopped one.
    StepOut = 2,
    /// Stop at the next line of the stopped frame.
    StepOver = 3,
  };

  struct StackFrame {
    KXString file;
    /// −1 until known.
    KXInteger line = -1;
    /// Empty for a script's top level.
    KXString function;
  };

  struct Breakpoint {
    KXString file;
    KXInteger line = 0;
  };

  /// The trap callback: called on the stopped script's thread with the
  /// stack, innermost frame first; it returns when the script may go on.
  typedef int (KXObject::*TrapCallback)(KXTList<StackFrame> const& frames);
  template <class C>
  static TrapCallback Callback(int (C::*callback)(KXTList<StackFrame> const&)) {
    return static_cast<TrapCallback>(callback);
  }

  /// The instance, or null.
  static KXScriptEngineJavascriptDebugger* Get();
  /// Makes the instance when there is none (main thread, which owns the
  /// engine): 0, or 1 with "AllocateIFN.NoEngine" or "AllocateIFN.Script"
  /// and the engine's message (nothing made).
  [[nodiscard]] static int AllocateIFN();
  /// Deletes the instance: every debuggee is removed from the engine's
  /// debugger before it goes. Also run at the process's exit.
  static void DeallocateIFN();

  KXScriptEngineJavascriptDebugger(KXScriptEngineJavascriptDebugger const&) = delete;
  KXScriptEngineJavascriptDebugger& operator=(KXScriptEngineJavascriptDebugger const&) = delete;

  void RegisterBreakpointTrapCallback(R<KXObject> const& target, TrapCallback callback);

  /// Sets the running mode and ends a stop. Returns 0.
  int OnRunningMode(RunningMode mode);
  RunningMode GetRunningMode() const;
  /// Whether a script stands stopped.
  bool IsExecutionBreaked() const;

  /// Adds a breakpoint: 0, or 1 with the stream access registry's error
  /// when the file name cannot be made canonical.
  [[nodiscard]] int AddBreakpoint(KXString const& file, unsigned line);
  /// Whether the breakpoint is set (false for a file the client never
  /// named). Returns 0.
  [[nodiscard]] int HasBreakpoint(KXString const& file, unsigned line, bool& present) const;
  /// 0, or 1 with "RemoveBreakpoint.Filename.Unknown" or
  /// "RemoveBreakpoint.Breakpoint.Unfound".
  [[nodiscard]] int RemoveBreakpoint(KXString const& file, unsigned line);
  /// Every breakpoint, by canonical file name (as filtered for display).
  /// Returns 0.
  [[nodiscard]] int GetBreakpoints(KXTList<Breakpoint>& list) const;
  /// Forgets every breakpoint and the client's file names.
  void ClearAllBreakpoint();

  /// Evaluates text in the stopped frame: the value's text, left empty for
  /// null and undefined, or "Script Failed" when the evaluation throws
  /// (the frame's own pending exception stays). 0, or 1 with
  /// "GetValueInfo.NotBreaked".
  [[nodiscard]] int EvalScript(KXString const& text, KXString& result);
  /// The variables of the frame depth frames out from the stopped one:
  /// "<" count, then ",name,type,value" for each, ">". 0, or 1 with
  /// "ListAllVariable.NotBreaked", "ListAllVariable.StackDepth.Invalid" or
  /// a "WriteInfo" key.
  [[nodiscard]] int ListAllVariable(unsigned depth, KXString& listing) const;

  // The engine's side, on the main thread.

  /// Before the engine runs a script entered from program code: the
  /// breakpoint changes and the running mode reach the engine, and the
  /// entry is marked. Paired with OnExecutionEnd.
  void OnExecutionBegin(JSContext* cx);
  void OnExecutionEnd(JSContext* cx);
  /// From the wait of a stopped script: applies the breakpoint changes and
  /// answers the evaluation or listing that another thread handed over.
  void ServePending();

 private:
  KXScriptEngineJavascriptDebugger();
  ~KXScriptEngineJavascriptDebugger();

  KXScriptEngineJavascriptDebuggerPrivate* _private;
};
