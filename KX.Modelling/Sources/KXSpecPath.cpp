#include "KXSpecPath.h"

// The class type only: the path's operations come with the links of the
// design model.
KXType const& KXSpecPath::_MakeType() {
  static KXType const type(KXString(u"KXSpecPath"), KXLinkBase::GetClassType());
  return type;
}

KXType const& KXSpecPath::GetClassType() {
  static KXType const* const type = &_MakeType();
  return *type;
}
