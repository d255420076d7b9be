// The debugger engine with a fake trap callback and no sockets: breakpoints
// by canonical name (a re-run stops again, scripts compiled before the
// start included), steps, stacks that end at program code, listings and
// evaluations in a stopped frame, requests handed over from another thread,
// the time limit while stopped, and the teardown.

#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "../../KX.System.IO/Tests/KXSocketTestKit.h"
#include "GWTestWorld.h"
#include "KXEventSource.h"
#include "KXScriptEngineJavascriptDebugger.h"
#include "KXTestKit.h"
#include "KXThread.h"

namespace {

using Debugger = KXScriptEngineJavascriptDebugger;
using Stops = std::vector<std::string>;

// The trap callback: records each stop as "line:function" frames joined by
// " < ", then runs the test's action (by default: go on in run mode).
class FakeClient : public KXObject {
 public:
  int OnTrap(KXTList<Debugger::StackFrame> const& frames) {
    std::string stop;
    for (Debugger::StackFrame const& f : frames) {
      if (!stop.empty()) stop += " < ";
      stop += std::to_string(f.line) + ":" + KXTest::Utf8(f.function);
      files.push_back(KXTest::Utf8(f.file));
    }
    stops.push_back(stop);
    EXPECT_TRUE(Debugger::Get()->IsExecutionBreaked());
    if (!actions.empty()) {
      auto action = actions.front();
      actions.erase(actions.begin());
      action();
    }
    if (Debugger::Get()->IsExecutionBreaked())
      (void)Debugger::Get()->OnRunningMode(next.empty() ? Debugger::Run : Take());
    return 0;
  }
  Debugger::RunningMode Take() {
    Debugger::RunningMode mode = next.front();
    next.erase(next.begin());
    return mode;
  }

  std::vector<std::string> stops;
  std::vector<std::string> files;
  /// The modes to go on with, one per stop; Run once empty.
  std::vector<Debugger::RunningMode> next;
  /// Work to do at the stops, one per stop, before going on.
  std::vector<std::function<void()>> actions;
};

class KXScriptEngineJavascriptDebuggerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Debugger::AllocateIFN(), 0) << KXTest::ErrorKeys();
    debugger = Debugger::Get();
    ASSERT_NE(debugger, nullptr);
    debugger->RegisterBreakpointTrapCallback(R<KXObject>(&client), Debugger::Callback(&FakeClient::OnTrap));
  }
  void TearDown() override {
    debugger->ClearAllBreakpoint();
    (void)debugger->OnRunningMode(Debugger::Run);
    Debugger::DeallocateIFN();
  }
  // Breakpoints are kept by canonical name, which only existing files have:
  // the scripts are named after files of a temporary folder.
  std::string File(std::string const& name) {
    std::string const path = folder.File(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (!std::filesystem::exists(path)) KXTest::WriteFile(path, "");
    return path;
  }
  KXString FileName(std::string const& name, bool backslashes = false) {
    KXString text = KXTest::FromUtf8(File(name));
    if (backslashes) text.Replace(u'/', u'\\');
    return text;
  }
  void Break(std::string const& file, unsigned line, bool backslashes = false) {
    ASSERT_EQ(debugger->AddBreakpoint(FileName(file, backslashes), line), 0) << KXTest::ErrorKeys();
  }

  // Runs source as the file name (made absolute) and answers the stops.
  std::vector<std::string> StopsOf(std::string const& source, std::string const& name = "dir/a.js") {
    client.stops.clear();
    EXPECT_EQ(world.Run(source, nullptr, File(name)), 0) << KXTest::ErrorKeys() << " " << GWTest::Argument(0);
    return client.stops;
  }

  KXTest::TempDir folder;
  KXMainThreadUnsafeScope section;
  GWTestWorld world;
  FakeClient client;
  Debugger* debugger = nullptr;
};

char const kAdd[] =
    "function add(a, b) {\n"     // 1
    "  var sum = a + b;\n"       // 2
    "  return sum; }\n"          // 3
    "// nothing here\n"          // 4
    "var total = add(1, 2);\n"   // 5
    "total = add(total, 3);\n";  // 6

