#pragma once
// KX3DGeometryUncompressed: a mesh leaf kept in its editable form while a
// reader still assembles a scene graph, so that leaves sharing a material can
// be merged before they are stored compactly as KX3DGeometry objects. The
// VRML reader converts every one it makes; no finished scene holds one.

#include "KX3DGeometryModel.h"
#include "KX3DObject.h"

class KX3DGeometryUncompressed : public KX3DObject {
  KX_DECLARE_TYPE()

 public:
  KX3DGeometryUncompressed() = default;
  ~KX3DGeometryUncompressed() override;

  /// The box of the model's vertices: 0, or 2 when the model has none.
  [[nodiscard]] int GetBox(KXBox& box) override;

  /// The mesh; the material and the flags are the object's own.
  KX3DGeometryModel model;
};
