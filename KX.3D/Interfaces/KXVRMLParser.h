#pragma once
// KXVRMLParser: the VRML 2.0 form of 3D scenes. Stream exports a scene as
// text: every visible mesh becomes one Shape with a Material and an
// IndexedFaceSet whose coordinates and normals are already in scene space,
// inside Group nodes that mirror the scene's groups, all under one Transform
// that scales millimetres to metres. Written files hold no DEF/USE, texture
// coordinates or textures: a mesh referenced several times is written once
// per reference. Numbers are written as "%f" in the "C" locale (six
// decimals), a magnitude below 0.0001 as "0", whatever the process locale.

#include "KX3DGeometry.h"
#include "KX3DGroup.h"
#include "KX3DScene.h"
#include "KXObject.h"
#include "KXTransform3.h"
#include "KXType.h"

class KXStream;

class KXVRMLParser : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// The whole file: 0, or 1 with the stream's error (the file then ends
  /// unfinished).
  [[nodiscard]] static int Stream(KXStream& stream, R<KX3DScene> const& scene);
  /// One object under the transform from its coordinates to the scene's:
  /// groups and geometries, nothing for other kinds or when the object is
  /// not visible. 0, or 1 with the stream's error.
  [[nodiscard]] static int Stream(KXStream& stream, R<KX3DObject> const& object, KXTransform3 const& toScene);
  /// A Group node and its children, also when empty.
  [[nodiscard]] static int Stream(KXStream& stream, R<KX3DGroup> const& group, KXTransform3 const& toScene);
  /// One Shape: 0, or 1 with the stream's error or when the mesh could not
  /// be expanded ("Stream.BadGeometry").
  [[nodiscard]] static int Stream(KXStream& stream, R<KX3DGeometry> const& geometry, KXTransform3 const& toScene);
};
