#include "KXUIThumbnailFactory.h"

#include "KXError.h"
#include "KXFactories.h"

KX_DEFINE_TYPE(KXUIThumbnailFactory, KXObject)

namespace {

char const kSource[] = "KX.UI.Graphics/Sources/KXUIThumbnailFactory";

KXString Upper(KXString text) {
  text.ToUpper();
  return text;
}

}  // namespace

KXTDictionary<KXString, R<KXUIThumbnailFactory>>& KXUIThumbnailFactory::GetFactories() {
  static auto* table = [] {
    auto* t = new KXTDictionary<KXString, R<KXUIThumbnailFactory>>;
    KXTList<KXString> names;
    KXUIThumbnailFactoryFactoryEnum(names);
    for (KXString const& name : names) {
      KXUIThumbnailFactory* factory = KXUIThumbnailFactoryFactory(name);
      if (!factory) continue;
      KXTList<KXString> kinds;
      if (factory->GetType(kinds)) {
        delete factory;
        continue;
      }
      for (KXString const& kind : kinds) t->Set(Upper(kind), R<KXUIThumbnailFactory>(factory));
    }
    return t;
  }();
  return *table;
}

int KXUIThumbnailFactory::IsSupported(KXString const& kind) { return GetFactories().Contains(Upper(kind)) ? 1 : 0; }

int KXUIThumbnailFactory::Create(KXString const& address, KXString const& kind, KXStream& stream, KXUIImageData& out) {
  KXString upper = Upper(kind);
  R<KXUIThumbnailFactory> factory = GetFactories().Get(upper);
  if (!factory) {
    KXError::SetNonSystemError(kSource, __LINE__, "Create.UnknownType") << kind;
    return 1;
  }
  return factory->CreateThumbnail(address, upper, stream, out);
}
