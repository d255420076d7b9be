#pragma once
// KX3DDocVisu: the plain 3D document, a KX3DDoc that owns one 3D scene and
// every object read from a 3D file, with no design model behind it. Every 3D
// file reader creates one; the group loader opens them to show their scene
// as content. The document deletes its scene's graph, its cameras and every
// object the reader recorded when it is destroyed (through its last
// UnlinkDoc).

#include "KX3DDoc.h"
#include "KX3DScene.h"
#include "KXTDictionary.h"
#include "KXTList.h"

class KX3DMaterial;

class KX3DDocVisu : public KX3DDoc {
  KX_DECLARE_TYPE()

 public:
  KX3DDocVisu() = default;
  /// Deletes the scene's graph (not entering loaders' content), the scene's
  /// cameras and each recorded object that still exists.
  ~KX3DDocVisu() override;

  /// The document's own scene.
  R<KX3DScene> Get3DScene() override;
  /// Null: a plain document has no 2D scene.
  R<KX3DScene> Get2DScene() override;

  /// Every object created while the file was read; deleted with the document.
  KXTList<R<KXObject>> objects;
  /// The file's materials under their own names.
  KXTDictionary<KXString, R<KX3DMaterial>> materials;
  /// Further names that the file's name table gives to materials.
  KXTDictionary<KXString, R<KX3DMaterial>> materialNames;
  /// The document's scene.
  KX3DScene scene;
};
