#pragma once
// KXTestTopology: builds kernel topology graphs for the tests, the benchmarks
// and kxprobe (never shipped). It makes faces from 2D loops in a surface's
// parameters (planes mostly, any surface the 2D lines may lie on) and closed
// prisms from counter-clockwise 2D polygons: every vertex holds a point on
// each 2D line that passes through it, every edge holds a 2D line on each
// face it bounds (orientation 1: the line runs from the start vertex to the
// end vertex), and every item and geometry item gets the next tag 1, 2, ...
// The builder owns all it makes and deletes it with itself.

#include <type_traits>

#include "KXDPoint2.h"
#include "KXDPoint3.h"
#include "KXGeomLine2D.h"
#include "KXGeomPlane.h"
#include "KXGeomPointOnCrv.h"
#include "KXTList.h"
#include "KXTop1Edge.h"
#include "KXTop1Face.h"
#include "KXTop1Shell.h"
#include "KXTop1Solid.h"
#include "KXTop1SolidSet.h"
#include "KXTop1Vertex.h"
#include "KXTop1Wire.h"

class KXTestTopology {
 public:
  typedef KXTList<KXDPoint2> Loop;

  KXTestTopology() = default;
  virtual ~KXTestTopology();
  KXTestTopology(KXTestTopology const&) = delete;
  KXTestTopology& operator=(KXTestTopology const&) = delete;

  /// Tags the item or geometry with the next tag and keeps it (or hands it
  /// to whatever a derived builder keeps it in).
  template <class T>
  T* Own(T* object) {
    if constexpr (std::is_base_of_v<KXTop1Item, T>)
      _KeepTop(object);
    else
      _KeepGeom(object);
    return object;
  }

  KXGeomPlane* Plane(KXDPoint3 const& origin, KXDVector3 const& normal, KXDVector3 const& xAxis);
  /// A vertex without points yet.
  KXTop1Vertex* Vertex();
  /// An edge from start to end without curves yet.
  KXTop1Edge* Edge(KXTop1Vertex* start, KXTop1Vertex* end);
  /// Gives the edge the 2D line from a to b on the surface (orientation 1) and
  /// each of its vertices a point on that line (t = 0 and t = |b - a|).
  KXGeomLine2D* AddLine(KXTop1Edge* edge, KXGeomSurf* plane, KXDPoint2 const& a, KXDPoint2 const& b);
  /// A wire on the surface (support orientation 1) through the loop's points,
  /// the last joined to the first; each edge new, orientation 1.
  KXTop1Wire* LoopWire(KXGeomSurf* plane, Loop const& loop);
  /// A face on the surface (orientation 1): the first loop external, the
  /// others internal.
  KXTop1Face* PlanarFace(KXGeomSurf* plane, KXTList<Loop> const& loops);
  /// The prism over the counter-clockwise base from z0 to z1: a solid, its
  /// shell, its faces (bottom, top, then one per side) with outward normals.
  KXTop1Solid* Prism(Loop const& base, double z0, double z1);

  /// Counts of what the builder holds.
  int GetItemCount() const { return _items.count; }
  int GetGeometryCount() const { return _geometry.count; }

 protected:
  virtual void _KeepTop(KXTop1Item* item) {
    item->SetTopTag(++_nextTag);
    _items.Add(KXObjectCounterHandler<KXObject>(item));
  }
  virtual void _KeepGeom(KXGeomItem* geom) {
    geom->SetGeomTag(++_nextTag);
    _geometry.Add(KXObjectCounterHandler<KXObject>(geom));
  }

 private:
  KXTList<KXObjectCounterHandler<KXObject>> _items;
  KXTList<KXObjectCounterHandler<KXObject>> _geometry;
  int _nextTag = 0;
};
