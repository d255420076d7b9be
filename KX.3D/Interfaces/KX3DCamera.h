#pragma once
// KX3DCamera: a named viewpoint of a scene's camera list. Commands and
// scripts find cameras by name, jump the view to them and lay out camera
// tags; both members are public and filled directly by their creators.

#include "KX3DViewpoint.h"
#include "KXObject.h"
#include "KXString.h"
#include "KXTList.h"
#include "KXType.h"

class KX3DScene;
class KXPoint3Script;

class KX3DCamera : public KXObject {
  KX_DECLARE_TYPE()

 public:
  KXString name;
  KX3DViewpoint viewpoint;

  KX3DCamera() = default;
  ~KX3DCamera() override;

  /// A new script point holding the eye, owned by the caller (the script
  /// method "GetEye", out argument "oEye"). Always 0.
  int GetEye(R<KXPoint3Script>& eye);

  /// Appends the cameras of the scene, in list order, that look away from the
  /// point (the point lies behind the plane through the eye across the sight)
  /// and whose eye the point sees: nothing hit by the ray from the point to
  /// the eye before the eye. Cameras that no longer exist are skipped.
  /// Always 0.
  static int GetCameras(KXPoint3 const& point, R<KX3DScene> const& scene, KXTList<R<KX3DCamera>>& cameras);
};
