#pragma once
// KXScriptEngine: one script language behind three abstract operations
// (make a context, compile a text, run a compiled script). Engines are found
// by language name: the first request for a language asks the class
// factories for "KXScriptEngine" + name ("KXScriptEngineJavascript") and the
// answer, an engine or nothing, is kept for the whole run, so a missing
// language is asked for only once. Engines are never deleted.
//
// An engine also keeps the objects that must never be handed to scripts;
// its binding calls CheckObjectAccess before every bound call on an object.

#include "KXObject.h"
#include "KXScript.h"
#include "KXScriptContext.h"
#include "KXString.h"
#include "KXTDictionary.h"
#include "KXTHashtable.h"
#include "KXType.h"

class KXScriptEngine : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// "Javascript", the name under which callers ask for the JavaScript engine.
  static KXString const Javascript;

  KXScriptEngine() = default;
  ~KXScriptEngine() override;

  /// Makes a new context, owned by the caller: 0, or 1 with the engine's reason.
  [[nodiscard]] virtual int CreateContext(R<KXScriptContext>& context) = 0;
  /// Compiles text under the source name `name` in the context; the script
  /// is owned by the caller. The front passes 1 and 1 for firstLine and flag.
  [[nodiscard]] virtual int CreateScript(KXString const& name, KXString const& text, R<KXScriptContext> const& context,
                                         R<KXScript>& script, int firstLine, int flag) = 0;
  /// Runs a compiled script. When resultType is not empty, the script's value
  /// is converted to a boxed object of that type name and returned in result,
  /// which the caller then owns.
  [[nodiscard]] virtual int Execute(R<KXScript> const& script, R<KXObject>& result, KXString const& resultType) = 0;

  /// The engine of a language: 0, or 1 with "Get.UnknownLanguage" (name).
  [[nodiscard]] static int Get(KXString const& language, R<KXScriptEngine>& engine);
  /// Compiles and runs a text once in a new context holding the given global
  /// objects; the context, the script and any value are deleted at the end.
  /// 0, or 1 with the failing step's reason.
  [[nodiscard]] static int Execute(KXString const& text, KXString const& name, KXString const& language,
                                   KXTDictionary<KXString, R<KXObject>> const& globals);
  /// Runs a compiled script of this engine and deletes its value, if any.
  /// The engine's result.
  [[nodiscard]] int Execute(R<KXScript> const& script);
  /// 0 when the object may be handed to scripts; 1 with "CheckObjectAccess"
  /// (the object's type name, "null" for an empty reference) when it is
  /// withheld.
  [[nodiscard]] int CheckObjectAccess(R<KXObject> const& object) const;

  /// The objects that must not be handed to scripts; empty at first.
  KXTHashtable<R<KXObject>> withheldObjects;
};
