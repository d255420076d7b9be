#pragma once
// KX3DRTRadiosity: the real-time radiosity of a scene, baked indirect-light
// maps of its large flat faces, one per face rectangle. Here it holds the
// face rectangle of a flat opening or face, which the visibility cells use to
// turn exterior openings into light sources; it has no maps yet, so every
// occurrence is answered with no texture.

#include "KX3DOccurence.h"
#include "KXObject.h"
#include "KXType.h"
#include "KXTransform3.h"

class KX3DGeometryVisu;
class KX3DTexture;

class KX3DRTRadiosity : public KXObject {
  KX_DECLARE_TYPE()

 public:
  KX3DRTRadiosity() = default;
  ~KX3DRTRadiosity() override;

  /// The map of a face occurrence: no texture, the identity and a scale of
  /// 1 when it has none. 0.
  int GetRadiosity(KX3DOccurence const& face, R<KX3DTexture>& texture, KXTransform3& transform, KXFloat& scale);
  /// The rectangle of a flat mesh taken through the transform: a frame whose
  /// rows are the sides U and V, the unit normal and the corner, so that it
  /// takes the unit square (s, t, 0) onto the rectangle. The plane is that of
  /// the first triangle; 1 when there is no triangle, a vertex lies more than
  /// 0.3 off that plane, or the rectangle has no extent; else 0.
  [[nodiscard]] static int GetRectangle(KX3DGeometryVisu const& mesh, KXTransform3 const& transform,
                                        KXTransform3& rectangle);
};
