#pragma once
// KX3DMaterialShader: the hook through which a view or a picking filter
// overrides materials and flags object by object while a scene is drawn or
// picked. The drawing walk stores the pass it is about to run in pass,
// starts the pass, asks _Transform for every object and ends the pass; its
// kinds live with the code that needs them (room navigation, material maps,
// picking filters).

#include "KX3DOccurence.h"
#include "KXObject.h"
#include "KXPlane.h"
#include "KXTList.h"
#include "KXTransform3.h"
#include "KXType.h"

class KX3DGeometryVisu;
class KX3DMaterial;
class KX3DViewpoint;

class KX3DMaterialShader : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// What _Transform tells the walks to do with an object.
  enum Result : KXInteger {
    Skip = 0,          // leave out the object and everything below it
    Use = 1,           // use the returned material and flags; stop consulting below
    UseAndForce = 2,   // as Use, the material forced on everything below
    UseAndGoOn = 3,    // use them and keep consulting below
    UseAndInherit = 4  // as UseAndGoOn, the material inherited below (own materials still win)
  };

  KX3DMaterialShader() = default;
  ~KX3DMaterialShader() override;

  /// Adds the planes that cut the scene away for this view. The base adds
  /// none and answers 0.
  virtual int GetCuttingPlanes(KXTList<KXPlane>& planes);
  /// Sets room to the room the shader associates with the viewpoint for
  /// lighting. The base leaves it and answers 0.
  virtual int GetLightRoom(KX3DViewpoint const& viewpoint, R<KXObject>& room);
  /// Whether a visibility cell, given by its geometry, takes part. The base
  /// answers 1.
  virtual int IsCellActive(R<KX3DGeometryVisu> const& cell);
  /// A pass begins; non-zero makes the walk go without this shader. The base
  /// answers 0.
  virtual int _StartPass(KX3DViewpoint const& viewpoint);
  /// The pass ends. The base answers 0.
  virtual int _EndPass();
  /// Given an object's material and flags, the object, its accumulated
  /// transform and its occurrence, sets the material and flags to use and
  /// answers a Result.
  virtual int _Transform(KX3DMaterial const& material, unsigned int flags, R<KX3DObject> const& object,
                         KXTransform3 const& transform, KX3DOccurence const& occurence,
                         R<KX3DMaterial>& outMaterial, unsigned int& outFlags) = 0;

  /// The pass being run (a DrawPass), 0 at construction.
  KXInteger pass = 0;
};
