#include "KXPoint3Script.h"

KX_DEFINE_TYPE(KXPoint3Script, KXObject)

int KXPoint3Script::Finalize() {
  delete this;
  return 0;
}
