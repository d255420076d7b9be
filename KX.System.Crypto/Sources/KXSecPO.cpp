#include "KXSecPO.h"

KX_DEFINE_TYPE(KXSecPO, KXObject)

KXString const KXSecPO::Everybody(u"Everybody");
KXString const KXSecPO::Anonymous(u"Anonymous");
KXString const KXSecPO::Administrators(u"Administrators");

KXSecPO::~KXSecPO() = default;

bool KXSecPO::IsReservedName(KXString const& name) {
  return name == Everybody || name == Anonymous || name == Administrators;
}
