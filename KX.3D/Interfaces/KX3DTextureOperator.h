#pragma once
// KX3DTextureOperator: how a texture is placed on a mesh. It turns stored
// texture coordinates, or, for a mesh without them, the vertex positions
// (Plane) or the positions chosen by the normal's dominant axis (Cube), into
// texture coordinates by scaling, offsetting and rotating. A plain value.

#include "KXTypes.h"
#include "KXVector2.h"

class KX3DGeometryVisu;

class KX3DTextureOperator {
 public:
  /// Projection used when the mesh has no stored coordinates.
  enum Mode : KXInteger { Plane = 0, Cube = 1 };

  /// Scales 1000, no offset, no angle, Cube.
  KX3DTextureOperator() = default;

  /// All six fields equal (floats compared exactly).
  bool operator==(KX3DTextureOperator const& o) const {
    return scaleX == o.scaleX && scaleY == o.scaleY && offsetX == o.offsetX && offsetY == o.offsetY &&
           angle == o.angle && mode == o.mode;
  }
  bool operator!=(KX3DTextureOperator const& o) const { return !(*this == o); }

  /// Writes one (u, v) per vertex of the mesh into out: the set chosen by
  /// coordinateSet (0 the first, any other the second) transformed when the
  /// mesh has it for every vertex, else the mode's projection. 0, or 1 with
  /// "GetTextureCoord.UnknownOperator" for a mode other than Plane and Cube
  /// (nothing written).
  [[nodiscard]] int GetTextureCoord(KX3DGeometryVisu const& mesh, int coordinateSet, KXVector2* out) const;
  /// The positions' (x, y), transformed. Returns 0.
  int GetTextureCoordPlane(KX3DGeometryVisu const& mesh, KXVector2* out) const;
  /// The positions' (y, z) where |nx| dominates, else (x, z) where |ny|
  /// exceeds |nz|, else (x, y); transformed. Returns 0.
  int GetTextureCoordCube(KX3DGeometryVisu const& mesh, KXVector2* out) const;

  /// Size of one repeat along u and along v.
  KXFloat scaleX = 1000;
  KXFloat scaleY = 1000;
  /// Offsets subtracted along u and v, in repeats.
  KXFloat offsetX = 0;
  KXFloat offsetY = 0;
  /// Rotation, in radians.
  KXFloat angle = 0;
  KXInteger mode = Cube;
};
