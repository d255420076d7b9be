#pragma once
// KX3DGeometryVisu: the expanded single-precision form of a triangle mesh
// that painters, the ray tracer, the queries and the commands get from a
// KX3DGeometry (Get) whenever they need its triangles. Its lists are laid
// out as those of KX3DGeometryModel.
//
// A fan of n indices gives the triangles (i0, i1, i2), (i0, i2, i3), ...; a
// strip of n indices gives (i0, i1, i2), (i1, i3, i2), (i2, i3, i4), ...,
// the order alternating so that every triangle keeps its orientation.

#include "KXObject.h"
#include "KXPoint2.h"
#include "KXPoint3.h"
#include "KXTList.h"
#include "KXType.h"
#include "KXVector3.h"

class KX3DGeometryVisu : public KXObject {
  KX_DECLARE_TYPE()

 public:
  struct Vertex {
    KXPoint3 position;
    KXVector3 normal;

    /// The six components compared exactly.
    bool operator==(Vertex const& o) const { return position == o.position && normal == o.normal; }
    /// h = h * 31 + byte over the six components' bytes, -0.0 taken as +0.0
    /// so that vertices equal by value hash alike. In-process only.
    KXUInteger GetHash() const;
  };

  /// Where a walk over the triangles stands.
  struct Iterator {
    KXInteger section = 3;    // 0 separate triangles, 1 fans, 2 strips, 3 done
    KXInteger primitive = 0;  // triangle, fan or strip number within the section
    KXInteger position = 0;   // indices of the current fan or strip consumed
    KXInteger cursor = 0;     // next entry of indices
  };

  KX3DGeometryVisu() = default;
  ~KX3DGeometryVisu() override;

  /// An iterator before the first triangle.
  Iterator GetIterator() const;
  /// Sets (a, b, c) to the vertex indices of the next triangle and returns 1;
  /// returns 0 once every triangle was given. A primitive that would read
  /// past the end of indices ends the walk; a fan or strip shorter than 3
  /// indices gives no triangle.
  int GetNextTriangle(Iterator& it, int& a, int& b, int& c) const;
  /// Splits the mesh in two: inside receives the triangles connected,
  /// through shared vertex indices, to the triangles lying under the point
  /// (within 0.01 of their plane and inside them), outside the others. The
  /// targets are appended to, not cleared; they receive separate triangles
  /// with positions and normals, no texture coordinates. Returns 0.
  int ExtractFace(KXPoint3 const& point, KX3DGeometryVisu& inside, KX3DGeometryVisu& outside) const;

  KXTList<Vertex> vertices;
  KXTList<KXPoint2> uv1;
  KXTList<KXPoint2> uv2;
  KXTList<int> indices;
  int triangleCount = 0;
  KXTList<KXInteger> fanLengths;
  KXTList<KXInteger> stripLengths;
};
