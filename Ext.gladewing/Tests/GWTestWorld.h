#pragma once
// What the engine's tests share: a bound class (GWTestEcho) whose script
// methods answer their inputs, fail, make, keep and delete things; a class
// with a script method "Finalize"; and a world that compiles and runs
// scripts in one context in which `echo` is the test object.

#include <gtest/gtest.h>

#include <string>

#include "../Sources/GWEngine.h"
#include "KXError.h"
#include "KXScriptEngineJavascript.h"
#include "KXScriptEngineJavascriptContext.h"
#include "KXScriptEngineJavascriptScript.h"
#include "KXTestErrors.h"
#include "KXTestText.h"

/// The object scripts see as `echo`. Its methods:
/// - EchoInt, EchoDouble, EchoFloat, EchoString, EchoStrings, EchoInts,
///   EchoDoubles, EchoFloats, EchoObjects ("KXTList<KXObjectRef>"), EchoRef
///   ("KXObjectRef"), EchoScriptObject ("scriptobject"): answer their input;
/// - EchoTwo: outputs "two" then 2; Pair(int, int): their sum; Seven: 7;
///   Big: 2,000,000,000; NoText: a "KXString" output left missing;
///   NoReturn: no output; Components: an output of a type without a rule;
/// - Fail: fails with "Echo.Failed";
/// - Self: the object itself; Make: a new GWTestFinalizable (kept in made);
///   Plain: an object of a class without script methods;
/// - Keep(scriptobject): keeps its own box of the object; Give: that object;
/// - DeleteContext (outputs 1), DeleteScript: delete the world's context or
///   script;
///   RunScript: runs the script scriptToRun points at;
/// - Note(KXString): appends the text to notes; OnMainThread: 1 when called
///   on the process's main thread.
class GWTestEcho : public KXObject {
  KX_DECLARE_TYPE()

 public:
  ~GWTestEcho() override;
  /// Enters the methods (once per process).
  static void Register();

  R<KXScriptContext>* contextToDelete = nullptr;
  R<KXScript>* scriptToDelete = nullptr;
  R<KXScript>* scriptToRun = nullptr;
  KXTList<R<KXObject>> made;
  R<KXObject> kept;
  std::string notes;
};

/// An object whose class has a script method "Finalize", which counts.
class GWTestFinalizable : public KXObject {
  KX_DECLARE_TYPE()

 public:
  static int finalized;
};

/// An object of a class without script methods.
class GWTestPlain : public KXObject {
  KX_DECLARE_TYPE()
};

/// One context holding `echo`, and the last compiled script.
class GWTestWorld {
 public:
  GWTestWorld();
  ~GWTestWorld();
  GWTestWorld(GWTestWorld const&) = delete;
  GWTestWorld& operator=(GWTestWorld const&) = delete;

  /// Compiles source as `name` (first line firstLine) and runs it; with a
  /// result, as text. 0, or 1 with the reason in the error list.
  int Run(std::string const& source, std::string* result = nullptr, std::string const& name = "test.js",
          int firstLine = 1);
  /// Compiles only.
  int Compile(std::string const& source, std::string const& name = "test.js", int firstLine = 1);
  /// Runs the last compiled script.
  int Execute(std::string* result = nullptr);

  GWScriptContext* Context() const { return static_cast<GWScriptContext*>(context.Get()); }

  R<KXScriptEngine> engine;
  R<KXScriptContext> context;
  R<KXScript> script;
  GWTestEcho echo;
};

namespace GWTest {

/// The engine context (made on first need).
JSContext* Runtime();
/// A full collection that compacts the heap; "Finalize" calls run after it.
void CollectAll();
/// The first error's key ("(none)" when the list is empty) and arguments.
std::string FirstKey();
std::string Argument(int index);
/// Sets the engine's "ScriptTimeout" setting (seconds) for this process.
void SetTimeout(int seconds);

}  // namespace GWTest
