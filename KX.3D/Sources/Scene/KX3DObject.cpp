#include "KX3DObject.h"

KX_DEFINE_TYPE(KX3DObject, KXObject)

KX3DObject::~KX3DObject() = default;

int KX3DObject::GetBox(KXBox&) { return 2; }

bool KX3DObject::IsKindOf(char16_t const* className) const {
  for (KXType const* t = &GetType(); t != &KXType::Null; t = &t->GetParent())
    if (t->GetName() == className) return true;
  return false;
}
