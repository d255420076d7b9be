// Calls of program methods from scripts: arguments counted against the
// method's inputs, the first output as the call's value, and every failure
// as a script error with its fixed message, except "KXJSFunctionError",
// whose reason (the refusal, the invoker's own error) stays the one reported.

#include "GWTestWorld.h"

namespace {

TEST(GWNativeCallTest, CallsAnswerTheirFirstOutput) {
  GWTestWorld world;
  struct Case {
    char const* source;
    char const* value;
  } const cases[] = {
      {"echo.Seven()", "7"},                       // no input, no argument
      {"echo.Pair(2, 3)", "5"},                    // two inputs
      {"echo.EchoTwo()", "two"},                   // the first of two outputs only
      {"typeof echo.NoReturn()", "undefined"},     // no output
      {"JSON.stringify(echo.NoText())", "\"\""},   // a missing text is empty
      {"echo.Big()", "2000000000"},                // beyond the engine's small integers
      {"echo.Seven.length + ',' + echo.Pair.length", "0,2"},
      {"var bound = echo.Pair.bind(echo, 1); bound(6)", "7"},
      {"try { echo.Fail(); } catch (e) { e.message }", "KXJSFunctionError"},  // catchable
  };
  for (Case const& c : cases) {
    std::string value;
    EXPECT_EQ(world.Run(c.source, &value), 0) << c.source << ": " << GWTest::FirstKey() << " " << GWTest::Argument(0);
    EXPECT_EQ(value, c.value) << c.source;
  }
}

TEST(GWNativeCallTest, EachFailureHasItsMessage) {
  GWTestWorld world;
  {
    // A native function of the engine's that is no method of a wrapper.
    JSContext* cx = GWTest::Runtime();
    JSAutoRealm realm(cx, world.Context()->GetJSGlobal());
    JS::RootedObject global(cx, world.Context()->GetJSGlobal());
    ASSERT_NE(JS_DefineFunction(cx, global, "stray", &GWScriptContext::_NativeCallback, 0, 0), nullptr);
  }
  ASSERT_EQ(world.Run("globalThis.made = echo.Make(); 0"), 0);
  delete world.echo.made[0].GetObject();  // its wrapper stays with the script

  struct Case {
    char const* source;
    char const* message;  // "Error: " + the message
  } const cases[] = {
      {"stray()", "Error: Unknown method called"},
      {"echo.Seven.call({})", "Error: Unknown object"},
      {"var f = echo.Seven; f()", "Error: Unknown object"},
      {"made.Finalize()", "Error: Unknown object"},
      {"echo.Pair(1)", "Error: Too few method arguments"},
      {"echo.Pair(1, 2, 3)", "Error: Wrong argument count"},
      {"echo.EchoInt(Symbol('s'))", "Error: Unhandled type [int]"},
      {"echo.EchoInts(5)", "Error: Unhandled type [KXTList<int>]"},
      {"echo.EchoRef({})", "Error: Unhandled type [KXObjectRef]"},
      {"echo.Components()", "Error: Unhandled type [KXTList<KXComponentRef>]"},
      {"echo.DeleteContext(); echo.Seven()", "Error: Deleted execution context"},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(world.Run(c.source), 1) << c.source;
    EXPECT_EQ(GWTest::FirstKey(), "KXJSReportError") << c.source;
    EXPECT_EQ(GWTest::Argument(0), c.message) << c.source;
  }
}

TEST(GWNativeCallTest, AFunctionErrorKeepsItsOwnReasonReportedOnce) {
  GWTestWorld world;
  EXPECT_EQ(world.Run("1;\necho.Fail();"), 1);
  KXError const& error = KXError::GetLastError();
  ASSERT_EQ(error.GetCount(), 1);
  EXPECT_STREQ(error[0].key, "Echo.Failed");

  // An object that scripts may not use.
  world.engine->withheldObjects.Insert(R<KXObject>(&world.echo));
  EXPECT_FAILS_WITH(world.Run("echo.Seven()"), "CheckObjectAccess");
  EXPECT_FALSE(KXError::GetLastError().HasKey("KXJSReportError"));
  world.engine->withheldObjects.RemoveAll();
  EXPECT_EQ(world.Run("echo.Seven()"), 0);
}

TEST(GWNativeCallTest, AContextDeletedByItsOwnScriptEndsTheRunQuietly) {
  GWTestWorld world;
  std::string value = "unchanged";
  // The run succeeds: its value is no longer converted, the call answers 0.
  EXPECT_EQ(world.Run("echo.DeleteContext(); 'done'", &value), 0);
  EXPECT_EQ(world.context.Get(), nullptr);
  EXPECT_EQ(value, "");
  // Its script can no longer run.
  EXPECT_FAILS_WITH(world.Execute(), "Execute.NoContext");
}

}  // namespace
