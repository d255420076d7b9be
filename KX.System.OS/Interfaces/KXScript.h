#pragma once
// KXScript: the registry of the methods that scripts may call on the
// program's classes, and the base class of compiled scripts.
//
// The generated script interface fills one table per bound class with that
// class's own methods (name, arguments, invoker). A script engine asks for
// the expanded table of an object's type: its own methods, then those of its
// parent, and so on up to KXObject, made once per type on first request.
// Methods are found by name through a per-type index in which the entry
// farthest up the class tree wins. Code may add and remove methods of one
// type at run time; that changes only that type's expanded table.
//
// Method records are allocated one by one and never freed nor moved, also
// when methods are added or removed: an engine keeps pointers to the records
// of the functions it defined, and those stay valid for the whole run (a
// removed record is parked, not freed).
//
// Invokers unbox their inputs through GetTarget, GetInput and GetInputRef,
// which check the kind of every object before using it: a missing input, a
// box of another type or an object of another class fails with an error,
// never reads garbage.
//
// Everything here runs under the main-thread section; there is no lock.

#include "KXBoxing.h"
#include "KXObject.h"
#include "KXString.h"
#include "KXTDictionary.h"
#include "KXTList.h"
#include "KXType.h"

class KXScriptClass;

class KXScript : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// One argument of a bound method.
  struct Argument {
    /// "i" + name for an input, "o" + name for an output, by convention.
    KXString name;
    /// "int", "float", "double", "KXString", "KXTList<KXString>",
    /// "KXTList<double>", "KXTList<KXObjectRef>", "KXObjectRef",
    /// "scriptobject", or a class name followed by "Ref".
    KXString type;
    /// 0 for an input, 1 for an output.
    KXInteger output = 0;

    /// 1 when the type does not end in "Ref" (the argument travels as a boxed
    /// copy that the caller deletes), 0 for a reference to an object.
    int IsValue() const;
  };

  /// Calls one bound member function: unboxes the inputs (in the order of
  /// the input arguments), calls the member on the target, and on success
  /// appends one boxed value per output argument. 0, or 1 with the reason in
  /// the calling thread's error list.
  typedef int (*Invoker)(R<KXObject> const& target, KXString const& name, KXTList<R<KXObject>> const& inputs,
                         KXTList<R<KXObject>>& outputs);

  /// One bound method. Its name is the first field, so a record can stand
  /// for its name.
  struct Method {
    KXString name;
    /// Inputs and outputs in declaration order, mixed.
    KXTList<Argument> arguments;
    Invoker invoker = nullptr;

    /// The number of arguments whose output is 0.
    KXInteger GetInputCount() const;
    /// Appends an input argument; returns this method (for generated code).
    Method& In(char16_t const* argumentName, char16_t const* typeName);
    /// Appends an output argument; returns this method.
    Method& Out(char16_t const* argumentName, char16_t const* typeName);
  };

  KXScript() = default;
  ~KXScript() override;

  /// The expanded table of the type, made on first request; never null.
  static KXScriptClass* GetClass(KXType const& type);
  /// The method of that name in the type's expanded table (the one farthest
  /// up the class tree when the name is bound at several levels), or null.
  /// Records no error.
  static Method* GetMethod(KXType const& type, KXString const& name);
  /// Adds a copy of the method to the expanded table of the type: 0, or 1
  /// with "RegisterMethod.AlreadyDefined" (type name, method name) when the
  /// table already has a method of that name, own or inherited.
  [[nodiscard]] static int RegisterMethod(KXType const& type, Method const& method);
  /// Removes the first method of that name from the expanded table of the
  /// type: 0, or 1 with "UnregisterMethod.UnknownMethod" (type name, method
  /// name). The removed record stays readable at its address.
  [[nodiscard]] static int UnregisterMethod(KXType const& type, KXString const& name);

  /// The generated tables, one per bound class with its own methods
  /// (type name to KXScriptClass*), filled by the first GetClass.
  static KXTDictionary<KXString, KXPointer>& GetScriptTable();
  /// The expanded tables made so far (type name to KXScriptClass*).
  static KXTDictionary<KXString, KXPointer>& GetScriptTableExpanded();
  /// Per type, the name index into its expanded table (name to Method*).
  static KXTDictionary<KXString, KXTDictionary<KXString, KXPointer>>& GetScriptTableMethods();

  /// The function that fills the generated tables (KXScriptFillTable): 0, or
  /// non-zero when a class's fill function failed.
  typedef int (*FillTable)();
  /// Installs the fill function, which the module of the generated script
  /// interface does from a static initialiser; the first GetClass calls it
  /// once, whatever its result. Returns 0.
  static int SetFillTable(FillTable fill);

  // Helpers of the generated invokers. Each records its error under this
  // class's source and returns 1 on a failure, 0 otherwise.

  /// The target as a C: 1 with "Invoke.BadTarget" (method name, expected
  /// class) when it is null, deleted or of another class.
  template <class C>
  [[nodiscard]] static int GetTarget(R<KXObject> const& target, KXString const& method, C*& object) {
    object = static_cast<C*>(_CheckTarget(target, method, C::GetClassType()));
    return object ? 0 : 1;
  }
  /// The value of input `index`, a boxed T: 1 with "Invoke.MissingArgument"
  /// (index) when the list is too short, or "Invoke.BadArgument" (index,
  /// expected type name) when the object is not a KXBoxing of T.
  template <class T>
  [[nodiscard]] static int GetInput(KXTList<R<KXObject>> const& inputs, KXInteger index, char16_t const* typeName,
                                    T const*& value) {
    if (_CheckInputCount(inputs, index)) return 1;
    value = KXBoxing<T>::Check(inputs[index]);
    return value ? 0 : _BadArgument(index, typeName);
  }
  /// The object of input `index`, a reference to a C; a null or deleted
  /// object is passed on as null (the member decides). 1 with
  /// "Invoke.MissingArgument" or "Invoke.BadArgument" when the object is of
  /// another class.
  template <class C>
  [[nodiscard]] static int GetInputRef(KXTList<R<KXObject>> const& inputs, KXInteger index, R<C>& ref) {
    if (_CheckInputCount(inputs, index)) return 1;
    KXObject* object = inputs[index].GetObject();
    ref.SafeSet(object);
    if (object && !ref) return _BadArgument(index, C::GetClassType().GetName().Get());
    return 0;
  }

  static KXObject* _CheckTarget(R<KXObject> const& target, KXString const& method, KXType const& wanted);
  [[nodiscard]] static int _CheckInputCount(KXTList<R<KXObject>> const& inputs, KXInteger index);
  [[nodiscard]] static int _BadArgument(KXInteger index, char16_t const* typeName);
};

/// The method table of one class. Tables are made with new and never freed;
/// the methods are records of their own, in list order.
class KXScriptClass {
 public:
  explicit KXScriptClass(KXString const& className) : name(className) {}
  KXScriptClass(KXScriptClass const&) = delete;
  KXScriptClass& operator=(KXScriptClass const&) = delete;

  /// The class's type name.
  KXString name;
  /// The methods, in order; each record stays at its address.
  KXTList<KXScript::Method*> methods;

  /// Appends a new record copied from the method and returns it.
  KXScript::Method* Add(KXScript::Method const& method);
  /// Appends a new record named `methodName` with that invoker and no
  /// argument yet; returns it for the arguments to be added.
  KXScript::Method& Add(KXString const& methodName, KXScript::Invoker invoker);
  /// Index of the first method of that name, or -1.
  KXInteger Find(KXString const& methodName) const;
  /// Takes the record at that index out of the list; the record is parked,
  /// never freed, so pointers to it stay valid.
  void Remove(KXInteger index);
};
