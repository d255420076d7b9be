// Values between scripts and program code, as one table. Each row calls a
// bound method through the engine (or reads a global); rows without an
// expected text take theirs from node, which computes the language's
// ToString, ToNumber, ToInt32 and single-precision rounding of the same
// argument; the others state what the binding itself decides (refusals,
// references, script objects, missing results).

#include <string>

#include "GWTestWorld.h"
#include "KXTestKit.h"

namespace {

struct Row {
  char const* method;    // echo's method; null: `argument` is the whole expression
  char const* argument;  // script source
  char const* expected;  // null: node's answer
};

Row const kRows[] = {
    // "int": ToInt32.
    {"EchoInt", "3.9", nullptr},
    {"EchoInt", "-3.9", nullptr},
    {"EchoInt", "'0x10'", nullptr},
    {"EchoInt", "true", nullptr},
    {"EchoInt", "4294967297", nullptr},
    {"EchoInt", "'12'", nullptr},
    {"EchoInt", "2147483648", nullptr},
    {"EchoInt", "-2147483649", nullptr},
    {"EchoInt", "1e21", nullptr},
    {"EchoInt", "null", nullptr},
    {"EchoInt", "undefined", nullptr},
    {"EchoInt", "NaN", nullptr},
    {"EchoInt", "-Infinity", nullptr},
    {"EchoInt", "'abc'", nullptr},
    {"EchoInt", "[7]", nullptr},
    {"EchoInt", "{valueOf: function () { return 42.7; }}", nullptr},
    {"EchoInt", "Symbol('s')", "throws Unhandled type [int]"},
    {"EchoInt", "{valueOf: function () { throw new Error('no'); }}", "throws Unhandled type [int]"},
    // "double": ToNumber.
    {"EchoDouble", "'12.5'", nullptr},
    {"EchoDouble", "' 7 '", nullptr},
    {"EchoDouble", "null", nullptr},
    {"EchoDouble", "undefined", nullptr},
    {"EchoDouble", "'1e400'", nullptr},
    {"EchoDouble", "-0", nullptr},
    {"EchoDouble", "[]", nullptr},
    {"EchoDouble", "new Date(5)", nullptr},
    {"EchoDouble", "1.7976931348623157e308", nullptr},
    // "float": ToNumber rounded to single precision, infinite beyond its range.
    {"EchoFloat", "0.1", nullptr},
    {"EchoFloat", "1e39", nullptr},
    {"EchoFloat", "-1e39", nullptr},
    {"EchoFloat", "3.4028234663852886e38", nullptr},
    {"EchoFloat", "3.4028235677973366e38", nullptr},
    {"EchoFloat", "3.40282356779733e38", nullptr},
    {"EchoFloat", "-3.4028235677973362e38", nullptr},
    {"EchoFloat", "1e-46", nullptr},
    {"EchoFloat", "NaN", nullptr},
    {"EchoFloat", "'2.5'", nullptr},
    // "KXString": ToString.
    {"EchoString", "null", nullptr},
    {"EchoString", "undefined", nullptr},
    {"EchoString", "12.5", nullptr},
    {"EchoString", "-0", nullptr},
    {"EchoString", "1e21", nullptr},
    {"EchoString", "0.000001", nullptr},
    {"EchoString", "1e-7", nullptr},
    {"EchoString", "{}", nullptr},
    {"EchoString", "[1, [2, 3]]", nullptr},
    {"EchoString", "{toString: function () { return 'mine'; }}", nullptr},
    {"EchoString", "'h\\u00e9llo \\ud83d\\ude00'", nullptr},
    {"EchoString", "Symbol('s')", "throws Unhandled type [KXString]"},
    // Lists: an object with a length, each element converted as above.
    {"EchoStrings", "[1, null]", nullptr},
    {"EchoStrings", "[]", nullptr},
    {"EchoStrings", "['a', undefined, {}, 2.5]", nullptr},
    {"EchoStrings", "{length: 2, 0: 'x'}", nullptr},
    {"EchoStrings", "'abc'", "throws Unhandled type [KXTList<KXString>]"},
    {"EchoStrings", "null", "throws Unhandled type [KXTList<KXString>]"},
    {"EchoInts", "[3.9, -3.9, '0x10', true, 4294967297, NaN, -2147483649]", nullptr},
    {"EchoInts", "5", "throws Unhandled type [KXTList<int>]"},
    {"EchoInts", "undefined", "throws Unhandled type [KXTList<int>]"},
    {"EchoDoubles", "[1, '2', null, undefined, '1e400']", nullptr},
    {"EchoDoubles", "[Symbol('s')]", "throws Unhandled type [KXTList<double>]"},
    {"EchoFloats", "[0.1, 1e39, -1e39, 3.4028234663852886e38]", nullptr},
    {"EchoFloats", "true", "throws Unhandled type [KXTList<float>]"},
    // Program objects: wrappers of this context only; null and undefined as null.
    {nullptr, "echo.EchoRef(echo) === echo", "true"},
    {"EchoRef", "undefined", "null"},
    {"EchoRef", "null", "null"},
    {"EchoRef", "{}", "throws Unhandled type [KXObjectRef]"},
    {"EchoRef", "foreign", "throws Unhandled type [KXObjectRef]"},
    {nullptr, "echo.EchoObjects([echo, foreign, {}, 5, undefined]).map(function (o) { return o === echo || o; })",
     "[true,null,null,null,null]"},
    {"EchoObjects", "[echo, null]", "throws Unhandled type [KXTList<KXObjectRef>]"},
    {"EchoObjects", "7", "throws Unhandled type [KXTList<KXObjectRef>]"},
    // Script objects pass unchanged.
    {nullptr, "(function (f) { return echo.EchoScriptObject(f) === f; })(function () {})", "true"},
    {"EchoScriptObject", "null", "null"},
    {"EchoScriptObject", "'text'", "throws Unhandled type [scriptobject]"},
    // Results: a missing text is empty; numbers beyond small integers.
    {"NoText", "", "\"\""},
    {"Big", "", "2000000000"},
    // Globals, by the kind of their box.
    {nullptr, "[real, single, integer, text, list]", "[2.5,0.25,-3,\"t\",[\"a\",\"b\"]]"},
};

// The harness: each row a function, each answer shown on a line of
// `answers` (numbers that JSON cannot show, as their text).
std::string Harness(bool forNode) {
  std::string rows;
  for (Row const& row : kRows) {
    std::string call;
    if (forNode && row.expected)
      call = "null";  // the binding's own rule: node is not asked
    else if (!row.method)
      call = row.argument;
    else
      call = std::string(forNode ? "model." : "echo.") + row.method + "(" + row.argument + ")";
    rows += "  function () { return " + call + "; },\n";
  }
  return "function show(x) {\n"
         "  return JSON.stringify(x, function (k, v) {\n"
         "    if (typeof v === 'number' && !isFinite(v)) return String(v);\n"
         "    if (typeof v === 'number' && Object.is(v, -0)) return '-0';\n"
         "    return v;\n"
         "  });\n"
         "}\n"
         "var rows = [\n" +
         rows +
         "];\n"
         "var answers = rows.map(function (row) {\n"
         "  try { return show(row()); } catch (e) { return 'throws ' + e.message; }\n"
         "}).join('\\n');\n";
}

// What node answers: the language's own conversions of each argument.
std::string const kNodeModel =
    "function list(v, f) { var out = []; for (var i = 0; i < v.length; i++) out.push(f(v[i])); return out; }\n"
    "function toInt32(v) { return v | 0; }\n"
    "function toFloat(v) { return Math.fround(Number(v)); }\n"
    "var model = {\n"
    "  EchoInt: toInt32, EchoDouble: Number, EchoFloat: toFloat, EchoString: String,\n"
    "  EchoStrings: function (v) { return list(v, String); },\n"
    "  EchoInts: function (v) { return list(v, toInt32); },\n"
    "  EchoDoubles: function (v) { return list(v, Number); },\n"
    "  EchoFloats: function (v) { return list(v, toFloat); },\n"
    "};\n";

std::vector<std::string> Lines(std::string const& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

TEST(GWConvertTest, EveryConversionAgainstTheLanguagesOwn) {
  KX_REQUIRE_PROGRAM("node", "nodejs");
  KXTest::RunResult node = KXTest::Run({"node", "-e", kNodeModel + Harness(true) + "console.log(answers);"});
  ASSERT_EQ(node.status, 0) << node.err;
  std::vector<std::string> const oracle = Lines(node.out);
  ASSERT_EQ(oracle.size(), std::size(kRows));

  GWTestWorld world, other;
  // Globals of each kind, and a wrapper of another context.
  KXTList<KXString> words;
  words.Add(KXString(u"a"));
  words.Add(KXString(u"b"));
  JSContext* cx = GWTest::Runtime();
  JS::RootedObject foreign(cx);
  ASSERT_EQ(other.Context()->RegisterObject(R<KXObject>(&other.echo), &foreign), 0);
  R<KXObject> const boxes[] = {KXBoxing<KXDouble>::Box(2.5),     KXBoxing<KXFloat>::Box(0.25f),
                               KXBoxing<KXInteger>::Box(-3),     KXBoxing<KXString>::Box(KXString(u"t")),
                               KXBoxing<KXTList<KXString>>::Box(words), KXBoxing<JSObject*>::Box(foreign)};
  char16_t const* const names[] = {u"real", u"single", u"integer", u"text", u"list", u"foreign"};
  for (size_t i = 0; i < std::size(boxes); ++i) world.context->GetGlobals().Set(KXString(names[i]), boxes[i]);

  std::string ours;
  ASSERT_EQ(world.Run(Harness(false) + "answers", &ours), 0) << GWTest::FirstKey() << " " << GWTest::Argument(0);
  std::vector<std::string> const answers = Lines(ours);
  ASSERT_EQ(answers.size(), std::size(kRows));
  for (size_t i = 0; i < std::size(kRows); ++i) {
    Row const& row = kRows[i];
    std::string const expected = row.expected ? row.expected : oracle[i];
    EXPECT_EQ(answers[i], expected) << (row.method ? row.method : "") << "(" << row.argument << ")";
  }
  for (R<KXObject> const& box : boxes) delete box.Get();
}

}  // namespace
