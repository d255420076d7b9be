// The engine: found by the front, its three operations and their failures,
// globals bound anew at each run (by the kind of their box), enumeration
// constants only when the text names them, runaway scripts stopped by the
// watchdog, calls from other threads run on the main thread, promise jobs
// run after the script, and the coalesced collection request.

#include "GWTestWorld.h"

#include "KXEventSource.h"
#include "KXMainThreadSection.h"
#include "KXScriptInterface.h"
#include "KXThread.h"

namespace {

TEST(GWEngineTest, TheFrontFindsTheEngineAndItsOperationsCheckTheirInputs) {
  R<KXScriptEngine> engine;
  ASSERT_EQ(KXScriptEngine::Get(KXScriptEngine::Javascript, engine), 0);
  EXPECT_EQ(engine->GetType().GetName(), u"KXScriptEngineJavascript");

  R<KXScript> script;
  EXPECT_FAILS_WITH(engine->CreateScript(KXString(u"x.js"), KXString(u"1"), R<KXScriptContext>(), script, 1, 1),
                    "CreateScript.NoContext");
  R<KXObject> result;
  KXError::GetLastError().Clear();
  EXPECT_EQ(engine->Execute(R<KXScript>(), result, KXString(u"KXString")), 0);  // nothing to run
  EXPECT_EQ(result.Get(), nullptr);

  // The one-call execution of the front.
  KXTDictionary<KXString, R<KXObject>> globals;
  EXPECT_EQ(KXScriptEngine::Execute(KXString(u"var x = 1;"), KXString(u"once.js"), KXScriptEngine::Javascript, globals),
            0);
  EXPECT_FAILS_WITH(KXScriptEngine::Execute(KXString(u"x("), KXString(u"once.js"), KXScriptEngine::Javascript, globals),
                    "KXJSReportError");

  GWTestWorld world;
  std::string value;
  EXPECT_FAILS_WITH(world.Compile("[1, 2]") || world.engine->Execute(world.script, result, KXString(u"KXTList<int>")) ||
                        world.engine->Execute(world.script, result, KXString(u"GWTestEchoRef")),
                    "Execute.ReturnValue.Invalid");
  delete result.Get();
  // The completion value in each type.
  ASSERT_EQ(world.Run("12.5", &value), 0);
  EXPECT_EQ(value, "12.5");
}

TEST(GWEngineTest, GlobalsAreBoundAtEachRunByTheirKind) {
  GWTestWorld world;
  KXTDictionary<KXString, R<KXObject>>& globals = world.context->GetGlobals();
  R<KXObject> const text = KXBoxing<KXString>::Box(KXString(u"h\u00e9llo"));
  R<KXObject> const integer = KXBoxing<KXInteger>::Box(-7);
  R<KXObject> const real = KXBoxing<KXDouble>::Box(2.5);
  R<KXObject> const single = KXBoxing<KXFloat>::Box(0.5f);
  KXTList<KXString> words;
  words.Add(KXString(u"a"));
  words.Add(KXString(u"b"));
  R<KXObject> const list = KXBoxing<KXTList<KXString>>::Box(words);
  globals.Set(KXString(u"text"), text);
  globals.Set(KXString(u"integer"), integer);
  globals.Set(KXString(u"real"), real);
  globals.Set(KXString(u"single"), single);
  globals.Set(KXString(u"list"), list);
  globals.Set(KXString(u"caf\u00e9"), integer);  // names are taken exactly
  std::string value;
  ASSERT_EQ(world.Run("[text, integer, real, single, list.join('+'), list.length, echo.Seven(), caf\u00e9].join(' ')",
                      &value),
            0);
  EXPECT_EQ(value, "h\u00e9llo -7 2.5 0.5 a+b 2 7 -7");

  // A global added between two runs of one script is seen by the second;
  // one whose object is deleted is skipped.
  ASSERT_EQ(world.Compile("typeof late + ',' + typeof gone"), 0);
  ASSERT_EQ(world.Execute(&value), 0);
  EXPECT_EQ(value, "undefined,undefined");
  auto* late = new GWTestPlain;
  globals.Set(KXString(u"late"), R<KXObject>(late));
  auto* gone = new GWTestPlain;
  globals.Set(KXString(u"gone"), R<KXObject>(gone));
  delete gone;
  ASSERT_EQ(world.Execute(&value), 0);
  EXPECT_EQ(value, "object,undefined");

  // A box of a kind scripts cannot take stops the run before it starts.
  R<KXObject> const point = KXBoxing<KXTList<double>>::Box(KXTList<double>());
  globals.Set(KXString(u"point"), point);
  EXPECT_FAILS_WITH(world.Run("echo.Note('ran')"), "KXScriptEngineJavascript.Execute.Boxing.Invalid");
  EXPECT_EQ(world.echo.notes, "");
  globals.Remove(KXString(u"point"));
  for (R<KXObject> const& box : {text, integer, real, single, list, point}) delete box.Get();
  delete late;
}

TEST(GWEngineTest, EnumerationConstantsOnlyWhenTheTextNamesThem) {
  KXTDictionary<KXString, KXInteger>& enums = KXScriptInvokerGetEnums();
  enums.Set(KXString(u"GWTestEnumNamed"), 7);
  enums.Set(KXString(u"GWTestEnumInComment"), 8);
  enums.Set(KXString(u"GWTestEnumUnnamed"), 9);
  GWTestWorld world;
  std::string value;
  ASSERT_EQ(world.Run("// GWTestEnumInComment\n"
                      "[GWTestEnumNamed, globalThis['GWTestEnumIn' + 'Comment'],"
                      " typeof globalThis['GWTestEnum' + 'Unnamed']].join(',')",
                      &value),
            0);
  EXPECT_EQ(value, "7,8,undefined");
  enums.RemoveAll();
}

TEST(GWEngineTest, TheWatchdogStopsARunawayScript) {
  GWTestWorld world;
  GWTest::SetTimeout(1);
  auto const start = std::chrono::steady_clock::now();
  EXPECT_FAILS_WITH(world.Run("echo.Note('start'); for (;;) {}"), "Execute.TimeOut");
  EXPECT_EQ(GWTest::Argument(0), "1");
  // A script that runs another one and catches its failure is stopped too.
  GWTestWorld inner;
  ASSERT_EQ(inner.Compile("for (;;) {}"), 0);
  world.echo.scriptToRun = &inner.script;
  EXPECT_FAILS_WITH(world.Run("for (;;) { try { echo.RunScript(); } catch (e) { echo.Note('caught'); } }"),
                    "Execute.TimeOut");
  EXPECT_EQ(world.echo.notes.rfind("start;caught;", 0), 0u);
  double const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 10.0);
  // The next run has its full time again.
  std::string value;
  EXPECT_EQ(world.Run("var n = 0; for (var i = 0; i < 1000; i++) n += i; n", &value), 0);
  EXPECT_EQ(value, "499500");
  GWTest::SetTimeout(0);  // no limit
  EXPECT_EQ(world.Run("1"), 0);
  GWTest::SetTimeout(60);
}

