#include "KXIOptions.h"

#include "KXCatalogSeam.h"
#include "KXError.h"
#include "KXFactories.h"
#include "KXModelObject.h"
#include "KXTDictionary.h"

namespace {

char const kSource[] = "KX.Modelling/Sources/KXIOptions";

/// The provider of each class by type name, empty for a class without one;
/// an entry is never changed once made. Never destroyed.
KXTDictionary<KXString, R<KXIOptions>>& Providers() {
  static auto* table = new KXTDictionary<KXString, R<KXIOptions>>();
  return *table;
}

}  // namespace

KX_DEFINE_TYPE(KXIOptions, KXObject)

KXIOptions::KXIOptions() = default;
KXIOptions::~KXIOptions() = default;

R<KXIOptions> KXIOptions::GetOptions(R<KXObject> const& object) {
  KXObject* o = object.Get();
  if (!o) return R<KXIOptions>();
  int found;
  R<KXIOptions>* entry = Providers().GetCreate(o->GetType().GetName(), found);
  if (!found) {
    for (KXType const* t = &o->GetType(); t != &KXType::Null && t != &KXObject::GetClassType(); t = &t->GetParent()) {
      KXObject* made = KXIOptionsFactory(t->GetName() + u"Options");
      if (!made) continue;
      if (made->GetType().Is(KXIOptions::GetClassType())) {
        *entry = R<KXIOptions>(static_cast<KXIOptions*>(made));  // kept for the process
        break;
      }
      delete made;
    }
  }
  if (KXIOptions* provider = entry->Get()) provider->_object = object;
  return *entry;
}

KXString KXIOptions::GetOptionCodification(KXString const& name) const {
  R<KXSpecification> spec;
  if (GetOptionSpecification(name, spec) || !spec) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetOptionCodification.valueNULL") << name;
    return KXString();
  }
  KXCatalogSeam* catalog = KXCatalogSeam::Get();
  R<KXSpecification> element = catalog ? catalog->GetCatalogElement(spec) : R<KXSpecification>();
  return element ? catalog->GetCodification(element) : KXString();
}
