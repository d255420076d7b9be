#include "KXModelObjectIntrospector.h"

#include <type_traits>

KXSpecificationIntrospector& KXSpecificationIntrospector::Instance() {
  // Never destroyed: descriptors are looked up while objects die at exit.
  static auto* instance = new KXSpecificationIntrospector;
  return *instance;
}

namespace {

template <class D>
void AddTable(KXSpecificationIntrospector::TypeTables<D>& tables, KXType const& type) {
  int found;
  tables.GetCreate(KXPointer(&type), found);
}

template <class D>
void File(KXSpecificationIntrospector::TypeTables<D>& tables, KXType const& type, KXString const& name,
          D const& descriptor) {
  int found;
  KXSpecificationIntrospector::Table<D>* table = tables.Get(KXPointer(&type), found);
  KX_CHECK(found, ==, 1);
  if (found) table->Set(name, &descriptor);
}

template <class D>
int Lookup(KXSpecificationIntrospector::TypeTables<D> const& tables, KXSpecificationBase const& spec,
           KXString const& name, D const*& descriptor) {
  int found;
  KXSpecificationIntrospector::Table<D> const* table = tables.Get(KXPointer(&spec.GetType()), found);
  if (!found) return 1;
  D const* const* entry = table->Get(name, found);
  if (!found) return 1;
  descriptor = *entry;
  return 0;
}

template <class D>
int LookupAll(KXSpecificationIntrospector::TypeTables<D> const& tables, KXSpecificationBase const& spec,
              KXSpecificationIntrospector::Table<D> const*& table) {
  int found;
  KXSpecificationIntrospector::Table<D> const* entry = tables.Get(KXPointer(&spec.GetType()), found);
  if (!found) return 1;
  table = entry;
  return 0;
}

}  // namespace

void KXSpecificationIntrospector::RegisterSpecification(KXType const& type) {
  AddTable(_integers, type);
  AddTable(_doubles, type);
  AddTable(_strings, type);
  AddTable(_specs, type);
  AddTable(_integerLists, type);
  AddTable(_doubleLists, type);
  AddTable(_stringLists, type);
  AddTable(_specLists, type);
}

template <class T>
void KXSpecificationIntrospector::AddProperty(KXType const& type, KXString const& name,
                                              KXSpecificationProperty<T> const& descriptor) {
  File(_Tables<T>(), type, name, descriptor);
}

template <class T>
void KXSpecificationIntrospector::AddProperty(KXType const& type, KXString const& name,
                                              KXSpecificationPropertyList<T> const& descriptor) {
  File(_ListTables<T>(), type, name, descriptor);
}

template <class T>
int KXSpecificationIntrospector::GetProperty(KXSpecificationBase const& spec, KXString const& name,
                                             KXSpecificationProperty<T> const*& descriptor) const {
  return Lookup(_Tables<T>(), spec, name, descriptor);
}

template <class T>
int KXSpecificationIntrospector::GetPropertyList(KXSpecificationBase const& spec, KXString const& name,
                                                 KXSpecificationPropertyList<T> const*& descriptor) const {
  return Lookup(_ListTables<T>(), spec, name, descriptor);
}

template <class T>
int KXSpecificationIntrospector::GetAllProperty(KXSpecificationBase const& spec,
                                                Table<KXSpecificationProperty<T>> const*& table) const {
  return LookupAll(_Tables<T>(), spec, table);
}

template <class T>
int KXSpecificationIntrospector::GetAllPropertyList(KXSpecificationBase const& spec,
                                                    Table<KXSpecificationPropertyList<T>> const*& table) const {
  return LookupAll(_ListTables<T>(), spec, table);
}

#define KX_INTROSPECTOR_KIND(T)                                                                                  \
  template void KXSpecificationIntrospector::AddProperty<T>(KXType const&, KXString const&,                     \
                                                            KXSpecificationProperty<T> const&);                 \
  template void KXSpecificationIntrospector::AddProperty<T>(KXType const&, KXString const&,                     \
                                                            KXSpecificationPropertyList<T> const&);             \
  template int KXSpecificationIntrospector::GetProperty<T>(KXSpecificationBase const&, KXString const&,         \
                                                           KXSpecificationProperty<T> const*&) const;           \
  template int KXSpecificationIntrospector::GetPropertyList<T>(KXSpecificationBase const&, KXString const&,     \
                                                               KXSpecificationPropertyList<T> const*&) const;   \
  template int KXSpecificationIntrospector::GetAllProperty<T>(KXSpecificationBase const&,                       \
                                                              Table<KXSpecificationProperty<T>> const*&) const; \
  template int KXSpecificationIntrospector::GetAllPropertyList<T>(                                             \
      KXSpecificationBase const&, Table<KXSpecificationPropertyList<T>> const*&) const;

KX_INTROSPECTOR_KIND(int)
KX_INTROSPECTOR_KIND(double)
KX_INTROSPECTOR_KIND(KXString)
KX_INTROSPECTOR_KIND(R<KXSpecificationBase>)

void RegisterThisType(KXType const& type, KXTDictionary<KXPointer, KXRegisterPropertiesFunction> const& table) {
  for (KXType const* level = &type; level != &KXType::Null; level = &level->GetParent()) {
    if (level->GetName() == u"KXSpecificationBase") return;
    int found;
    KXRegisterPropertiesFunction const* function = table.Get(KXPointer(level), found);
    if (found && *function) (*function)(type);
  }
}

template <class T>
void CopyData(KXSpecificationBase const& source, KXSpecificationBase& target, KXString const& name) {
  KXSpecificationIntrospector const& introspector = KXSpecificationIntrospector::Instance();
  KXSpecificationProperty<T> const* descriptor = nullptr;
  KXSpecificationProperty<T> const* targetDescriptor = nullptr;
  if (introspector.GetProperty(source, name, descriptor)) return;
  // The target's instance is reached through its own class's descriptor: a
  // target of a class without the property is left alone.
  if (introspector.GetProperty(target, name, targetDescriptor)) return;
  auto const& from = descriptor->GetInstance(source);
  auto& to = targetDescriptor->GetInstance(target);
  int type = descriptor->GetInvalidationType();
  R<KXSpecificationBase> definer;
  if (from.GetSpecIFP(definer) == 0) {
    to.SetValueSpec(target, definer, type);
  } else if (from.IsDefined()) {
    to.SetValue(target, from.GetStoredValue(), type);
  } else {
    T value{};
    if (descriptor->HasDefault()) value = descriptor->CallDefault(source);
    to.SetValue(target, value, type);
  }
}

template void CopyData<int>(KXSpecificationBase const&, KXSpecificationBase&, KXString const&);
template void CopyData<double>(KXSpecificationBase const&, KXSpecificationBase&, KXString const&);
template void CopyData<KXString>(KXSpecificationBase const&, KXSpecificationBase&, KXString const&);
