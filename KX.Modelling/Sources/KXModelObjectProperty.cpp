#include "KXModelObjectProperty.h"

#include "KXAttWithData.h"
#include "KXChangeLog.h"
#include "KXLinkBase.h"
#include "KXTruncToInt32.h"
#include "KXValue.h"

namespace {

void InvalidateOwner(KXSpecificationBase& owner, int type) {
  if (type != -1) owner.Invalidate(type);
}

KXLinkBase* AsLink(KXSpecificationBase* spec) {
  return spec && spec->GetType().Is(KXLinkBase::GetClassType()) ? static_cast<KXLinkBase*>(spec) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- payload

template <class T>
void KXSpecificationProperty<T>::KXInstance::_ToValue(T const& value) {
  if (_flags & kBySpec) {
    T copy(value);
    _spec.~SpecRef();
    new (&_value) T(std::move(copy));
  } else {
    _value = value;
  }
  _flags = kDefined;
}

template <class T>
void KXSpecificationProperty<T>::KXInstance::_ToSpec(R<KXSpecificationBase> const& spec) {
  SpecRef copy(spec);
  if (_flags & kBySpec) {
    _spec = std::move(copy);
  } else {
    _value.~T();
    new (&_spec) SpecRef(std::move(copy));
  }
  _flags = kDefined | kBySpec;
}

template <class T>
void KXSpecificationProperty<T>::KXInstance::_ToUndefined() {
  if (_flags & kBySpec) {
    _spec.~SpecRef();
    new (&_value) T();
  } else if constexpr (!std::is_arithmetic_v<T>) {
    _value = T();
  }
  _flags = 0;
}

template <class T>
void KXSpecificationProperty<T>::KXInstance::_UndefineData() {
  if (_flags & kBySpec)
    _spec = nullptr;
  else if constexpr (!std::is_arithmetic_v<T>)
    if (_flags & kDefined) _value = T();
}

// ---------------------------------------------------------------- setters

template <class T>
int KXSpecificationProperty<T>::KXInstance::SetValue(KXSpecificationBase& owner, T const& value, int type) {
  if constexpr (kIsSpec) {
    return SetValueSpec(owner, value, type);
  } else {
    owner.SaveToChangeLog();
    if ((_flags & kBySpec) && _spec.Get()) owner.RemoveFather(_spec);
    _ToValue(value);
    InvalidateOwner(owner, type);
    owner.SaveToChangeLog();
    return 0;
  }
}

template <class T>
int KXSpecificationProperty<T>::KXInstance::SetValueSpec(KXSpecificationBase& owner,
                                                         R<KXSpecificationBase> const& spec, int type) {
  KXSpecificationBase* current = (_flags & kBySpec) ? _spec.Get() : nullptr;
  if (current == spec.Get()) return 0;
  SpecRef keep(spec);
  owner.SaveToChangeLog();
  if (current) owner.RemoveFather(R<KXSpecificationBase>(current));
  _ToSpec(keep);
  owner.SetFather(keep, 1);
  InvalidateOwner(owner, type);
  owner.SaveToChangeLog();
  return 0;
}

template <class T>
int KXSpecificationProperty<T>::KXInstance::Undefine(KXSpecificationBase& owner, int type) {
  if (!(_flags & kDefined)) return 0;
  owner.SaveToChangeLog();
  int result = Undefine_NoSaveIfResult(owner, type);
  owner.SaveToChangeLog();
  return result;
}

template <class T>
int KXSpecificationProperty<T>::KXInstance::Undefine_NoSaveIfResult(KXSpecificationBase& owner, int type) {
  if ((_flags & kBySpec) && _spec.Get()) {
    SpecRef definer(_spec);
    _ToUndefined();
    owner.RemoveFather(definer);
  } else {
    _ToUndefined();
  }
  InvalidateOwner(owner, type);
  return 0;
}

template <class T>
void KXSpecificationProperty<T>::KXInstance::Undefine_NoSaveNoDelete(KXSpecificationBase&) {
  _ToUndefined();
}

template <class T>
void KXSpecificationProperty<T>::KXInstance::_DestroyForOwner(KXSpecificationBase& owner) {
  if ((_flags & kBySpec) && _spec.Get() && !KXChangeLog::IsRollbacking()) {
    SpecRef definer(_spec);
    owner.SaveToChangeLog();
    if (definer->GetIsAggregatedBy().GetObject() == &owner)
      delete definer.Get();
    else
      owner.RemoveFather(definer);
    owner.SaveToChangeLog();
  }
  _ToUndefined();
}

// ---------------------------------------------------------------- reads

template <class T>
int KXSpecificationProperty<T>::KXInstance::GetValue(T& out) const {
  if constexpr (kIsSpec) {
    return GetSpecIFP(out);
  } else {
    if (!(_flags & kBySpec)) {
      out = _value;
      return 0;
    }
    KXSpecificationBase* definer = _spec.Get();
    if (!definer || !definer->IsSpecActivated()) return 1;
    R<KXSpecificationBase> source(_spec);
    if (KXLinkBase* link = AsLink(definer)) {
      (void)link->Update();  // a link that cannot update answers with the target it has
      KXSpecification* target = link->GetTarget().Get();
      if (!target || !target->IsSpecActivated()) return 1;
      source = target;
    }
    if (GetValueIfSpecValue(source, out) == 0) return 0;
    if (GetValueIfSpecAtt(source, out) == 0) return 0;
    return 1;
  }
}

template <class T>
int KXSpecificationProperty<T>::KXInstance::GetSpecIFP(R<KXSpecificationBase>& out) const {
  if (!(_flags & kBySpec)) return 1;
  out = _spec;
  return 0;
}

template <class T>
int KXSpecificationProperty<T>::KXInstance::GetSpecIFP_TargetIfNecessary(R<KXSpecificationBase>& out) const {
  if (!(_flags & kBySpec)) return 1;
  if (KXLinkBase* link = AsLink(_spec.Get())) {
    (void)link->Update();
    out = R<KXSpecificationBase>(link->GetTarget().Get());
  } else {
    out = _spec;
  }
  return 0;
}

template <class T>
int KXSpecificationProperty<T>::KXInstance::GetSpecIFP_TargetIfNecessary_CheckIfActivated(
    R<KXSpecificationBase>& out) const {
  if (!(_flags & kBySpec)) return 1;
  out = _spec;
  KXSpecificationBase* definer = _spec.Get();
  if (!definer) return 1;
  if (!definer->IsSpecActivated()) {
    out = nullptr;
    return 1;
  }
  KXLinkBase* link = AsLink(definer);
  if (!link) return 0;
  (void)link->Update();
  out = R<KXSpecificationBase>(link->GetTarget().Get());
  KXSpecification* target = link->GetTarget().Get();
  if (!target) return 1;
  if (target->IsSpecActivated()) return 0;
  out = nullptr;
  return 1;
}

template class KXSpecificationProperty<int>;
template class KXSpecificationProperty<double>;
template class KXSpecificationProperty<KXString>;
template class KXSpecificationProperty<R<KXSpecificationBase>>;

// ---------------------------------------------------------------- readers

int GetSpecIfSpecIsLink(R<KXSpecificationBase> const& spec, R<KXSpecificationBase>& target) {
  KXLinkBase* link = AsLink(spec.Get());
  if (!link) return 1;
  (void)link->Update();
  target = R<KXSpecificationBase>(link->GetTarget().Get());
  return 0;
}

template <class T>
int GetValueIfSpecValue(R<KXSpecificationBase> const& spec, T& out) {
  KXSpecificationBase* object = spec.Get();
  if (!object || !object->GetType().Is(KXValue::GetClassType())) return 1;
  KXValue* value = static_cast<KXValue*>(object);
  if constexpr (std::is_same_v<T, KXString>)
    out = value->EvalString();
  else if constexpr (std::is_same_v<T, int>)
    out = KXTruncToInt32(value->EvalDouble());
  else
    out = value->EvalDouble();
  return 0;
}

template <class T>
int GetValueIfSpecAtt(R<KXSpecificationBase> const& spec, T& out) {
  typedef std::conditional_t<std::is_same_v<T, KXString>, KXAttWithDataString,
                             std::conditional_t<std::is_same_v<T, int>, KXAttWithDataInteger, KXAttWithDataDouble>>
      Holder;
  KXSpecificationBase* object = spec.Get();
  if (!object || !object->GetType().Is(Holder::GetClassType())) return 1;
  out = static_cast<Holder*>(object)->GetValue();
  return 0;
}

template int GetValueIfSpecValue<int>(R<KXSpecificationBase> const&, int&);
template int GetValueIfSpecValue<double>(R<KXSpecificationBase> const&, double&);
template int GetValueIfSpecValue<KXString>(R<KXSpecificationBase> const&, KXString&);
template int GetValueIfSpecAtt<int>(R<KXSpecificationBase> const&, int&);
template int GetValueIfSpecAtt<double>(R<KXSpecificationBase> const&, double&);
template int GetValueIfSpecAtt<KXString>(R<KXSpecificationBase> const&, KXString&);
