// KX3DCubeMap::CreateEnvMap: the faces of a cube map rendered by the ray
// tracer from a scene's eye.

#include "KX3DCubeMap.h"
#include "KX3DRayRender.h"
#include "KX3DScene.h"
#include "KXError.h"
#include "KXUIHDRImage.h"

// The texts of its own errors are in the cube map's dictionary, those of
// the tracer's limits in the tracer's.
static char const kSource[] = "KX.3D/Sources/RayTracing/KX3DCubeMap";
static char const kTracerSource[] = "KX.3D/Sources/RayTracing/KX3DRayRender";

int KX3DCubeMap::CreateEnvMap(R<KX3DScene> const& scene, int size) {
  if (size < 1 || !scene.Get()) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateEnvMap.BadSize") << size;
    return 1;
  }
  // The faces' axes and up vectors in the cube-map convention.
  static KXVector3 const axes[kFaceCount] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  static KXVector3 const ups[kFaceCount] = {{0, -1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, -1, 0}};
  KX3DRayRender tracer;
  tracer.SetRadiosity(KX3DRayRender::RadiosityNone);
  KX3DViewpoint const saved = scene->viewpoint;
  int result = tracer.SetScene(scene);
  // A face too large for the tracer fails before its picture is made.
  if (result == 0 && int64_t(size) * size * (3 + 2) * 4 > KX3DRayRender::kMaxImageBytes) {
    KXError::SetNonSystemError(kTracerSource, __LINE__, "Render.TooLarge") << size << size;
    result = 1;
  }
  for (int f = 0; f < kFaceCount && result == 0; ++f) {
    scene->viewpoint.sight = axes[f];
    scene->viewpoint.up = ups[f];
    scene->viewpoint.fov = 1.5707963f;
    KXUIHDRImage image;
    result = tracer.SetScene(scene) || image.Create(size, size, 2) || tracer.Render(image) || image.Get(faces[f]);
    if (result) break;
    // Top row last: the face is mirrored top-bottom.
    KXUIImageData& face = faces[f];
    for (KXInteger y = 0; y < face.GetHeight() / 2; ++y)
      for (KXInteger x = 0; x < face.GetWidth(); ++x) std::swap(face.At(x, y), face.At(x, face.GetHeight() - 1 - y));
  }
  scene->viewpoint = saved;
  return result;
}
