#pragma once
// KXScriptContext: the global objects of one script execution context, by
// name. Each engine derives its own context class from it and makes its
// contexts (KXScriptEngine::CreateContext); the references are non-owning.

#include "KXObject.h"
#include "KXString.h"
#include "KXTDictionary.h"
#include "KXType.h"

class KXScriptContext : public KXObject {
  KX_DECLARE_TYPE()

 public:
  KXScriptContext() = default;
  ~KXScriptContext() override;

  /// The global objects, for reading and changing in place.
  KXTDictionary<KXString, R<KXObject>>& GetGlobals() { return globals; }
  /// Replaces the global objects by a copy of the dictionary.
  void SetGlobals(KXTDictionary<KXString, R<KXObject>> const& dictionary) { globals = dictionary; }

  KXTDictionary<KXString, R<KXObject>> globals;
};
