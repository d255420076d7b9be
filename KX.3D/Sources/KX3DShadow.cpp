#include "KX3DShadow.h"

KX_DEFINE_TYPE(KX3DShadow, KX3DObjectPainted)

KX3DShadow::~KX3DShadow() = default;

int KX3DShadow::Create(KXString const&, KXBox const&, R<KX3DShadow>& shadow) {
  shadow = nullptr;
  return 0;
}
