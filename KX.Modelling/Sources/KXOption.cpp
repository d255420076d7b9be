#include "KXOption.h"

#include "KXModelObjectIntrospector.h"
#include "KXVocabulary.h"

KX_DEFINE_TYPE(KXOption, KXSpecification)
KX_DEFINE_TYPE(KXOptionString, KXOption)
KX_DEFINE_TYPE(KXOptionDouble, KXOption)
KX_DEFINE_TYPE(KXOptionInt, KXOption)
KX_DEFINE_TYPE(KXOptionSpec, KXOption)

KXOption::~KXOption() = default;

int KXOption::RecSmartDuplicate(DuplicationTable& table, R<KXSpecification>& copy) const {
  KXOption* made = _NewOption();
  if (attribute.IsDefined()) CopyData<KXString>(*this, *made, KXString(u"attribute"));
  _CopyValue(*made);
  copy = R<KXSpecification>(made);
  table.Set(R<KXSpecification>(const_cast<KXOption*>(this)), copy);
  return 0;
}

void KXOptionString::_CopyValue(KXOption& copy) const {
  if (value.IsDefined()) CopyData<KXString>(*this, copy, KXString(u"value"));
}

void KXOptionDouble::_CopyValue(KXOption& copy) const {
  if (value.IsDefined()) CopyData<double>(*this, copy, KXString(u"value"));
}

void KXOptionInt::_CopyValue(KXOption& copy) const {
  if (value.IsDefined()) CopyData<int>(*this, copy, KXString(u"value"));
}

R<KXSpecification> KXOptionSpec::GetValue() const {
  R<KXSpecification> spec;
  return _GetSpec(KXString(u"value"), spec) == 0 ? spec : R<KXSpecification>();
}

void KXOptionSpec::_CopyValue(KXOption& copy) const {
  R<KXSpecification> shared;
  if (_GetDirectSpec(KXString(u"value"), shared) == 0 && shared) (void)copy._SetSpec(KXString(u"value"), shared, 0);
}
