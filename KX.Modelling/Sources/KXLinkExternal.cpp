#include "KXLinkExternal.h"

KX_DEFINE_TYPE(KXLinkExternal, KXLinkBase)

KXLinkExternal::KXLinkExternal() = default;

KXLinkExternal::KXLinkExternal(KXString const& id, KXString const& uri) {
  if (!id.IsEmpty()) SetID(id);
  (void)SetURI(uri);
}

KXLinkExternal::~KXLinkExternal() = default;

unsigned int KXLinkExternal::SetURI(KXString const& uri) {
  return _SetDataWithDefinedBy<KXString>(this->uri, uri, 128, 0);
}