TEST_F(KXScriptEngineJavascriptDebuggerTest, BreakpointsStopAtTheirLinesEveryRunWhateverTheSeparators) {
  Break("dir/a.js", 2, true);
  Break("dir/a.js", 4);  // no code on that line
  Break("dir/a.js", 40);
  Break("dir/other.js", 2);
  EXPECT_EQ(StopsOf(kAdd), (Stops{"2:add < 5:", "2:add < 6:"}));
  EXPECT_EQ(client.files.front(), File("dir/a.js"));
  // The same compiled script stops again.
  client.stops.clear();
  EXPECT_EQ(world.Execute(), 0);
  EXPECT_EQ(client.stops, (Stops{"2:add < 5:", "2:add < 6:"}));
}

TEST_F(KXScriptEngineJavascriptDebuggerTest, ScriptsCompiledBeforeTheDebuggerStopToo) {
  TearDown();
  ASSERT_EQ(world.Compile(kAdd, File("early.js")), 0);
  SetUp();
  Break("early.js", 6);
  EXPECT_EQ(world.Execute(), 0);
  EXPECT_EQ(client.stops, (Stops{"6:"}));
}

TEST_F(KXScriptEngineJavascriptDebuggerTest, ToggledBreakpointsGoAndTheirErrorsAreReported) {
  Break("dir/a.js", 2);
  bool present = false;
  ASSERT_EQ(debugger->HasBreakpoint(FileName("dir/a.js"), 2, present), 0);
  EXPECT_TRUE(present);
  ASSERT_EQ(debugger->RemoveBreakpoint(FileName("dir/a.js"), 2), 0);
  ASSERT_EQ(debugger->HasBreakpoint(FileName("dir/a.js"), 2, present), 0);
  EXPECT_FALSE(present);
  KXTList<Debugger::Breakpoint> list;
  ASSERT_EQ(debugger->GetBreakpoints(list), 0);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(StopsOf(kAdd), Stops{});

  EXPECT_FAILS_WITH(debugger->RemoveBreakpoint(FileName("dir/a.js"), 2), "RemoveBreakpoint.Breakpoint.Unfound");
  EXPECT_FAILS_WITH(debugger->RemoveBreakpoint(u"never.js", 2), "RemoveBreakpoint.Filename.Unknown");

  Break("dir/a.js", 3, true);
  Break("dir/a.js", 5);
  ASSERT_EQ(debugger->GetBreakpoints(list), 0);
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list[0].file, list[1].file);
  EXPECT_EQ(list[0].line + list[1].line, 8);
  debugger->ClearAllBreakpoint();
  ASSERT_EQ(debugger->GetBreakpoints(list), 0);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(StopsOf(kAdd), Stops{});
}

