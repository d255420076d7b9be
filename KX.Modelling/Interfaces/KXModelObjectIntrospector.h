#pragma once
// KXSpecificationIntrospector: the process-wide registry through which the
// model reaches the properties of a data-model class by name. For every
// registered class type and each of eight value kinds (integer, double,
// string, model object; and lists of each) it holds a table from property
// name to the static descriptor of the property. A class's tables hold its
// inherited properties too, so a lookup never walks up the parent types:
// one hashed lookup by the object's exact type, one by name. The schema
// registration fills it at start-up (RegisterSpecification, then AddProperty
// for each property of a class and of its ancestors); it is read only after.
//
// Descriptors belong to their classes; the registry only points to them.

#include <type_traits>

#include "KXModelObjectProperty.h"
#include "KXModelObjectPropertyList.h"
#include "KXTDictionary.h"

class KXSpecificationIntrospector {
 public:
  template <class D>
  using Table = KXTDictionary<KXString, D const*>;
  template <class D>
  using TypeTables = KXTDictionary<KXPointer, Table<D>>;

  /// The registry, made on the first call; it lives until the process ends.
  static KXSpecificationIntrospector& Instance();

  /// Gives the type an empty table of each kind, keeping tables it has.
  void RegisterSpecification(KXType const& type);
  /// Files the descriptor under the name for the type (a name present in
  /// that table gets the new descriptor). The type must be registered.
  template <class T>
  void AddProperty(KXType const& type, KXString const& name, KXSpecificationProperty<T> const& descriptor);
  template <class T>
  void AddProperty(KXType const& type, KXString const& name, KXSpecificationPropertyList<T> const& descriptor);

  /// The descriptor of the name in the kind of T for the object's class: 0,
  /// or 1 when the class has no table of that kind or no such name.
  template <class T>
  [[nodiscard]] int GetProperty(KXSpecificationBase const& spec, KXString const& name,
                                KXSpecificationProperty<T> const*& descriptor) const;
  template <class T>
  [[nodiscard]] int GetPropertyList(KXSpecificationBase const& spec, KXString const& name,
                                    KXSpecificationPropertyList<T> const*& descriptor) const;
  /// The whole table of the kind (possibly empty): 0, or 1 when the class
  /// has none.
  template <class T>
  [[nodiscard]] int GetAllProperty(KXSpecificationBase const& spec,
                                   Table<KXSpecificationProperty<T>> const*& table) const;
  template <class T>
  [[nodiscard]] int GetAllPropertyList(KXSpecificationBase const& spec,
                                       Table<KXSpecificationPropertyList<T>> const*& table) const;

  /// The tables of a kind, for the registration and the undo record.
  template <class T>
  TypeTables<KXSpecificationProperty<T>>& _Tables() {
    if constexpr (std::is_same_v<T, int>)
      return _integers;
    else if constexpr (std::is_same_v<T, double>)
      return _doubles;
    else if constexpr (std::is_same_v<T, KXString>)
      return _strings;
    else
      return _specs;
  }
  template <class T>
  TypeTables<KXSpecificationProperty<T>> const& _Tables() const {
    return const_cast<KXSpecificationIntrospector*>(this)->_Tables<T>();
  }
  template <class T>
  TypeTables<KXSpecificationPropertyList<T>>& _ListTables() {
    if constexpr (std::is_same_v<T, int>)
      return _integerLists;
    else if constexpr (std::is_same_v<T, double>)
      return _doubleLists;
    else if constexpr (std::is_same_v<T, KXString>)
      return _stringLists;
    else
      return _specLists;
  }
  template <class T>
  TypeTables<KXSpecificationPropertyList<T>> const& _ListTables() const {
    return const_cast<KXSpecificationIntrospector*>(this)->_ListTables<T>();
  }

 private:
  KXSpecificationIntrospector() = default;

  TypeTables<KXSpecificationProperty<int>> _integers;
  TypeTables<KXSpecificationProperty<double>> _doubles;
  TypeTables<KXSpecificationProperty<KXString>> _strings;
  TypeTables<KXSpecificationProperty<R<KXSpecificationBase>>> _specs;
  TypeTables<KXSpecificationPropertyList<int>> _integerLists;
  TypeTables<KXSpecificationPropertyList<double>> _doubleLists;
  TypeTables<KXSpecificationPropertyList<KXString>> _stringLists;
  TypeTables<KXSpecificationPropertyList<R<KXSpecificationBase>>> _specLists;
};

/// The function that files a class's own properties under the given type.
typedef void (*KXRegisterPropertiesFunction)(KXType const& type);

/// Runs the registration functions of the type's class and of each ancestor
/// up to (not including) "KXSpecificationBase", each with the given type, the
/// class's own first. A level without a function in the table is passed.
void RegisterThisType(KXType const& type, KXTDictionary<KXPointer, KXRegisterPropertiesFunction> const& table);

/// Copies the effective state of one property (kind T: int, double or
/// KXString) from the source to the target, whose class has the property
/// too: the same defining model object (shared), else the stored value,
/// else the source's default; the target ends up defined. Does nothing when
/// the source's class has no such property.
template <class T>
void CopyData(KXSpecificationBase const& source, KXSpecificationBase& target, KXString const& name);
