#include "KXValue.h"

#include "KXValue_CL.h"
#include "KXVocabulary.h"

KX_DEFINE_TYPE(KXValue, KXSpecification)

KXValue::~KXValue() = default;

void KXValue::_SetGeneratedLabel(int& counter) {
  ++counter;
  KXString base = KXString::GetNLS(KXString(u"Specification"), GetType().GetName());
  KXString name = base + KX_Dot + KXString::Format(counter);
  KXFindName(R<KXSpecification>(this), counter, base, name);
  SetLabel(name);
}
