#include "KX3DCamera.h"

#include "KX3DOccurence.h"
#include "KX3DQueries.h"
#include "KX3DScene.h"
#include "KXPoint3Script.h"

KX_DEFINE_TYPE(KX3DCamera, KXObject)

KX3DCamera::~KX3DCamera() = default;

int KX3DCamera::GetEye(R<KXPoint3Script>& eye) {
  eye = new KXPoint3Script(viewpoint.eye);
  return 0;
}

int KX3DCamera::GetCameras(KXPoint3 const& point, R<KX3DScene> const& scene, KXTList<R<KX3DCamera>>& cameras) {
  if (!scene) return 0;
  for (R<KX3DCamera> const& entry : scene->cameras) {
    KX3DCamera* camera = entry.Get();
    if (!camera) continue;
    KXVector3 const v = camera->viewpoint.eye - point;
    if (!(v.Dot(camera->viewpoint.sight) > 1e-12f)) continue;
    // The eye lies at ray parameter 1: a hit at 1 or beyond is not between.
    KXFloat distance;
    KX3DOccurence hit;
    if (KX3DQueries::Intersect(scene->GetObject(), point, v, distance, hit, R<KX3DMaterialShader>()) == 0 &&
        distance < 1)
      continue;
    cameras.Add(entry);
  }
  return 0;
}
