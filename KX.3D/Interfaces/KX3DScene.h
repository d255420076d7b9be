#pragma once
// KX3DScene: what a 3D view shows and what painters, the ray tracer and the
// native 3D format take as their unit: the root of a scene graph, the
// current viewpoint, the named cameras, the behaviours that animate it, its
// radiosity solution, visibility cells and location, and the temporary
// objects tools draw with it. Every reference is non-owning: destroying a
// scene deletes nothing.

#include "KX3DBehavior.h"
#include "KX3DCamera.h"
#include "KX3DViewpoint.h"
#include "KXObject.h"
#include "KXTDictionary.h"
#include "KXTHashtable.h"
#include "KXTList.h"
#include "KXType.h"

class KX3DObject;
class KX3DRTRadiosity;
class KX3DCellManager;
class KX3DSceneLocation;

class KX3DScene : public KXObject {
  KX_DECLARE_TYPE()

 public:
  KX3DScene();
  ~KX3DScene() override;

  /// The root of the scene graph; null when there is none.
  R<KX3DObject> GetObject() const { return object; }
  /// Makes the object the root; the former root is the caller's to delete.
  void SetObject(R<KX3DObject> const& root) { object = root; }

  /// What the plan-sketching services attach while they run; not below the root.
  R<KX3DObject> background;
  KX3DViewpoint viewpoint;
  /// Objects drawn with the scene on behalf of their owners (the keys).
  KXTDictionary<R<KXObject>, R<KX3DObject>> temporaryObjects;
  KXTHashtable<R<KX3DBehavior>> behaviors;
  KXTList<R<KX3DCamera>> cameras;
  R<KX3DRTRadiosity> radiosity;
  R<KX3DCellManager> cellManager;
  R<KX3DSceneLocation> location;
  /// 0 a flat drawing, 1 a large scene or a top-view plan, 2 a single object.
  KXInteger sceneKind = 1;

 private:
  R<KX3DObject> object;
};
