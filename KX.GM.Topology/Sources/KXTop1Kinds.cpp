#include "KXTop1Shell.h"
#include "KXTop1Solid.h"
#include "KXTop1SolidSet.h"

KX_DEFINE_TYPE(KXTop1Shell, KXTop1Item)
KX_DEFINE_TYPE(KXTop1Solid, KXTop1Item)
KX_DEFINE_TYPE(KXTop1SolidSet, KXTop1Item)

KXTop1Shell::KXTop1Shell() { SetTopType(Shell); }
KXTop1Shell::KXTop1Shell(R<KXTop1Shell> const& source) { CopyItem(source); }
KXTop1Solid::KXTop1Solid() {
  SetTopType(Solid);
  InitTesselation();
}
KXTop1Solid::KXTop1Solid(R<KXTop1Solid> const& source) { CopyItem(source); }
KXTop1SolidSet::KXTop1SolidSet() {
  SetTopType(SolidSet);
  InitTesselation();
}
KXTop1SolidSet::KXTop1SolidSet(R<KXTop1SolidSet> const& source) { CopyItem(source); }
