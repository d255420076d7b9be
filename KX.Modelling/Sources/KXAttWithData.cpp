#include "KXAttWithData.h"

#include "KXSpecificationIntrospector.h"

KX_DEFINE_TYPE(KXAttWithData, KXSpecification)
KX_DEFINE_TYPE(KXAttWithDataSpec, KXAttWithData)
KX_DEFINE_TYPE(KXAttWithDataString, KXAttWithData)
KX_DEFINE_TYPE(KXAttWithDataInteger, KXAttWithData)
KX_DEFINE_TYPE(KXAttWithDataDouble, KXAttWithData)

KXSpecificationProperty<int> const KXAttWithData::definedByProperty(&KXAttWithData::definedBy, 1,
                                                                    &KXAttWithData::GetdefinedByDefault);
KXSpecificationProperty<R<KXSpecificationBase>> const KXAttWithDataSpec::valueProperty(
    &KXAttWithDataSpec::value, 1, &KXAttWithDataSpec::GetvalueDefault);
KXSpecificationProperty<KXString> const KXAttWithDataString::valueProperty(&KXAttWithDataString::value, 1,
                                                                           &KXAttWithDataString::GetvalueDefault);
KXSpecificationProperty<int> const KXAttWithDataInteger::valueProperty(&KXAttWithDataInteger::value, 1,
                                                                       &KXAttWithDataInteger::GetvalueDefault);
KXSpecificationProperty<double> const KXAttWithDataDouble::valueProperty(&KXAttWithDataDouble::value, 1,
                                                                         &KXAttWithDataDouble::GetvalueDefault);

void Register_KXAttWithData_Callbacks(KXType const& type) {
  KXSpecificationIntrospector::Instance().AddProperty(type, KXString(u"definedBy"), KXAttWithData::definedByProperty);
}
void Register_KXAttWithDataSpec_Callbacks(KXType const& type) {
  KXSpecificationIntrospector::Instance().AddProperty(type, KXString(u"value"), KXAttWithDataSpec::valueProperty);
}
void Register_KXAttWithDataString_Callbacks(KXType const& type) {
  KXSpecificationIntrospector::Instance().AddProperty(type, KXString(u"value"), KXAttWithDataString::valueProperty);
}
void Register_KXAttWithDataInteger_Callbacks(KXType const& type) {
  KXSpecificationIntrospector::Instance().AddProperty(type, KXString(u"value"), KXAttWithDataInteger::valueProperty);
}
void Register_KXAttWithDataDouble_Callbacks(KXType const& type) {
  KXSpecificationIntrospector::Instance().AddProperty(type, KXString(u"value"), KXAttWithDataDouble::valueProperty);
}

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

int KXAttWithData::_GetdefinedByDefault() const { return 0; }

KXAttWithDataSpec::~KXAttWithDataSpec() = default;

R<KXSpecification> KXAttWithDataSpec::GetValue() const {
  R<KXSpecificationBase> spec;
  if (value.GetSpecIFP_TargetIfNecessary_CheckIfActivated(spec)) return GetvalueDefault();
  return R<KXSpecification>(spec);
}

KXAttWithDataString::~KXAttWithDataString() = default;
KXString KXAttWithDataString::GetValue() const { return DefinedOrDefault<KXString>(*this, value); }
KXString KXAttWithDataString::_GetvalueDefault() const { return KXString(); }

KXAttWithDataInteger::~KXAttWithDataInteger() = default;
int KXAttWithDataInteger::GetValue() const { return DefinedOrDefault<int>(*this, value); }
int KXAttWithDataInteger::_GetvalueDefault() const { return 0; }

KXAttWithDataDouble::~KXAttWithDataDouble() = default;
double KXAttWithDataDouble::GetValue() const { return DefinedOrDefault<double>(*this, value); }
double KXAttWithDataDouble::_GetvalueDefault() const { return 0; }
