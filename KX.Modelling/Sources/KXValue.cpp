#include "KXValue.h"

#include "KXFactories.h"
#include "KXValue_CL.h"
#include "KXVocabulary.h"

namespace {

// Values without an item of their own reach this one.
[[maybe_unused]] int const gItemRegistered = KXRegisterChangeLogItem(KXString(u"KXValue_CL"), &KXCreateValueItem);

}  // namespace

KX_DEFINE_TYPE(KXValue, KXSpecification)

KXValue::~KXValue() = default;

void KXValue::_SetGeneratedLabel(int& counter) {
  ++counter;
  KXString base = KXString::GetNLS(KXString(u"Specification"), GetType().GetName());
  KXString name = base + KX_Dot + KXString::Format(counter);
  KXFindName(R<KXSpecification>(this), counter, base, name);
  SetLabel(name);
}
