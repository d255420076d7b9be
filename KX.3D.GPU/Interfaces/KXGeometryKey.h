#pragma once
// KXGeometryKey: one drawable form of a geometry, the geometry together with
// the texture-coordinate generators its material needs (the colour texture's
// on coordinate set 0, the light map's on set 1). The vertex-buffer cache is
// keyed by it. A plain, copyable value; the hash is computed once.

#include "KX3DTextureOperator.h"
#include "KXObject.h"
#include "KXTypes.h"

class KX3DGeometry;
class KX3DMaterial;

class KXGeometryKey {
 public:
  struct Entry {
    KX3DTextureOperator op;
    int coordinateSet = 0;
  };

  KXGeometryKey(R<KX3DGeometry> const& geometry, R<KX3DMaterial> const& material);

  /// The same geometry object (null only equal to null), the same count and,
  /// entry by entry, the same set and equal operators.
  bool operator==(KXGeometryKey const& other) const;
  bool operator!=(KXGeometryKey const& other) const { return !(*this == other); }
  KXUInteger GetHash() const { return _hash; }

  R<KX3DGeometry> const& GetGeometry() const { return _geometry; }
  int GetCount() const { return _count; }
  Entry const& GetEntry(int i) const { return _entries[i]; }

 private:
  R<KX3DGeometry> _geometry;
  Entry _entries[2];
  int _count = 0;
  KXUInteger _hash = 0;
};
