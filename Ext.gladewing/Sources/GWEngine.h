#pragma once
// What the engine's sources share: SpiderMonkey's interface, the private data
// of a context, the binding of a wrapper, and small text helpers.
//
// SpiderMonkey's headers change their layouts with DEBUG, which Debian's
// library is built without: no file of this module may define it (a debug
// switch of ours would be named KX_GW_DEBUG).

// GCC 12 takes the engine's stack roots, which link themselves into the
// context for their scope, for dangling pointers.
#pragma GCC diagnostic push
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
#include <jsapi.h>
#include <jsfriendapi.h>
#include <js/Array.h>
#include <js/CompilationAndEvaluation.h>
#include <js/Conversions.h>
#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/GCAPI.h>
#include <js/Initialization.h>
#include <js/Interrupt.h>
#include <js/Object.h>
#include <js/PropertyAndElement.h>
#include <js/Realm.h>
#include <js/SourceText.h>
#include <js/Stack.h>
#include <js/String.h>
#include <js/Warnings.h>
#pragma GCC diagnostic pop

#include "KXScriptEngineJavascriptContext.h"
#include "KXScriptEngineJavascriptScript.h"
#include "KXString.h"

/// The engine objects of a context. The context holds one reference, each
/// execution in progress one more; the last release lets the global go.
struct GWScriptContext::PrivateData {
  PrivateData(JSContext* context, JS::HandleObject globalObject, GWScriptContext* owner);
  PrivateData(PrivateData const&) = delete;
  PrivateData& operator=(PrivateData const&) = delete;

  void AddRef() { ++refCount; }
  /// Drops a reference; the last one forgets the context's script list and
  /// deletes the record. Returns the new count.
  KXInteger Release();
  /// The wrapper class of a program class name, made on first need and
  /// shared by every context.
  static JSClass const* _RegisterClass(KXString const& className);

  JS::PersistentRootedObject global;
  JSContext* engineContext;
  /// The GWScriptContext; reads null once it is deleted.
  R<GWScriptContext> context;
  KXInteger refCount = 1;
};

/// One wrapper's link to its program object, owned by the wrapper (reserved
/// slot 0) and freed when the collector finalizes it.
struct GWBinding {
  GWBinding(R<KXObject> const& o, GWScriptContext* c, JSObject* w) : object(o), context(c), wrapper(w) {}

  R<KXObject> object;
  R<GWScriptContext> context;
  /// The wrapper, held weakly: brought up to date after every collection,
  /// null once the wrapper is being finalized.
  JS::Heap<JSObject*> wrapper;
};

/// While one lives, the "Finalize" calls of finalized wrappers wait: the
/// code it guards holds places in the context's tables or the context
/// itself across allocations that may collect. The last one to end runs
/// the calls that waited.
class GWFinalizeHold {
 public:
  GWFinalizeHold();
  ~GWFinalizeHold();
  GWFinalizeHold(GWFinalizeHold const&) = delete;
  GWFinalizeHold& operator=(GWFinalizeHold const&) = delete;
};

namespace GW {

/// The characters of an engine string (a string holding U+0000 ends there).
[[nodiscard]] bool ToKXString(JSContext* cx, JSString* string, KXString& out);
/// A new engine string of the text's characters; null on failure.
JSString* NewString(JSContext* cx, KXString const& text);
/// The text as UTF-8 of at most 1,023 bytes (whole characters).
std::string ShortUTF8(KXString const& text);
/// A property key for the text, exactly its characters.
[[nodiscard]] bool ToId(JSContext* cx, KXString const& text, JS::MutableHandleId id);
/// Deletes the boxes among a method's results (results true) or inputs
/// (false) whose argument is a value (a type not ending in "Ref"); program
/// objects are never deleted.
void DeleteValueBoxes(KXScript::Method const& method, KXTList<R<KXObject>>& boxes, bool results);

}  // namespace GW
