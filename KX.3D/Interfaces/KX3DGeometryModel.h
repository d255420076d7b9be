#pragma once
// KX3DGeometryModel: the editable form of a triangle mesh, in double
// precision, in which importers, the kernel's tessellation and the modelling
// code build a mesh before it is stored compactly in a KX3DGeometry.
//
// indices holds first the 3 x triangleCount indices of the separate
// triangles, then those of every fan in the order of fanLengths, then those
// of every strip in the order of stripLengths. A texture coordinate set is
// present exactly when its list holds one entry per vertex.

#include "KXDPoint2.h"
#include "KXDPoint3.h"
#include "KXDTransform3.h"
#include "KXDVector3.h"
#include "KXObject.h"
#include "KXTList.h"
#include "KXType.h"

class KX3DGeometryModel : public KXObject {
  KX_DECLARE_TYPE()

 public:
  struct Vertex {
    KXDPoint3 position;
    KXDVector3 normal;

    /// The six components compared exactly.
    bool operator==(Vertex const& o) const { return position == o.position && normal == o.normal; }
    /// h = h * 31 + byte over the six components' bytes, -0.0 taken as +0.0
    /// so that vertices equal by value hash alike. In-process only.
    KXUInteger GetHash() const;
  };

  KX3DGeometryModel() = default;
  ~KX3DGeometryModel() override;

  /// Appends a vertex at (x, y, z) with the normal (0, 0, 0); returns its index.
  KXInteger AddVertex(double x, double y, double z);
  /// Appends the other model: its vertices, its triangle count, its indices
  /// shifted by this model's former vertex count, its fan and strip lengths
  /// as they are; not its texture coordinates. Meant for meshes of separate
  /// triangles. Returns 1 when a model was appended, 0 for a null one.
  int AddGeometryModel(R<KX3DGeometryModel> const& other);
  /// Maps the positions as points and the normals as vectors (normals are
  /// not renormalised; texture coordinates are unchanged).
  void Transform(KXDTransform3 const& transform);
  /// Empties every list (keeping their storage) and the triangle count.
  void Reset();

  KXTList<Vertex> vertices;
  KXTList<KXDPoint2> uv1;
  KXTList<KXDPoint2> uv2;
  KXTList<KXInteger> indices;
  KXInteger triangleCount = 0;
  KXTList<KXInteger> fanLengths;
  KXTList<KXInteger> stripLengths;
};
