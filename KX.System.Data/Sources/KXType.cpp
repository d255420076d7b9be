#include "KXType.h"

constinit KXType const KXType::Null{KXType::NullTag{}};

KXTDictionary<KXString, KXTPointer<KXType const>>& KXType::GetTypeAll() {
  static KXTDictionary<KXString, KXTPointer<KXType const>> all;
  return all;
}

KXType::KXType(KXString const& name, KXType const& parent) : _parent(&parent), _name(name) {
  GetTypeAll().Set(name, KXTPointer<KXType const>(this));
}

KXType const& KXType::Get(KXString const& name) {
  int found;
  KXTPointer<KXType const> const* t = GetTypeAll().Get(name, found);
  return found ? **t : Null;
}

bool KXType::Is(KXType const& other) const {
  if (this == &other) return true;
  for (KXType const* p = _parent; p != &Null; p = p->_parent)
    if (p == &other) return true;
  return false;
}
