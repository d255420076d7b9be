#pragma once
// KX3DSimplifyServices: stateless operations that make imported or modelled
// scenes lighter. SimplifyGeometry is one decimation pass that removes flat
// interior vertices, never two neighbours at once, and fills each hole with a
// fan over the removed vertex's ring; callers repeat passes until the vertex
// count stops falling. CompressGeometry joins consecutive separate triangles
// that share an edge into fans and strips. CleanupGraph cuts empty branches
// out of a scene graph.
//
// Output meshes are appended to: callers pass empty ones. The clean-up shares
// one scratch mesh between calls, so it runs on one thread at a time (the main
// thread, or a loader holding the main-thread section).

#include "KX3DObject.h"
#include "KXTHashtable.h"

class KX3DGeometryModel;
class KX3DGeometryVisu;

class KX3DSimplifyServices {
 public:
  /// One decimation pass of the drawable mesh into the model: every interior
  /// vertex whose neighbours are not already chosen, whose neighbours' normals
  /// lie within maxAngle radians of its own (either way round) and whose ring
  /// of neighbours is convex is removed, its hole filled. Texture coordinates
  /// are not carried over. maxDistance is accepted and not used. Always 0.
  static int SimplifyGeometry(KX3DGeometryVisu const& visu, KX3DGeometryModel& model, KXFloat maxAngle,
                              KXFloat maxDistance);
  /// Copies the vertices and first texture set, then the separate triangles
  /// of in as plain triangles, fans and strips (only consecutive triangles are
  /// joined; fans and strips already in in are not looked at). Always 0.
  static int CompressGeometry(KX3DGeometryModel const& in, KX3DGeometryModel& out);
  /// Removes, below the root, every child reference whose object is empty: in
  /// empties, a geometry without triangles, or a group whose children are all
  /// empty. Empty objects found are added to empties. The root itself stays.
  /// No undo record, no event, spheres not recomputed. Always 0.
  static int CleanupGraph(R<KX3DObject> const& root, KXTHashtable<R<KXObject>>& empties);
  /// Leaves the graph as it is. Always 0.
  static int SimplifyGraph(R<KX3DObject> const& root);
};
