#pragma once
// KX3DQueries: the geometric questions asked of a scene graph: which surface
// a ray meets first (picking, placing, cameras), the box of a graph under a
// transform, the rectangle it covers on two axes, the eye that fits it into a
// view, and the area and centre of a mesh. All static, in single precision.
//
// Every walk starts at the object it is given and goes down through groups,
// composing each child reference's transform in front of the current one; an
// object whose bounding sphere was never computed (negative radius) is left
// out with everything below it, so callers compute the spheres of a graph
// (KX3DGroup::ComputeBS) first. A null or deleted object contributes nothing.
// A graph nested deeper than the 64 child indices of an occurrence has its
// deeper part left out, with one warning in the event log per query.
//
// The geometry scratch meshes and the default material are process-wide:
// the queries run on the main thread (under the main-thread section) and
// allocate nothing per call once each scratch mesh has grown.

#include "KX3DViewpoint.h"
#include "KX3DViewport.h"
#include "KXBox.h"
#include "KXPlane.h"
#include "KXPoint3.h"
#include "KXRect.h"
#include "KXTransform3.h"
#include "KXVector3.h"

class KX3DGeometryVisu;
class KX3DMaterialShader;
class KX3DObject;

/// The four side planes of the viewpoint's view volume, centred on the sight
/// (the rectangle's place in the view plays no part); normals point inwards,
/// so a point inside has non-negative distances to all four. With a bad up
/// (error recorded) the eye frame is the world's. Always 0.
int GetViewportPlanes(KX3DViewpoint const& viewpoint, KX3DViewport const& viewport, KXPlane& top, KXPlane& bottom,
                      KXPlane& left, KXPlane& right);

class KX3DQueries {
 public:
  /// Ray against one triangle, both faces: 0 with distance (in units of the
  /// direction's length) and the unnormalised normal (b − a) × (c − a); 1 with
  /// both untouched when the ray misses, runs parallel, or meets the plane
  /// behind the origin or beyond a positive incoming distance. Edges count.
  [[nodiscard]] static int Intersect(KXPoint3 const& origin, KXVector3 const& direction, KXFloat& distance,
                                     KXVector3& normal, KXPoint3 const& a, KXPoint3 const& b, KXPoint3 const& c);
};
