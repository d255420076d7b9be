#include "KX3DDocVisu.h"

#include "KX3DCamera.h"
#include "KX3DGroup.h"

KX_DEFINE_TYPE(KX3DDocVisu, KX3DDoc)

KX3DDocVisu::~KX3DDocVisu() {
  KX3DGroup::DeleteAll(scene.GetObject(), 1);
  for (R<KX3DCamera> const& camera : scene.cameras) delete camera.Get();
  // Objects deleted with the graph read as null here.
  for (R<KXObject> const& object : objects) delete object.Get();
}

R<KX3DScene> KX3DDocVisu::Get3DScene() { return R<KX3DScene>(&scene); }

R<KX3DScene> KX3DDocVisu::Get2DScene() { return R<KX3DScene>(); }