// Runs a script from a thread of its own.
struct Caller : KXObject {
  GWTestWorld* world = nullptr;
  int failed = -1;
  std::string value;
  void Body(R<KXObject> const&) {
    R<KXScriptContext> context;
    R<KXScript> script;
    R<KXObject> result;
    failed = world->engine->CreateContext(context) ||
             world->engine->CreateScript(KXString(u"thread.js"), KXString(u"echo.OnMainThread()"), world->context,
                                         script, 1, 1) ||
             world->engine->Execute(script, result, KXString(u"KXString"));
    if (!failed) value = KXTest::Utf8(KXBoxing<KXString>::Unbox(result));
    delete result.Get();
    delete script.Get();
    delete context.Get();
  }
};

TEST(GWEngineTest, CallsFromAnotherThreadRunOnTheMainThread) {
  KXMainThreadUnsafeScope section;
  GWTestWorld world;
  Caller caller;
  caller.world = &world;
  R<KXThread> thread = KXThread::Start(u"ScriptCaller", R<KXObject>(&caller), KXThread::BodyFn(&Caller::Body),
                                       R<KXObject>(), KXThread::Normal, 0, 0);
  ASSERT_TRUE(thread);
  EXPECT_EQ(thread->Wait(), 0);  // serves the calls it waits for
  delete thread.Get();
  EXPECT_EQ(caller.failed, 0) << GWTest::FirstKey();
  EXPECT_EQ(caller.value, "1");
}

TEST(GWEngineTest, PromiseJobsRunAfterTheScript) {
  GWTestWorld world;
  std::string value;
  ASSERT_EQ(world.Run("Promise.resolve('job').then(function (v) { echo.Note(v); });"
                      "(async function () { await null; echo.Note('async'); })();"
                      "echo.Note('script'); 0",
                      &value),
            0);
  EXPECT_EQ(world.echo.notes, "script;job;async;");
}

TEST(GWEngineTest, RunsRequestOneCollectionAtATime) {
  KXEventSource::SendEvents();
  EXPECT_FALSE(KXEventSource::HasPendingEvents());
  GWTestWorld world;
  ASSERT_EQ(world.Run("1"), 0);
  ASSERT_EQ(world.Execute(), 0);
  EXPECT_TRUE(KXEventSource::HasPendingEvents());
  KXEventSource::SendEvents();  // one delivery, one look at the heap
  EXPECT_FALSE(KXEventSource::HasPendingEvents());
}

}  // namespace
