#pragma once
// List properties of the data model: KXSpecificationPropertyList<T>::
// KXInstance holds the elements of a named multi-valued property in order,
// with T one of R<KXSpecificationBase> (lists of model objects), KXString
// and int; the static descriptor KXSpecificationPropertyList<T> tells where
// the list lies in objects of its class and the invalidation type a change
// passes. An empty list is the default.
//
// Every change saves the owner before and after and invalidates it with the
// given type (-1: not at all). The owner is a father of each live element
// of a list of model objects, once per occurrence; the propagate flag is 1,
// except for elements that AddValue adds with type -1. Operations with an
// index answer 1 for one outside their range and change nothing.
//
// The fate of elements that leave a list of model objects: removing one
// (RemoveValue, RemoveAll, the old element of ReplaceValue) never destroys
// it, it only ends the father relation and, when the owner aggregated it,
// leaves it aggregated by nobody; deleting (DeleteSpecInList, DeleteAll)
// destroys every live element concerned; the owner's death destroys only the
// elements the owner aggregates (_DestroyForOwner).

#include <type_traits>

#include "KXModelObjectBase.h"

template <class T>
class KXSpecificationPropertyList {
 public:
  static constexpr bool kIsSpec = std::is_same_v<T, R<KXSpecificationBase>>;

  class KXInstance {
   public:
    KXInstance() = default;
    KXInstance(KXInstance const&) = delete;
    KXInstance& operator=(KXInstance const&) = delete;

    /// The elements, in order.
    KXTList<T> const& GetList() const { return _list; }
    /// The elements, for the undo record's clearing (no save, no father change).
    KXTList<T>& _GetList() { return _list; }
    KXInteger GetCount() const { return _list.count; }

    /// Appends (a null reference too); the owner becomes a father of a live
    /// element, with the propagate flag unless the type is -1.
    void AddValue(KXSpecificationBase& owner, T const& value, int type);
    /// Inserts before index (0 to the count; the count appends): 0 or 1.
    [[nodiscard]] int InsertValue(KXSpecificationBase& owner, int index, T const& value, int type);
    /// Removes the entry at index (0 to count - 1); the element lives on: 0 or 1.
    [[nodiscard]] int RemoveValue(KXSpecificationBase& owner, int index, int type);
    /// Puts value at index in place of the element there: 0 or 1.
    [[nodiscard]] int ReplaceValue(KXSpecificationBase& owner, int index, T const& value, int type);
    /// Fills an empty list with copies of the given elements: 0, or 1 when
    /// the list has elements (nothing changes).
    [[nodiscard]] int SetList(KXSpecificationBase& owner, KXTList<T> const& list, int type);
    /// Deletes the element at index (whoever aggregates it) and removes the
    /// entry: 0 or 1.
    [[nodiscard]] int DeleteSpecInList(KXSpecificationBase& owner, int index, int type);
    /// Empties the list; the elements live on.
    void RemoveAll(KXSpecificationBase& owner, int type);
    /// Deletes every live element and empties the list.
    void DeleteAll(KXSpecificationBase& owner, int type);
    /// The element at index: 0, or 1 (out unchanged) outside the list.
    [[nodiscard]] int GetElement(int index, T& out) const;
    /// The index of the first entry that is the model object, or a link
    /// whose target it is; -1 when none. Copies nothing.
    KXInteger FindSpec(KXSpecificationBase const* spec) const;
    /// The index of the one entry that is the model object itself (links
    /// do not count), for a model object the list holds at most once:
    /// searched from both ends at the same time; -1 when none.
    KXInteger FindOnlySpec(KXSpecificationBase const* spec) const;
    /// The owner's part of its own destruction, run while the owner is still
    /// whole (also during a rollback): each live element loses the owner as
    /// father (the owner saved before and after) and is deleted when the
    /// owner aggregates it; then the elements are released.
    void _DestroyForOwner(KXSpecificationBase& owner);

   private:
    KXTList<T> _list;
  };

  /// The function that reaches the list inside an object of the class (or of
  /// a class derived from it).
  typedef KXInstance& (*Accessor)(KXSpecificationBase& object);

  constexpr KXSpecificationPropertyList(Accessor access, int invalidationType)
      : _access(access), _invalidationType(invalidationType) {}
  KXSpecificationPropertyList(KXSpecificationPropertyList const&) = delete;
  KXSpecificationPropertyList& operator=(KXSpecificationPropertyList const&) = delete;

  KXInstance& GetInstance(KXSpecificationBase& object) const { return _access(object); }
  KXInstance const& GetInstance(KXSpecificationBase const& object) const {
    return _access(const_cast<KXSpecificationBase&>(object));
  }
  int GetInvalidationType() const { return _invalidationType; }

 private:
  Accessor _access;
  int _invalidationType;
};

extern template class KXSpecificationPropertyList<int>;
extern template class KXSpecificationPropertyList<double>;
extern template class KXSpecificationPropertyList<KXString>;
extern template class KXSpecificationPropertyList<R<KXSpecificationBase>>;
