#include "KXScriptEngine.h"

#include "KXError.h"
#include "KXFactories.h"

KX_DEFINE_TYPE(KXScriptEngine, KXObject)

namespace {

char const kSource[] = "KX.System.OS/Sources/KXScriptEngine";

// Language name to engine; a language the factories did not know keeps a
// null entry. Made on first use and never destroyed, like the engines.
KXTDictionary<KXString, R<KXScriptEngine>>& Engines() {
  static auto* engines = new KXTDictionary<KXString, R<KXScriptEngine>>;
  return *engines;
}

}  // namespace

KXString const KXScriptEngine::Javascript(u"Javascript");

KXScriptEngine::~KXScriptEngine() = default;

int KXScriptEngine::Get(KXString const& language, R<KXScriptEngine>& engine) {
  int found;
  R<KXScriptEngine>* entry = Engines().GetCreate(language, found);
  if (!found) {
    KXString className(u"KXScriptEngine");
    className += language;
    KXObject* made = KXScriptEngineFactory(className);
    R<KXScriptEngine> typed;
    typed.SafeSet(made);
    // A registered class that is not an engine cannot serve: drop it.
    if (made && !typed) delete made;
    entry = Engines().GetCreate(language, found);
    *entry = typed;
  }
  engine = *entry;
  if (engine) return 0;
  KXError::SetNonSystemError(kSource, __LINE__, "Get.UnknownLanguage") << language;
  return 1;
}

int KXScriptEngine::Execute(KXString const& text, KXString const& name, KXString const& language,
                            KXTDictionary<KXString, R<KXObject>> const& globals) {
  R<KXScriptEngine> engine;
  if (Get(language, engine)) return 1;
  R<KXScriptContext> made;
  if (engine->CreateContext(made)) return 1;
  KXObjectDeleteHandler<KXScriptContext> context(made);
  context->SetGlobals(globals);
  R<KXScript> compiled;
  int failed = engine->CreateScript(name, text, made, compiled, 1, 1);
  // Deleted before the context, also when the compilation failed half-way.
  KXObjectDeleteHandler<KXScript> script(compiled);
  if (failed) return 1;
  return engine->Execute(compiled);
}

int KXScriptEngine::Execute(R<KXScript> const& script) {
  R<KXObject> result;
  int failed = Execute(script, result, KXString());
  delete result.GetObject();
  return failed;
}

int KXScriptEngine::CheckObjectAccess(R<KXObject> const& object) const {
  if (withheldObjects.GetIndex(object) < 0) return 0;
  KXObject const* o = object.GetObject();
  KXError::SetNonSystemError(kSource, __LINE__, "CheckObjectAccess") << (o ? o->GetType().GetName() : KXString(u"null"));
  return 1;
}
