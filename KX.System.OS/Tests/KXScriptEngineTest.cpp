// The script engine front: one engine per language through the class
// factories, a missing language remembered as missing, the one-call Execute
// that deletes its context, script and value on every road, and the refusal
// of withheld objects. A small fake engine stands in for a real language.

#include "KXScriptEngine.h"

#include <gtest/gtest.h>

#include "KXError.h"
#include "KXFactories.h"

namespace {

char const kFakeSource[] = "KX.System.OS/Tests/FakeEngine";

int gLiveContexts = 0;
int gLiveScripts = 0;
int gLiveValues = 0;
int gEnginesMade = 0;
int gNullRequests = 0;
KXTList<KXString> gSeenGlobals;

struct Value : KXObject {
  Value() { ++gLiveValues; }
  ~Value() override { --gLiveValues; }
};

class FakeContext : public KXScriptContext {
 public:
  FakeContext() { ++gLiveContexts; }
  ~FakeContext() override { --gLiveContexts; }
};

class FakeScript : public KXScript {
 public:
  FakeScript() { ++gLiveScripts; }
  ~FakeScript() override { --gLiveScripts; }
  KXString text;
  R<KXScriptContext> context;
};

// Its language: "value" yields a new object, "fail" fails when run,
// "syntax error" fails to compile (after making a script object, as an
// engine may), "globals" notes the names of the context's global objects.
class FakeEngine : public KXScriptEngine {
 public:
  int CreateContext(R<KXScriptContext>& context) override {
    context = new FakeContext;
    return 0;
  }
  int CreateScript(KXString const& name, KXString const& text, R<KXScriptContext> const& context, R<KXScript>& script,
                   int firstLine, int flag) override {
    EXPECT_EQ(firstLine, 1);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(name, u"test.js");
    auto* made = new FakeScript;
    made->text = text;
    made->context = context;
    script = made;
    if (text == u"syntax error") {
      KXError::SetNonSystemError(kFakeSource, __LINE__, "CreateScript.Syntax");
      return 1;
    }
    return 0;
  }
  int Execute(R<KXScript> const& script, R<KXObject>& result, KXString const& resultType) override {
    EXPECT_TRUE(resultType.IsEmpty());
    auto* s = static_cast<FakeScript*>(script.Get());
    if (s->text == u"fail") {
      KXError::SetNonSystemError(kFakeSource, __LINE__, "Execute.Thrown");
      return 1;
    }
    if (s->text == u"value") result = new Value;
    if (s->text == u"globals") {
      KXTDictionary<KXString, R<KXObject>> const& globals = s->context->GetGlobals();
      for (KXInteger i = 0; i < globals.GetCount(); ++i) gSeenGlobals.Add(globals.KeyAt(i));
    }
    return 0;
  }
};

int const kRegistered = [] {
  (void)KXRegisterScriptEngine(KXString(u"KXScriptEngineFake"), []() -> KXObject* {
    ++gEnginesMade;
    return new FakeEngine;
  });
  (void)KXRegisterScriptEngine(KXString(u"KXScriptEngineNothing"), []() -> KXObject* {
    ++gNullRequests;
    return nullptr;
  });
  // A registered class that is not an engine serves nobody.
  (void)KXRegisterScriptEngine(KXString(u"KXScriptEngineNotAnEngine"), []() -> KXObject* { return new Value; });
  return 0;
}();

TEST(KXScriptEngineTest, OneEnginePerLanguageAndMissingOnesAreRemembered) {
  EXPECT_EQ(KXScriptEngine::Javascript, u"Javascript");
  R<KXScriptEngine> first, second;
  ASSERT_EQ(KXScriptEngine::Get(KXString(u"Fake"), first), 0);
  ASSERT_EQ(KXScriptEngine::Get(KXString(u"Fake"), second), 0);
  EXPECT_NE(first.Get(), nullptr);
  EXPECT_EQ(first.Get(), second.Get());
  EXPECT_EQ(gEnginesMade, 1);

  for (char16_t const* language : {u"Nothing", u"NotAnEngine", u"Klingon"}) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      R<KXScriptEngine> engine;
      EXPECT_EQ(KXScriptEngine::Get(KXString(language), engine), 1);
      EXPECT_EQ(engine.Get(), nullptr);
      KXError const& error = KXError::GetLastError();
      ASSERT_EQ(error.GetCount(), 1);
      EXPECT_STREQ(error[0].key, "Get.UnknownLanguage");
      ASSERT_EQ(error[0].arguments.GetCount(), 1);
      EXPECT_EQ(error[0].arguments[0], language);
    }
  }
  EXPECT_EQ(gNullRequests, 1);
  EXPECT_EQ(gLiveValues, 0);  // the object that was no engine was deleted
}

