// Compiled scripts and error reports: the four arguments of a report (message,
// script name, "line N", the source line without its leading blanks), lines
// shifted by the first line's number, "Unknown" for a line the script does
// not have or a file it is not, reports of compilations and of runs,
// warnings, and the list of opened scripts.

#include "GWTestWorld.h"

namespace {

struct Report {
  std::string message, file, line, code;
};

Report LastReport() {
  return Report{GWTest::Argument(0), GWTest::Argument(1), GWTest::Argument(2), GWTest::Argument(3)};
}

TEST(GWScriptTest, ReportsNameTheScriptTheLineAndItsText) {
  GWTestWorld world;
  struct Case {
    char const* source;
    int firstLine;
    bool compiles;  // the failure comes from the run
    char const* message;
    char const* file;
    char const* line;
    char const* code;
  } const cases[] = {
      // A syntax error on the third line.
      {"var a = 1;\nvar b = 2;\n \t  b +* ;\nvar c;", 1, false, "SyntaxError:", "test.js", "line 3", "b +* ;"},
      // The first line carries the number 10.
      {"var a = 1;\nvar b = 2;\n \t  b +* ;\nvar c;", 10, false, "SyntaxError:", "test.js", "line 12", "b +* ;"},
      // An exception thrown while running, on the last line (no line feed).
      {"var a = 1;\n  throw new Error('boom')", 1, true, "Error: boom", "test.js", "line 2", "throw new Error('boom')"},
      // A thrown value that is no error.
      {"\n\nthrow 5;\n", 1, true, "uncaught exception: 5", "test.js", "line 3", "throw 5;"},
      // A report of a line outside the script.
      {"throw new Error('far', 'test.js', 99);", 1, true, "Error: far", "test.js", "line 99", "Unknown"},
      // A report of another file than the script.
      {"\nthrow new Error('there', 'other.js', 1);", 1, true, "Error: there", "other.js", "line 1", "Unknown"},
      // A warning before the error does not hide it.
      {"function m() {\n  'use asm';\n  return 5;\n}\n(", 1, false, "SyntaxError:", "test.js", "line 5", "("},
      // Runaway recursion is an error of the script, not a crash.
      {"function f() { return f() + 1; }\nf();", 1, true, "InternalError: too much recursion", "test.js", "line 1",
       "function f() { return f() + 1; }"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.source);
    int const compiled = world.Compile(c.source, "test.js", c.firstLine);
    EXPECT_EQ(compiled, c.compiles ? 0 : 1);
    if (c.compiles) {
      EXPECT_EQ(world.Execute(), 1);
    }
    ASSERT_EQ(GWTest::FirstKey(), "KXJSReportError");
    Report const r = LastReport();
    EXPECT_EQ(r.message.rfind(c.message, 0), 0u) << r.message;
    EXPECT_EQ(r.file, c.file);
    EXPECT_EQ(r.line, c.line);
    EXPECT_EQ(r.code, c.code);
  }
  // A failed compilation makes no script.
  EXPECT_EQ(world.Compile("(", "bad.js"), 1);
  EXPECT_EQ(world.script.Get(), nullptr);
}

TEST(GWScriptTest, AReportOutsideAnyScriptRunKeepsUnknown) {
  GWTestWorld inner;
  ASSERT_EQ(inner.Compile("\n\nnull.x;", "inner.js"), 0);
  EXPECT_EQ(inner.Execute(), 1);
  EXPECT_EQ(GWTest::Argument(1), "inner.js");
  EXPECT_EQ(GWTest::Argument(2), "line 3");
  EXPECT_EQ(GWTest::Argument(3), "null.x;");
  // Once no script of the context runs, a report of that context finds none.
  KXJSReportError(inner.Context()->_GetPrivateData(), "late", nullptr);
  EXPECT_EQ(GWTest::Argument(0), "late");
  EXPECT_EQ(GWTest::Argument(2), "line 0");
  EXPECT_EQ(GWTest::Argument(3), "Unknown");
}

TEST(GWScriptTest, OpenedScriptsAreListedOnceWhileOneOfTheNameLives) {
  GWTestWorld world;
  auto listed = [](char const* name) {
    int n = 0;
    for (KXString const& s : KXScriptEngineJavascript::GetAllOpenedScript()) n += KXTest::Utf8(s) == name;
    return n;
  };
  R<KXScript> first, second;
  ASSERT_EQ(world.engine->CreateScript(KXString(u"twice.js"), KXString(u"1"), world.context, first, 1, 1), 0);
  ASSERT_EQ(world.engine->CreateScript(KXString(u"twice.js"), KXString(u"2"), world.context, second, 1, 1), 0);
  EXPECT_EQ(listed("twice.js"), 1);
  delete first.Get();
  EXPECT_EQ(listed("twice.js"), 1);
  delete second.Get();
  EXPECT_EQ(listed("twice.js"), 0);
  // A script that does not compile is never listed.
  EXPECT_EQ(world.Compile("(", "broken.js"), 1);
  EXPECT_EQ(listed("broken.js"), 0);
}

TEST(GWScriptTest, AScriptDeletedDuringItsOwnRunFinishesIt) {
  GWTestWorld world;
  std::string result;
  ASSERT_EQ(world.Run("echo.DeleteScript(); var after = [1, 2, 3].map(function (x) { return x * 2; });"
                      "echo.Note('after'); after.join(',')",
                      &result),
            0);
  EXPECT_EQ(world.script.Get(), nullptr);
  EXPECT_EQ(result, "2,4,6");
  EXPECT_EQ(world.echo.notes, "after;");
  GWTest::CollectAll();  // its compiled form goes with the next collection
}

TEST(GWScriptTest, WarningsAreReportedButFailNothing) {
  GWTestWorld world;
  KXError::GetLastError().Clear();
  std::string value;
  ASSERT_EQ(world.Run("function m() {\n  'use asm';\n  return 5;\n}\n'compiled'", &value), 0);
  EXPECT_EQ(value, "compiled");
  EXPECT_EQ(GWTest::FirstKey(), "KXJSReportError");
  EXPECT_EQ(GWTest::Argument(0).rfind("asm.js type error:", 0), 0u) << GWTest::Argument(0);
  EXPECT_EQ(GWTest::Argument(2), "line 3");
  EXPECT_EQ(GWTest::Argument(3), "return 5;");
}

}  // namespace
