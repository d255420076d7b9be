#include "KXModelObjectIterator.h"

#include "KXLinkBase.h"

bool KXSpecificationIteratorAccept(int mode, R<KXSpecificationBase> const& spec, R<KXSpecificationBase>& judged) {
  judged = spec;
  KXSpecificationBase* object = spec.Get();
  if ((mode & 1) && object && object->GetType().Is(KXLinkBase::GetClassType())) {
    judged = R<KXSpecificationBase>(static_cast<KXLinkBase*>(object)->GetTarget().Get());
    object = judged.Get();
  }
  if (!object) return (mode & 2) != 0;
  return !(mode & 4) || object->IsSpecActivated();
}

// ---------------------------------------------------------------- data

template <class T>
bool KXSpecificationIteratorData<T>::Next() {
  if (_phase == 0) {
    KXInteger count = _descriptors ? _descriptors->GetCount() : 0;
    while (++_index < count) {
      auto const& instance = _descriptors->ValueAt(_index)->GetInstance(*_spec);
      if (instance.IsDefined() && !instance.IsDefinedBySpec()) return true;
    }
    _phase = 1;
    _index = -1;
  }
  if (_phase == 1) {
    if (_extra && ++_index < _extra->GetCount()) return true;
    _phase = 2;
  }
  return false;
}

template <class T>
int KXSpecificationIteratorData<T>::Get(KXString& name, T& value) const {
  if (_phase == 0 && _index >= 0) {
    name = _descriptors->KeyAt(_index);
    return _descriptors->ValueAt(_index)->GetInstance(*_spec).GetValue(value);
  }
  if (_phase == 1 && _index >= 0) {
    name = _extra->KeyAt(_index);
    value = _extra->ValueAt(_index);
    return 0;
  }
  return 1;
}

template <class T>
bool KXSpecificationIteratorDataList<T>::Next() {
  return _descriptors && ++_index < _descriptors->GetCount();
}

template <class T>
KXTList<T> const& KXSpecificationIteratorDataList<T>::Get(KXString& name) const {
  static KXTList<T> const empty;
  if (!_descriptors || _index < 0 || _index >= _descriptors->GetCount()) return empty;
  name = _descriptors->KeyAt(_index);
  return _descriptors->ValueAt(_index)->GetInstance(*_spec).GetList();
}

template class KXSpecificationIteratorData<int>;
template class KXSpecificationIteratorData<double>;
template class KXSpecificationIteratorData<KXString>;
template class KXSpecificationIteratorDataList<int>;
template class KXSpecificationIteratorDataList<KXString>;

// ---------------------------------------------------------------- model objects

KXInteger KXSpecificationIteratorSpec::_PhaseCount(KXInteger phase) const {
  switch (phase) {
    case 0:
      return _integers ? _integers->GetCount() : 0;
    case 1:
      return _doubles ? _doubles->GetCount() : 0;
    case 2:
      return _strings ? _strings->GetCount() : 0;
    case 3:
      return _specs ? _specs->GetCount() : 0;
    case 4:
      return _extra ? _extra->GetCount() : 0;
    default:
      return 0;
  }
}

namespace {

template <class D>
bool DefinerAt(D const* table, KXSpecificationBase const& spec, KXInteger index, KXString& name,
               R<KXSpecificationBase>& definer) {
  auto const& instance = table->ValueAt(index)->GetInstance(spec);
  if (!instance.IsDefinedBySpec()) return false;
  name = table->KeyAt(index);
  return instance.GetSpecIFP(definer) == 0;
}

}  // namespace

bool KXSpecificationIteratorSpec::_InstanceAt(KXInteger phase, KXInteger index, KXString& name,
                                              R<KXSpecificationBase>& definer) const {
  switch (phase) {
    case 0:
      return DefinerAt(_integers, *_spec, index, name, definer);
    case 1:
      return DefinerAt(_doubles, *_spec, index, name, definer);
    case 2:
      return DefinerAt(_strings, *_spec, index, name, definer);
    case 3:
      return DefinerAt(_specs, *_spec, index, name, definer);
    case 4:
      name = _extra->KeyAt(index);
      definer = R<KXSpecificationBase>(_extra->ValueAt(index).Get());
      return true;
    default:
      return false;
  }
}

bool KXSpecificationIteratorSpec::_Accept(R<KXSpecificationBase> const& spec) const {
  R<KXSpecificationBase> judged;
  return KXSpecificationIteratorAccept(_mode, spec, judged);
}

bool KXSpecificationIteratorSpec::Next() {
  while (_phase < 5) {
    if (++_index < _PhaseCount(_phase)) {
      KXString name;
      R<KXSpecificationBase> definer;
      if (_InstanceAt(_phase, _index, name, definer) && _Accept(definer)) return true;
      continue;
    }
    ++_phase;
    _index = -1;
  }
  return false;
}

int KXSpecificationIteratorSpec::Get(KXString& name, R<KXSpecification>& value) const {
  if (_phase >= 5 || _index < 0) return 1;
  R<KXSpecificationBase> definer;
  if (!_InstanceAt(_phase, _index, name, definer)) return 1;
  value = R<KXSpecification>(definer);
  return 0;
}

// ---------------------------------------------------------------- lists of model objects

bool KXSpecificationIteratorSpecList::Next() {
  _current.RemoveAll();
  if (!_descriptors || ++_index >= _descriptors->GetCount()) return false;
  KXTList<R<KXSpecificationBase>> const& members = _descriptors->ValueAt(_index)->GetInstance(*_spec).GetList();
  for (KXInteger i = 0; i < members.count; ++i) {
    R<KXSpecificationBase> judged;
    if (KXSpecificationIteratorAccept(_mode, members[i], judged)) _current.Add(R<KXSpecification>(judged));
  }
  return true;
}

KXTList<R<KXSpecification>> const& KXSpecificationIteratorSpecList::Get(KXString& name) const {
  if (_descriptors && _index >= 0 && _index < _descriptors->GetCount()) name = _descriptors->KeyAt(_index);
  return _current;
}