TEST(KXScriptEngineTest, OneCallExecuteCleansUpOnEveryRoad) {
  KXObject window, document;
  KXTDictionary<KXString, R<KXObject>> globals;
  globals.Set(KXString(u"window"), R<KXObject>(&window));
  globals.Set(KXString(u"document"), R<KXObject>(&document));
  KXString const name(u"test.js"), fake(u"Fake");

  gSeenGlobals.RemoveAll();
  ASSERT_EQ(KXScriptEngine::Execute(KXString(u"globals"), name, fake, globals), 0);
  ASSERT_EQ(gSeenGlobals.GetCount(), 2);
  EXPECT_EQ(gSeenGlobals[0], u"window");
  EXPECT_EQ(gSeenGlobals[1], u"document");

  // The script's value is deleted, and so are the script and the context.
  ASSERT_EQ(KXScriptEngine::Execute(KXString(u"value"), name, fake, globals), 0);
  EXPECT_EQ(gLiveValues, 0);
  EXPECT_EQ(gLiveScripts, 0);
  EXPECT_EQ(gLiveContexts, 0);

  struct Case {
    char16_t const* text;
    char16_t const* language;
    char const* key;
  } const failures[] = {{u"fail", u"Fake", "Execute.Thrown"},
                        {u"syntax error", u"Fake", "CreateScript.Syntax"},
                        {u"value", u"Klingon", "Get.UnknownLanguage"}};
  for (Case const& c : failures) {
    EXPECT_EQ(KXScriptEngine::Execute(KXString(c.text), name, KXString(c.language), globals), 1);
    EXPECT_STREQ(KXError::GetLastError().GetFirstKey(), c.key);
    EXPECT_EQ(gLiveScripts, 0);
    EXPECT_EQ(gLiveContexts, 0);
  }

  // A compiled script run by the member Execute: the value is dropped.
  R<KXScriptEngine> engine;
  ASSERT_EQ(KXScriptEngine::Get(fake, engine), 0);
  R<KXScriptContext> context;
  ASSERT_EQ(engine->CreateContext(context), 0);
  R<KXScript> script;
  ASSERT_EQ(engine->CreateScript(name, KXString(u"value"), context, script, 1, 1), 0);
  EXPECT_EQ(engine->Execute(script), 0);
  EXPECT_EQ(gLiveValues, 0);
  delete script.Get();
  delete context.Get();
}

TEST(KXScriptEngineTest, WithheldObjectsAreRefused) {
  R<KXScriptEngine> engine;
  ASSERT_EQ(KXScriptEngine::Get(KXString(u"Fake"), engine), 0);
  KXObject open;
  KXScriptContext secret;

  EXPECT_EQ(engine->CheckObjectAccess(R<KXObject>()), 0);
  EXPECT_EQ(engine->CheckObjectAccess(R<KXObject>(&secret)), 0);

  engine->withheldObjects.Insert(R<KXObject>(&secret));
  engine->withheldObjects.Insert(R<KXObject>());
  EXPECT_EQ(engine->CheckObjectAccess(R<KXObject>(&open)), 0);

  struct Case {
    R<KXObject> object;
    char16_t const* typeName;
  } const refused[] = {{R<KXObject>(&secret), u"KXScriptContext"}, {R<KXObject>(), u"null"}};
  for (Case const& c : refused) {
    EXPECT_EQ(engine->CheckObjectAccess(c.object), 1);
    KXError const& error = KXError::GetLastError();
    ASSERT_EQ(error.GetCount(), 1);
    EXPECT_STREQ(error[0].key, "CheckObjectAccess");
    ASSERT_EQ(error[0].arguments.GetCount(), 1);
    EXPECT_EQ(error[0].arguments[0], c.typeName);
  }
  engine->withheldObjects.RemoveAll();
}

}  // namespace
