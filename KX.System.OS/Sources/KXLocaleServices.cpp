#include "KXLocaleServices.h"

namespace {

KXTDictionary<KXString, KXTDictionary<KXString, KXString>*>& DicosContainer() {
  static auto* dicos = new KXTDictionary<KXString, KXTDictionary<KXString, KXString>*>;
  return *dicos;
}

}  // namespace

KXTDictionary<KXString, KXString>& KXLocaleServices::GetDico(KXString const& name) {
  int found;
  KXTDictionary<KXString, KXString>** dico = DicosContainer().GetCreate(name, found);
  if (!found) *dico = new KXTDictionary<KXString, KXString>;
  return **dico;
}
