#pragma once
// GWScriptContext: the world in which the scripts of one owner run: a global
// object in a realm of its own, with the language's standard classes, the
// owner's globals (bound anew at each execution) and the wrappers through
// which scripts see program objects.
//
// A wrapper is an engine object of one class per program class name. Its
// reserved slot holds its binding (the program object and the context that
// made it); each of its functions carries, in a reserved slot of its own, the
// method record it calls. The context finds the wrapper of an object through
// a table whose entries hold the wrapper weakly: the table roots nothing, is
// brought up to date after every collection (the collector moves objects),
// and loses an entry when its wrapper is finalized. A wrapper therefore lives
// as long as scripts reach it; its program object may be deleted before it,
// after which calls through it fail.
//
// When the collector finalizes a wrapper whose program object lives and
// whose class has a script method "Finalize", that method runs once, right
// after the collection: a finalizer itself may neither run scripts nor make
// engine objects.
//
// The realm's private pointer leads to the context's counted private data,
// which every execution in progress holds too: a context deleted by its own
// script keeps its engine objects until that run ends, while its functions
// at once find no context any more.
//
// Errors of this file are recorded under "KXScriptEngineJavascriptContext".

#include <js/TypeDecls.h>

#include "KXBoxing.h"
#include "KXEvent.h"
#include "KXScriptContext.h"
#include "KXString.h"
#include "KXTDictionary.h"

class KXEventSource;
struct GWBinding;

class GWScriptContext : public KXScriptContext {
  KX_DECLARE_TYPE()

 public:
  /// The engine objects of a context, shared with the executions running in
  /// it (defined with the engine's sources).
  struct PrivateData;

  /// "GWScriptContext::GC": a request for a collection, posted (coalesced)
  /// after executions on GetGCEventSource; its delivery runs the engine's
  /// collection heuristics once.
  static KXEvent const GC;

  GWScriptContext();
  ~GWScriptContext() override;

  /// Makes the global object and the standard classes in the engine context
  /// cx: 0, or 1 with "CreateContext.JS_NewObject". Called once.
  [[nodiscard]] int Create(JSContext* cx);

  /// The wrapper of the object in this context, made on first need (its
  /// class, its functions). A null or deleted object gives null and 0.
  /// 1 with "ScriptContext.RegisterObject.Failed".
  [[nodiscard]] int RegisterObject(R<KXObject> const& object, JS::MutableHandle<JSObject*> wrapper);
  /// The program object of a wrapper of this context; null for any other
  /// object, and once the program object is deleted.
  R<KXObject> GetObject(JSObject* wrapper) const;
  /// The binding of a wrapper made by any context, or null when the object
  /// is not a wrapper.
  static GWBinding* _GetBinding(JSObject* object);

  /// The engine context and the global object; null before Create.
  JSContext* GetJSContext() const;
  JSObject* GetJSGlobal() const;
  PrivateData* _GetPrivateData() const { return _privateData; }

  /// Converts a script value to a program value of the type named (a boxed
  /// value the caller deletes, a program object, or null): 0, or 1 with
  /// "GWScriptContext.ConvertJStoKX.InvalidType" (nothing recorded when a
  /// reference type receives an object that is not a wrapper of this
  /// context), out unchanged.
  [[nodiscard]] int ConvertJStoKX(JS::Handle<JS::Value> value, KXString const& type, R<KXObject>& out);
  /// Converts a method's result to a script value by the declared type of
  /// its output: 0; 1 (nothing recorded) when the type has no conversion.
  /// A reference whose wrapper cannot be made leaves undefined, with the
  /// reason in the error list, and answers 0.
  [[nodiscard]] int ConvertKXtoJS(KXString const& type, R<KXObject> const& value, JS::MutableHandle<JS::Value> out);
  /// Converts a global's object by its kind (a box, or any other object,
  /// which is wrapped): 0, or 1 with
  /// "KXScriptEngineJavascript.Execute.Boxing.Invalid" or the wrapper's error.
  [[nodiscard]] int ConvertGlobal(R<KXObject> const& value, JS::MutableHandle<JS::Value> out);

  /// The source on which GC is posted; its listener is made with it.
  static KXEventSource& GetGCEventSource();
  static KXEvent const& GetGCEvent() { return GC; }

  /// The native function behind every method of every wrapper.
  static bool _NativeCallback(JSContext* cx, unsigned argc, JS::Value* vp);
  /// Installs the collector's callbacks of the engine context (the weak
  /// tables, the "Finalize" calls); called once when it is made.
  static void _InstallGCCallbacks(JSContext* cx);
  /// Runs the "Finalize" calls of the wrappers finalized so far, unless
  /// engine code that must not be disturbed is under way.
  static void _RunPendingFinalizers();
  /// Drops the wrapper's entry of this context's table, if it is the
  /// binding's own.
  void _Forget(GWBinding* binding);

 private:
  /// Program object to its wrapper's binding (GWBinding*).
  KXTDictionary<R<KXObject>, KXPointer> _objectToJS;
  PrivateData* _privateData = nullptr;
};

/// A script object held by program code ("scriptobject"): the box keeps the
/// object alive and follows it when the collector moves it, for the box's
/// whole life.
template <>
class KXBoxing<JSObject*> : public KXBoxingBase {
 public:
  explicit KXBoxing(JSObject* object);
  ~KXBoxing() override;
  KXBoxing(KXBoxing const&) = delete;
  KXBoxing& operator=(KXBoxing const&) = delete;

  /// A new box holding the object; the receiver deletes it.
  static R<KXObject> Box(JSObject* object);
  /// The object inside the referenced box (taken to be one), or null when
  /// the reference reads null.
  static JSObject* Unbox(R<KXObject> const& ref);
  /// Where the box holds its object when the object is such a box; null
  /// otherwise. The place stays valid while the box lives.
  static JSObject* const* Check(R<KXObject> const& ref);
  static void const* Tag() { return &_type; }
  void const* GetBoxingType() const override { return Tag(); }

 private:
  JS::PersistentRooted<JSObject*>* _root;
  static char const _type;
};