TEST_F(KXScriptEngineJavascriptDebuggerTest, StepsFollowTheirFrames) {
  struct Case {
    char const* what;
    unsigned breakAt;
    std::vector<Debugger::RunningMode> modes;
    Stops stops;
  } const cases[] = {
      {"step over in a function", 2, {Debugger::StepOver}, {"2:add < 5:", "3:add < 5:", "2:add < 6:"}},
      {"step into from the top level",
       5,
       {Debugger::StepInto, Debugger::StepInto, Debugger::StepInto},
       {"5:", "2:add < 5:", "3:add < 5:", "6:"}},
      {"step out to the caller's next line", 2, {Debugger::StepOut}, {"2:add < 5:", "6:", "2:add < 6:"}},
      // The function's last line: its frame ends, and nothing stops before
      // the next breakpoint.
      {"step over the last line", 3, {Debugger::StepOver}, {"3:add < 5:", "3:add < 6:"}},
      {"step over the top level", 5, {Debugger::StepOver}, {"5:", "6:"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    debugger->ClearAllBreakpoint();
    (void)debugger->OnRunningMode(Debugger::Run);
    Break("dir/a.js", c.breakAt);
    client.next = c.modes;
    EXPECT_EQ(StopsOf(kAdd), c.stops);
  }
}

TEST_F(KXScriptEngineJavascriptDebuggerTest, StepIntoWhileRunningStopsAtTheNextLine) {
  (void)debugger->OnRunningMode(Debugger::StepInto);
  EXPECT_FALSE(debugger->IsExecutionBreaked());
  EXPECT_EQ(StopsOf("var x = 1;\nx++;\n"), (Stops{"1:"}));
}

TEST_F(KXScriptEngineJavascriptDebuggerTest, StacksEndWhereProgramCodeCalledTheScriptAndStepOutThereRuns) {
  R<KXScript> inner;
  ASSERT_EQ(
      world.engine->CreateScript(FileName("inner.js"), u"var inside = 1;\ninside++;\n", world.context, inner, 1, 1), 0);
  world.echo.scriptToRun = &inner;
  Break("inner.js", 1);
  client.next = {Debugger::StepOut};
  EXPECT_EQ(StopsOf("function outer() {\n  echo.RunScript();\n  return 2;\n}\nouter();\nouter();\n"),
            (Stops{"1:", "1:"}));
  EXPECT_EQ(debugger->GetRunningMode(), Debugger::Run);
  delete inner.Get();
}

TEST_F(KXScriptEngineJavascriptDebuggerTest, ListingsDescribeGlobalsLocalsAndThis) {
  world.context->GetGlobals().Set(KXString(u"plain"), R<KXObject>(new GWTestPlain));
  std::vector<std::string> listings;
  auto list = [&](std::vector<unsigned> depths) {
    client.actions.push_back([&, depths] {
      for (unsigned depth : depths) {
        KXString text;
        listings.push_back(debugger->ListAllVariable(depth, text) ? GWTest::FirstKey() : KXTest::Utf8(text));
      }
    });
  };
  list({0});
  list({0, 1, 2});
  Break("dir/a.js", 9);
  Break("dir/a.js", 11);
  EXPECT_EQ(StopsOf("var flag = true;\n"                         // 1
                    "var list = [1, \"a\"];\n"                   // 2
                    "var big = 1234567, quarter = 0.25;\n"       // 3
                    "var nothing = null, f = function () {};\n"  // 4
                    "var o = { k: 'v' };\n"                      // 5
                    "let hidden = 3;\n"                          // 6
                    "function m(p) {\n"                          // 7
                    "  var local = [undefined];\n"               // 8
                    "  return p + local.length;\n"               // 9
                    "}\n"                                        // 10
                    "o.m = m; o.m(1);\n"),                       // 11
            (Stops{"11:", "9:m < 11:"}));
  ASSERT_EQ(listings.size(), 4u);
  // The globals, as names and descriptions; at the top level `this` is the
  // global object, listed again with "this.".
  std::vector<std::pair<std::string, std::string>> const globals = {
      {"echo", "GWTestEcho,0x00000001"}, {"plain", "GWTestPlain,0x00000002"},
      {"flag", "Unknown,AskQuimbo"},     {"list", "Array,2,Number,1,String,a"},
      {"big", "Number,1.23457e+06"},     {"quarter", "Number,0.25"},
      {"nothing", "null,null"},          {"f", "Function,Function"},
      {"o", "Object,AskQuimbo"},         {"m", "Function,Function"}};
  std::string all, allThis;
  for (auto const& [name, description] : globals) {
    all += "," + name + "," + description;
    allThis += ",this." + name + "," + description;
  }
  EXPECT_EQ(listings[0], "<21" + all + ",hidden,Number,3" + allThis + ">");
  EXPECT_EQ(listings[1], "<14" + all + ",p,Number,1,local,Array,1,void,void,this.k,String,v,this.m,Function,Function>");
  EXPECT_EQ(listings[2], listings[0]);
  EXPECT_EQ(listings[3], "ListAllVariable.StackDepth.Invalid");
  delete world.context->GetGlobals().Get(KXString(u"plain")).Get();
}

TEST_F(KXScriptEngineJavascriptDebuggerTest, ListingDepthMustStayInTheScriptsFrames) {
  std::vector<std::string> keys;
  for (unsigned depth : {1u, 0u}) {
    client.actions.push_back([&, depth] {
      KXString text;
      keys.push_back(debugger->ListAllVariable(depth, text) ? GWTest::FirstKey() : "ok");
    });
  }
  Break("dir/a.js", 1);
  EXPECT_EQ(StopsOf("var x = 1;\nx++;\n"), (Stops{"1:"}));
  client.actions.clear();
  EXPECT_EQ(keys, (std::vector<std::string>{"ListAllVariable.StackDepth.Invalid"}));
  KXString text;
  EXPECT_FAILS_WITH(debugger->ListAllVariable(0, text), "ListAllVariable.NotBreaked");
  EXPECT_FAILS_WITH(debugger->EvalScript(u"1", text), "GetValueInfo.NotBreaked");
}

TEST_F(KXScriptEngineJavascriptDebuggerTest, EvaluationsAnswerTextsAndLeaveTheScriptsOwnException) {
  // Every evaluation at the one stop.
  std::vector<std::string> results;
  client.actions = {[&] {
    for (char16_t const* text : {u"x + 1", u"x +", u"undefined", u"({})", u"[1, 2]", u"var y = 5; y * 2"}) {
      KXString result(u"unchanged");
      results.push_back(debugger->EvalScript(text, result) ? GWTest::FirstKey() : KXTest::Utf8(result));
    }
  }};
  Break("dir/a.js", 5);
  // The stop is in a finally block while an exception goes through it.
  client.stops.clear();
  EXPECT_EQ(
      world.Run("var x = 2;\ntry {\n  throw new Error('own');\n} finally {\n  x = 3;\n}\n", nullptr, File("dir/a.js")),
      1);
  EXPECT_EQ(GWTest::FirstKey(), "KXJSReportError");
  EXPECT_EQ(GWTest::Argument(0), "Error: own");
  EXPECT_EQ(client.stops, (Stops{"5:"}));
  EXPECT_EQ(results, (std::vector<std::string>{"3", "Script Failed", "unchanged", "[object Object]", "1,2", "10"}));
}

TEST_F(KXScriptEngineJavascriptDebuggerTest, AnotherThreadsRequestsAreAnsweredByTheStoppedThread) {
  std::string evaluated, listed, afterwards;
  client.actions.push_back([&] {
    std::thread asker = KXSocketTestKit::InSection([&] {
      KXString result, listing;
      evaluated = debugger->EvalScript(u"x * 7", result) ? GWTest::FirstKey() : KXTest::Utf8(result);
      listed = debugger->ListAllVariable(5, listing) ? GWTest::FirstKey() : KXTest::Utf8(listing);
    });
    // The stopped thread's wait, as the server's: it serves what is handed over.
    while (evaluated.empty() || listed.empty()) {
      debugger->ServePending();
      KXThread::Sleep(1);
    }
    KXSocketTestKit::Join(asker);
  });
  Break("dir/a.js", 2);
  EXPECT_EQ(StopsOf("var x = 6;\nx++;\n"), (Stops{"2:"}));
  EXPECT_EQ(evaluated, "42");
  EXPECT_EQ(listed, "ListAllVariable.StackDepth.Invalid");
  // Once the stop is over, a request from another thread fails at once.
  std::thread late = KXSocketTestKit::InSection([&] {
    KXString result;
    afterwards = debugger->EvalScript(u"1", result) ? GWTest::FirstKey() : "answered";
  });
  KXSocketTestKit::Join(late);
  EXPECT_EQ(afterwards, "GetValueInfo.NotBreaked");
}

TEST_F(KXScriptEngineJavascriptDebuggerTest, TimeStoppedDoesNotCountAgainstTheTimeLimit) {
  GWTest::SetTimeout(1);
  client.actions.push_back([] { KXThread::Sleep(1500); });
  Break("dir/a.js", 1);
  EXPECT_EQ(StopsOf("var x = 1;\nx++;\n"), (Stops{"1:"}));
  GWTest::SetTimeout(60);
}

TEST_F(KXScriptEngineJavascriptDebuggerTest, NoCollectionIsScheduledWhileTheDebuggerExists) {
  KXEventSource::SendEvents();
  EXPECT_EQ(StopsOf("1;"), Stops{});
  EXPECT_FALSE(KXEventSource::HasPendingEvents());
  TearDown();
  EXPECT_EQ(world.Run("1;"), 0);
  EXPECT_TRUE(KXEventSource::HasPendingEvents());
  KXEventSource::SendEvents();
  SetUp();
}

TEST_F(KXScriptEngineJavascriptDebuggerTest, TeardownLeavesNothingInTheEngine) {
  Break("dir/a.js", 2);
  (void)debugger->OnRunningMode(Debugger::StepInto);
  TearDown();
  EXPECT_EQ(Debugger::Get(), nullptr);
  client.stops.clear();
  EXPECT_EQ(world.Run(kAdd, nullptr, File("dir/a.js")), 0);
  EXPECT_EQ(client.stops, Stops{});
  // A debugger made again starts afresh.
  SetUp();
  EXPECT_EQ(debugger->GetRunningMode(), Debugger::Run);
  EXPECT_EQ(StopsOf(kAdd), Stops{});
}

}  // namespace
