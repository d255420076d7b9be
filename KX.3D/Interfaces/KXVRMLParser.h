#pragma once
// KXVRMLParser: the VRML 2.0 form of 3D scenes.
//
// Parse reads a practical subset of VRML 2.0 text: Transform and Group nodes
// become groups behind references with their transforms, Shapes with an
// IndexedFaceSet become meshes with their materials and image textures, and
// DEF/USE sharing stays sharing. Every other node is skipped. Lengths are
// taken as metres and stored in millimetres. Meshes of one group that share
// a material and are used once are merged. Top-level Shapes and Switch
// nodes add nothing. Groups and bracketed blocks nest at most 256 deep.
// Texture urls name files inside the model's folder only: absolute paths,
// ".." parts, schemes, symbolic links, files that are not regular or are
// larger than 64 MiB leave the material without texture.
//
// Stream exports a scene as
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

class KXFilePath;
class KXStream;

class KXVRMLParser : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// Reads the stream into the group, texture urls against the folder: 0,
  /// or 1 with "Parse.SyntaxError" and the line and column where reading
  /// stopped (the group may then hold what was read before).
  [[nodiscard]] static int Parse(KXStream& stream, KX3DGroup& group, KXFilePath const& folder);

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
