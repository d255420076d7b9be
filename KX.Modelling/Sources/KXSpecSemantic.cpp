#include "KXSpecSemantic.h"

KX_DEFINE_TYPE(KXSpecSemantic, KXSpecification)

KXSpecSemantic::~KXSpecSemantic() = default;

int KXSpecSemantic::HasType(KXString const& type) const { return _types.Contains(type) ? 1 : 0; }

int KXSpecSemantic::HasType(KXTList<KXString> const& types) const {
  for (KXString const& type : types)
    if (_types.Contains(type)) return 1;
  return 0;
}

int KXSpecSemantic::AddType(KXString const& type) {
  if (_types.Contains(type)) return 0;
  _types.Insert(type);
  return 1;
}

KXString KXSpecSemantic::GetFirstType() const { return _types.GetCount() ? _types.At(0) : KXString(); }

KXString KXSpecSemantic::GetTypesAsString() const {
  KXString out(u"");
  for (KXInteger i = 0; i < _types.GetCount(); ++i) {
    if (i) out = out + u", ";
    out = out + _types.At(i);
  }
  return out;
}

void KXSpecSemantic::ApplyTypes(R<KXSpecSemantic> const& other) const {
  KXSpecSemantic* target = other.Get();
  if (!target) return;
  for (KXInteger i = 0; i < _types.GetCount(); ++i) (void)target->AddType(_types.At(i));
}

void KXSpecSemantic::RemoveAllTypes() { _types = KXTHashtable<KXString>(); }
