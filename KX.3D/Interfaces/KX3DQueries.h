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

#include "KX3DOccurence.h"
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

  /// The area of the mesh's triangles.
  static KXFloat GetSurface(KX3DGeometryVisu const& mesh);
  /// The area-weighted centre of the mesh's triangles; (0, 0, 0) for no area.
  static KXPoint3 GetWeightCenter(KX3DGeometryVisu const& mesh);

  /// Extends the box by every vertex of the graph under the transform; a
  /// subtree whose sphere already lies inside the box is skipped. Always 0.
  static int ComputeBox(R<KX3DObject> const& object, KXTransform3 const& transform, KXBox& box);
  /// For one geometry: the output mesh receives every vertex, the triangles
  /// that meet the clip box (their vertices moved through the transform,
  /// their indices appended) and the box grows by those triangles. Always 0.
  static int ComputeBox2(R<KX3DObject> const& object, KXTransform3 const& transform, KXBox& box, KXBox const& clip,
                         KX3DGeometryVisu& mesh);
  /// Extends the rectangle by (u·p, v·p) for every vertex p of the graph under
  /// the transform (a parallel projection). Always 0.
  static int ComputeRect(R<KX3DObject> const& object, KXTransform3 const& transform, KXVector3 const& u,
                         KXVector3 const& v, KXRect& rect);

  /// The hit-test walk. The ray stays in the root's frame; transform takes
  /// the object to the root; path designates the object; distance is the
  /// best so far (0 or below: unbounded). 0 when this call found a hit at a
  /// distance not beyond the incoming one (distance, the normal in the
  /// object's frame and hit set), 1 otherwise. The shader may be null.
  static int Intersect(R<KX3DObject> const& object, KXPoint3 const& origin, KXVector3 const& direction,
                       KXTransform3 const& transform, KXFloat& distance, KXVector3& normal, KX3DOccurence& hit,
                       KX3DOccurence& path, int useSpheres, int fillGroups, R<KX3DMaterialShader> const& shader);
  /// The nearest hit below the root, groups not filled: 0 with the distance
  /// in units of the direction's length and the hit occurrence; 1 with the
  /// distance −1 and hit untouched.
  static int Intersect(R<KX3DObject> const& root, KXPoint3 const& origin, KXVector3 const& direction, KXFloat& distance,
                       KX3DOccurence& hit, R<KX3DMaterialShader> const& shader);
  /// The same with groups filled first, giving the hit surface's normal in
  /// the root's frame (unnormalised; facing the ray for solid geometry).
  static int IntersectWithDirection(R<KX3DObject> const& root, KXPoint3 const& origin, KXVector3 const& direction,
                                    KXFloat& distance, KXVector3& normal, KX3DOccurence& hit,
                                    R<KX3DMaterialShader> const& shader);
  /// The same from the leaf of an occurrence, under its transform; hits
  /// extend the start occurrence.
  static int IntersectWithDirection(KX3DOccurence const& start, KXPoint3 const& origin, KXVector3 const& direction,
                                    KXFloat& distance, KXVector3& normal, KX3DOccurence& hit,
                                    R<KX3DMaterialShader> const& shader);

  /// Moves each of the four planes parallel to itself until every point of
  /// the graph lies on its non-negative side; with first non-zero the first
  /// point met sets all four. Always 0.
  static int Reframe(int& first, KXPlane planes[4], R<KX3DObject> const& object, KXTransform3 const& transform);
  /// Moves the eye along its planes' apexes so that the graph fits the view
  /// narrowed to 0.9 of its field of view; sight, up and field of view stay.
  /// 0, or 1 when the plane walk fails.
  static int Reframe(KX3DViewpoint& viewpoint, KX3DViewport const& viewport, R<KX3DObject> const& object,
                     KXTransform3 const& transform);
};
