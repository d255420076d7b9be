#include "KXModelObjectPropertyList.h"

#include <utility>

#include "KXLinkBase.h"

namespace {

void InvalidateOwner(KXSpecificationBase& owner, int type) {
  if (type != -1) owner.Invalidate(type);
}

// The element leaves the owner: no longer a father, and no longer owned by it.
void Detach(KXSpecificationBase& owner, R<KXSpecificationBase> const& element) {
  KXSpecificationBase* object = element.Get();
  if (!object) return;
  owner.RemoveFather(element);
  if (object->GetIsAggregatedBy().GetObject() == &owner) object->SetIsAggregatedBy(R<KXObject>());
}

}  // namespace

template <class T>
void KXSpecificationPropertyList<T>::KXInstance::AddValue(KXSpecificationBase& owner, T const& value, int type) {
  owner.SaveToChangeLog();
  _list.Add(value);
  if constexpr (kIsSpec)
    if (value.Get()) owner.SetFather(value, type != -1 ? 1 : 0);
  InvalidateOwner(owner, type);
  owner.SaveToChangeLog();
}

template <class T>
int KXSpecificationPropertyList<T>::KXInstance::InsertValue(KXSpecificationBase& owner, int index, T const& value,
                                                            int type) {
  if (index < 0 || index > _list.count) return 1;
  owner.SaveToChangeLog();
  _list.Insert(index, value);
  if constexpr (kIsSpec)
    if (value.Get()) owner.SetFather(value, 1);
  InvalidateOwner(owner, type);
  owner.SaveToChangeLog();
  return 0;
}

template <class T>
int KXSpecificationPropertyList<T>::KXInstance::RemoveValue(KXSpecificationBase& owner, int index, int type) {
  if (index < 0 || index >= _list.count) return 1;
  owner.SaveToChangeLog();
  if constexpr (kIsSpec) Detach(owner, _list[index]);
  // The detach may reach code that changes the list: the entry is found again.
  if (index < _list.count) _list.Remove(index);
  InvalidateOwner(owner, type);
  owner.SaveToChangeLog();
  return 0;
}

template <class T>
int KXSpecificationPropertyList<T>::KXInstance::ReplaceValue(KXSpecificationBase& owner, int index, T const& value,
                                                             int type) {
  if (index < 0 || index >= _list.count) return 1;
  T keep(value);
  owner.SaveToChangeLog();
  if constexpr (kIsSpec) Detach(owner, R<KXSpecificationBase>(_list[index]));
  if (index < _list.count) _list[index] = keep;
  if constexpr (kIsSpec)
    if (keep.Get()) owner.SetFather(keep, 1);
  InvalidateOwner(owner, type);
  owner.SaveToChangeLog();
  return 0;
}

template <class T>
int KXSpecificationPropertyList<T>::KXInstance::SetList(KXSpecificationBase& owner, KXTList<T> const& list,
                                                        int type) {
  if (_list.count > 0) return 1;
  owner.SaveToChangeLog();
  _list = list;
  if constexpr (kIsSpec)
    for (KXInteger i = 0; i < _list.count; ++i)
      if (_list[i].Get()) owner.SetFather(_list[i], 1);
  InvalidateOwner(owner, type);
  owner.SaveToChangeLog();
  return 0;
}

template <class T>
int KXSpecificationPropertyList<T>::KXInstance::DeleteSpecInList(KXSpecificationBase& owner, int index, int type) {
  if (index < 0 || index >= _list.count) return 1;
  owner.SaveToChangeLog();
  if constexpr (kIsSpec) {
    R<KXSpecificationBase> element(_list[index]);
    if (KXSpecificationBase* object = element.Get()) {
      owner.RemoveFather(element);
      delete object;
    }
  }
  if (index < _list.count) _list.Remove(index);
  InvalidateOwner(owner, type);
  owner.SaveToChangeLog();
  return 0;
}

template <class T>
void KXSpecificationPropertyList<T>::KXInstance::RemoveAll(KXSpecificationBase& owner, int type) {
  owner.SaveToChangeLog();
  if constexpr (kIsSpec) {
    KXTList<T> elements(_list);
    for (R<KXSpecificationBase> const& element : elements) Detach(owner, element);
  }
  _list.RemoveAll();
  InvalidateOwner(owner, type);
  owner.SaveToChangeLog();
}

template <class T>
void KXSpecificationPropertyList<T>::KXInstance::DeleteAll(KXSpecificationBase& owner, int type) {
  owner.SaveToChangeLog();
  if constexpr (kIsSpec) {
    KXTList<T> elements(_list);
    for (R<KXSpecificationBase> const& element : elements) {
      KXSpecificationBase* object = element.Get();
      if (!object) continue;
      owner.RemoveFather(element);
      delete object;
    }
  }
  _list.RemoveAll();
  InvalidateOwner(owner, type);
  owner.SaveToChangeLog();
}

template <class T>
int KXSpecificationPropertyList<T>::KXInstance::GetElement(int index, T& out) const {
  if (index < 0 || index >= _list.count) return 1;
  out = _list[index];
  return 0;
}

template <class T>
KXInteger KXSpecificationPropertyList<T>::KXInstance::FindSpec(KXSpecificationBase const* spec) const {
  if constexpr (kIsSpec) {
    if (!spec) return -1;
    for (KXInteger i = 0; i < _list.count; ++i) {
      KXSpecificationBase* entry = _list.items[i].Get();
      if (entry == spec) return i;
      if (entry && entry->GetType().Is(KXLinkBase::GetClassType()) &&
          static_cast<KXLinkBase*>(entry)->GetTarget().Get() == spec)
        return i;
    }
  }
  return -1;
}

template <class T>
KXInteger KXSpecificationPropertyList<T>::KXInstance::FindOnlySpec(KXSpecificationBase const* spec) const {
  if constexpr (kIsSpec) {
    if (!spec) return -1;
    for (KXInteger low = 0, high = _list.count - 1; low <= high; ++low, --high) {
      if (_list.items[high].Get() == spec) return high;
      if (_list.items[low].Get() == spec) return low;
    }
  }
  return -1;
}

template <class T>
void KXSpecificationPropertyList<T>::KXInstance::_DestroyForOwner(KXSpecificationBase& owner) {
  if constexpr (kIsSpec) {
    // The list is emptied before its elements go, and the owner saved once
    // before and once after: a save records the whole list, so saving it
    // around each element would make destroying a list of n elements cost
    // n * n. The elements still go in list order.
    if (_list.count == 0) return;
    owner.SaveToChangeLog();
    KXTList<T> elements(std::move(_list));
    _list.RemoveAll();
    owner.SaveToChangeLog();
    for (R<KXSpecificationBase> const& element : elements) {
      KXSpecificationBase* object = element.Get();
      if (!object) continue;
      owner.RemoveFather(element);
      if (object->GetIsAggregatedBy().GetObject() == &owner) delete object;
    }
  }
  _list.RemoveAll();
}

template class KXSpecificationPropertyList<int>;
template class KXSpecificationPropertyList<double>;
template class KXSpecificationPropertyList<KXString>;
template class KXSpecificationPropertyList<R<KXSpecificationBase>>;
