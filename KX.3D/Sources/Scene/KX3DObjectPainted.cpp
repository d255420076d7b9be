#include "KX3DObjectPainted.h"

KX_DEFINE_TYPE(KX3DObjectPainted, KX3DObject)

KX3DObjectPainted::~KX3DObjectPainted() = default;

int KX3DObjectPainted::Intersect(KXPoint3 const&, KXVector3 const&, KXFloat&, KXVector3&) { return 1; }
