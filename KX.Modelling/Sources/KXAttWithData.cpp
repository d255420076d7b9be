#include "KXAttWithData.h"

#include "KXModelObjectIntrospector.h"

KX_DEFINE_TYPE(KXAttWithData, KXSpecification)
KX_DEFINE_TYPE(KXAttWithDataSpec, KXAttWithData)
KX_DEFINE_TYPE(KXAttWithDataString, KXAttWithData)
KX_DEFINE_TYPE(KXAttWithDataInteger, KXAttWithData)
KX_DEFINE_TYPE(KXAttWithDataDouble, KXAttWithData)

namespace {

// The defined value, else the default: also when a definer delivers none.
template <class T, class Holder>
T DefinedOrDefault(Holder const& holder, typename KXSpecificationProperty<T>::KXInstance const& instance) {
  T value;
  if (instance.IsDefined() && instance.GetValue(value) == 0) return value;
  return holder._GetvalueDefault();
}

}  // namespace

KXAttWithData::KXAttWithData() { SetIsResult(0, 0); }
KXAttWithData::~KXAttWithData() = default;

int KXAttWithData::GetDefinedBy() const {
  int value;
  if (definedBy.IsDefined() && definedBy.GetValue(value) == 0) return value;
  return _GetdefinedByDefault();
}


KXAttWithDataSpec::~KXAttWithDataSpec() = default;

R<KXSpecification> KXAttWithDataSpec::GetValue() const {
  R<KXSpecificationBase> spec;
  if (value.GetSpecIFP_TargetIfNecessary_CheckIfActivated(spec)) return GetvalueDefault();
  return R<KXSpecification>(spec);
}

KXAttWithDataString::~KXAttWithDataString() = default;
KXString KXAttWithDataString::GetValue() const { return DefinedOrDefault<KXString>(*this, value); }

KXAttWithDataInteger::~KXAttWithDataInteger() = default;
int KXAttWithDataInteger::GetValue() const { return DefinedOrDefault<int>(*this, value); }

KXAttWithDataDouble::~KXAttWithDataDouble() = default;
double KXAttWithDataDouble::GetValue() const { return DefinedOrDefault<double>(*this, value); }
