#include "KXVariable.h"

// The class type only: the variable's operations come with the values of
// the design model.
KXType const& KXVariable::_MakeType() {
  static KXType const type(KXString(u"KXVariable"), KXValue::GetClassType());
  return type;
}

KXType const& KXVariable::GetClassType() {
  static KXType const* const type = &_MakeType();
  return *type;
}
