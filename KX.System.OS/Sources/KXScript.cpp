#include "KXScript.h"

#include "KXError.h"

KX_DEFINE_TYPE(KXScript, KXObject)

namespace {

char const kSource[] = "KX.System.OS/Sources/KXScript";

// The tables are made on first use and never destroyed, so that the class
// tables and method records they point to stay reachable to the end.
struct Tables {
  KXTDictionary<KXString, KXPointer> own;
  KXTDictionary<KXString, KXPointer> expanded;
  KXTDictionary<KXString, KXTDictionary<KXString, KXPointer>> methods;
  // Records taken out of an expanded table: kept, so that pointers that an
  // engine holds to them never dangle.
  KXTList<KXScript::Method*> parked;
  KXScript::FillTable fill = nullptr;
  int notFilled = 1;
};

Tables& GetTables() {
  static Tables* tables = new Tables;
  return *tables;
}

KXScriptClass* ClassAt(KXTDictionary<KXString, KXPointer> const& table, KXString const& name) {
  int found;
  KXPointer const* entry = table.Get(name, found);
  return found ? static_cast<KXScriptClass*>(entry->p) : nullptr;
}

}  // namespace

KXScript::~KXScript() = default;

int KXScript::Argument::IsValue() const {
  static KXString const kRef(u"Ref");
  return type.EndWith(kRef) ? 0 : 1;
}

KXInteger KXScript::Method::GetInputCount() const {
  KXInteger n = 0;
  for (Argument const& argument : arguments)
    if (argument.output == 0) ++n;
  return n;
}

KXScript::Method& KXScript::Method::In(char16_t const* argumentName, char16_t const* typeName) {
  arguments.Add(Argument{KXString(argumentName), KXString(typeName), 0});
  return *this;
}

KXScript::Method& KXScript::Method::Out(char16_t const* argumentName, char16_t const* typeName) {
  arguments.Add(Argument{KXString(argumentName), KXString(typeName), 1});
  return *this;
}

KXScript::Method* KXScriptClass::Add(KXScript::Method const& method) {
  KXScript::Method* record = new KXScript::Method(method);
  methods.Add(record);
  return record;
}

KXScript::Method& KXScriptClass::Add(KXString const& methodName, KXScript::Invoker invoker) {
  KXScript::Method* record = new KXScript::Method;
  record->name = methodName;
  record->invoker = invoker;
  methods.Add(record);
  return *record;
}

KXInteger KXScriptClass::Find(KXString const& methodName) const {
  for (KXInteger i = 0; i < methods.GetCount(); ++i)
    if (methods[i]->name == methodName) return i;
  return -1;
}

void KXScriptClass::Remove(KXInteger index) {
  GetTables().parked.Add(methods[index]);
  methods.Remove(index);
}

KXTDictionary<KXString, KXPointer>& KXScript::GetScriptTable() { return GetTables().own; }
KXTDictionary<KXString, KXPointer>& KXScript::GetScriptTableExpanded() { return GetTables().expanded; }
KXTDictionary<KXString, KXTDictionary<KXString, KXPointer>>& KXScript::GetScriptTableMethods() {
  return GetTables().methods;
}

int KXScript::SetFillTable(FillTable fill) {
  GetTables().fill = fill;
  return 0;
}

KXScriptClass* KXScript::GetClass(KXType const& type) {
  Tables& tables = GetTables();
  if (tables.notFilled) {
    // Cleared first: a fill function that asks for a class must not recurse,
    // and a failed fill is not tried again.
    tables.notFilled = 0;
    if (tables.fill) (void)tables.fill();
  }
  KXString const& name = type.GetName();
  if (KXScriptClass* made = ClassAt(tables.expanded, name)) return made;

  KXScriptClass* expanded = new KXScriptClass(name);
  tables.expanded.Set(name, KXPointer(expanded));
  // Up the chain to KXObject, whose own entry is never used, or to a type
  // without parent (the null type is its own parent and has no name).
  KXString const& root = KXObject::GetClassType().GetName();
  for (KXType const* t = &type; !t->GetName().IsEmpty() && t->GetName() != root;) {
    if (KXScriptClass const* own = ClassAt(tables.own, t->GetName())) {
      for (KXScript::Method const* method : own->methods) expanded->Add(*method);
    }
    KXType const* parent = &t->GetParent();
    if (parent == t) break;
    t = parent;
  }
  return expanded;
}

KXScript::Method* KXScript::GetMethod(KXType const& type, KXString const& name) {
  Tables& tables = GetTables();
  int found;
  KXTDictionary<KXString, KXPointer>* index = tables.methods.GetCreate(type.GetName(), found);
  if (!found) {
    // GetClass may add entries to the dictionary of indexes, which moves
    // them: ask for the class first, then take the index again.
    KXScriptClass const* expanded = GetClass(type);
    index = tables.methods.GetCreate(type.GetName(), found);
    for (KXScript::Method* method : expanded->methods) index->Set(method->name, KXPointer(method));
  }
  KXPointer const* entry = index->Get(name, found);
  return found ? static_cast<Method*>(entry->p) : nullptr;
}

int KXScript::RegisterMethod(KXType const& type, Method const& method) {
  KXScriptClass* expanded = GetClass(type);
  if (expanded->Find(method.name) >= 0) {
    KXError::SetNonSystemError(kSource, __LINE__, "RegisterMethod.AlreadyDefined") << type.GetName() << method.name;
    return 1;
  }
  expanded->Add(method);
  GetTables().methods.Remove(type.GetName());
  return 0;
}

int KXScript::UnregisterMethod(KXType const& type, KXString const& name) {
  KXScriptClass* expanded = GetClass(type);
  KXInteger index = expanded->Find(name);
  if (index < 0) {
    KXError::SetNonSystemError(kSource, __LINE__, "UnregisterMethod.UnknownMethod") << type.GetName() << name;
    return 1;
  }
  expanded->Remove(index);
  GetTables().methods.Remove(type.GetName());
  return 0;
}

KXObject* KXScript::_CheckTarget(R<KXObject> const& target, KXString const& method, KXType const& wanted) {
  KXObject* object = target.GetObject();
  if (object && object->GetType().Is(wanted)) return object;
  KXError::SetNonSystemError(kSource, __LINE__, "Invoke.BadTarget") << method << wanted.GetName();
  return nullptr;
}

int KXScript::_CheckInputCount(KXTList<R<KXObject>> const& inputs, KXInteger index) {
  if (index < inputs.GetCount()) return 0;
  KXError::SetNonSystemError(kSource, __LINE__, "Invoke.MissingArgument") << static_cast<int>(index + 1);
  return 1;
}

int KXScript::_BadArgument(KXInteger index, char16_t const* typeName) {
  KXError::SetNonSystemError(kSource, __LINE__, "Invoke.BadArgument") << static_cast<int>(index + 1) << typeName;
  return 1;
}
