#pragma once
// KXCollisionData: the 2D collision and snap engine of furniture planning.
//
// A caller fills one instance with typed closed outlines ("boundings")
// projected into a 2D frame (a floor plan or a wall elevation), marks the
// boundings of the object being moved, and asks whether it collides with
// anything (Intersect(int*)), by how much it must be pushed so that its faces
// rest against those it overlaps (Snap, Snap1), or where a 2D ray first hits
// a bounding (the ray form of Intersect).
//
// Meaning comes only from the edge types the caller gives and from each
// outline's orientation: a counter-clockwise outline is a solid obstacle
// (its inside is occupied, without its border); a clockwise one is a free
// region (its outside is occupied, with its border), as a room's floor
// outline is. Units are the caller's (millimetres in planning); every
// tolerance is absolute in them.
//
// The instance is a plain value (copies are deep, object references
// shared). Its queries keep their scratch data per call, so instances may be
// used on several threads, one thread per instance.

#include "KXDLine2.h"
#include "KXDPoint2.h"
#include "KXDTransform3.h"
#include "KXDVector2.h"
#include "KXDVector3.h"
#include "KXObject.h"
#include "KXTHashtable.h"
#include "KXTList.h"
#include "KXTListOrdered.h"

class KXCollisionData {
 public:
  /// The type of an edge: one bit each.
  enum Type : unsigned {
    None = 0,
    Left = 1,            // fourth edge of a rectangle
    Right = 2,           // second edge of a rectangle
    Top = 4,             // third edge of an elevation rectangle
    Bottom = 8,          // first edge of an elevation rectangle
    Face = 16,           // outlines of faces of the room model
    PathNarrow = 64,     // a planning path's band along its narrow points
    Outer = 128,         // a planning path's band along its outer points; bottoms of placed elements
    Reference = 512,     // collision boundings of placed component references
    FloorBack = 1024,    // back edge of a storage-space floor footprint
    FloorFront = 2048,   // front edge of a storage-space floor footprint
    PathJoinFirst = 4096,
    PathJoinLast = 8192,
  };

  /// One straight edge of a bounding.
  struct Edge {
    KXDLine2 line;  // normal to the left of the direction; value = signed distance
    KXDPoint2 start;
    KXDPoint2 end;
    KXDVector2 direction;  // unit, start to end
    double length = 0;
    Type type = None;
    int nonColliding = 0;  // makes no collision by itself and no push

    /// Start a, end b, with the length, direction and line; keeps the type
    /// and the flag.
    void SetPoints(KXDPoint2 const& a, KXDPoint2 const& b);
    /// The left normal (−dy, dx).
    KXDVector2 GetLeftNormal() const { return {-direction.y, direction.x}; }
    /// The crossing of this edge's line with the other edge's ray: 1 when
    /// it lies within 0.1 beyond either end of both edges, with the point
    /// and its distances from each start along each direction.
    int Intersect(Edge const& other, KXDPoint2& point, double& tThis, double& tOther) const;
    /// The crossing of the edge's line with the ray: 1 when it lies on the
    /// edge within 0.1 beyond either end, with the hit and its distance from
    /// the origin (a crossing behind the origin counts too).
    int Intersect(KXDPoint2 const& origin, KXDVector2 const& dir, KXDPoint2& hit, double& distance) const;
    /// Whether this edge (of the moving bounding) can rest against the other
    /// (an obstacle's): allowed types, parallel within epsilon and opposed.
    /// Then normal is this edge's left normal and distance the other edge's
    /// start's distance to this edge's line.
    int Snap(Edge const& other, KXDVector2& normal, double& distance, double epsilon) const;
  };

  /// One region where two boundings overlap.
  struct Loop {
    KXTList<Edge> edges;
    /// The edge count at each passage from one bounding to the other; edges
    /// before the first switch come from the first (moving) bounding.
    KXTList<KXInteger> switches;

    /// Whether the loop goes out and comes back on itself (no area).
    bool IsFlat() const;
    /// The push its face pairs give (see Snap): 1 when a pair gave one.
    int Snap(KXDVector2& push, double& best, KXDVector2 const* dir, double epsilon, Type const* type,
             int mode) const;
  };

  /// A crossing between an edge of one bounding and an edge of another.
  struct Intersection {
    int edge = 0;
    int partner = -1;  // the pair number, then the partner's index in the other list
    double parameter = 0;
    KXDPoint2 point;

    /// Ordered by edge, then parameter.
    bool operator==(Intersection const& o) const { return edge == o.edge && parameter == o.parameter; }
    bool operator<(Intersection const& o) const {
      return edge < o.edge || (edge == o.edge && parameter < o.parameter);
    }
  };

  /// One closed outline: n edges, n + 1 points (the last equal to the first).
  struct Bounding {
    KXTList<Edge> edges;
    KXTList<KXDPoint2> points;
    R<KXObject> root;    // owner of the outline's object (may be empty)
    R<KXObject> object;  // the object the outline stands for
    /// Cached turning of the points: positive counter-clockwise, negative
    /// clockwise, 0 not computed yet (computed again while it is 0).
    mutable double orientation = 0;

    /// Empties the edges and points and starts at p.
    void AddFirst(KXDPoint2 const& p);
    void AddFirst(KXCollisionData const& data, KXDPoint3 const& p);
    /// Adds the edge from the last point to p: 1 (nothing added) when there
    /// is no point yet, else 0; a p within 0.1 of the last point in x and in
    /// y adds nothing.
    int AddEdge(KXDPoint2 const& p, Type type, int nonColliding);
    int AddEdge(KXCollisionData const& data, KXDPoint3 const& p, Type type);
    /// Moves every point by v and recomputes the edges.
    void Translate(KXDVector2 const& v);
    /// The largest y of the points, −1e20 for none.
    double GetMaxY() const;
    /// The root when it holds an object, else the object.
    R<KXObject> GetRootObject() const;
    double GetOrientation() const;
    /// Whether the point lies in the occupied region.
    int IsInside(KXDPoint2 const& p) const;
    /// A point one unit inside the outline behind the crossing at parameter
    /// t of edge e at p.
    void GetTestPoint(int e, double t, KXDPoint2 const& p, KXDPoint2& out) const;
    /// Copies this outline's edges from crossing index of the list to the
    /// next crossing into the loop: the next crossing's index.
    int AddEdges(KXTListOrdered<Intersection> const& list, int index, Loop* loop) const;
    /// Ray cast over the edges: keeps a hit ahead of the origin nearer than
    /// best (best, hit, the edge's left normal and its index updated): 1 when
    /// one improved best.
    int Intersect(KXDPoint2 const& origin, KXDVector2 const& dir, double& best, KXDPoint2& hit, KXDVector2& normal,
                  int* edge = nullptr) const;
  };

  /// A position callers pass to their own builders; carried, never used.
  struct ObjectPosition {
    R<KXObject> object;
    KXDTransform3 transform;
    int value = 0;
  };

  KXCollisionData() = default;

  /// An empty instance for callers that need a default.
  static KXCollisionData const Null;

  // Building.
  /// A bounding from points first … last − 1 (first −1: 0; last −1: the
  /// count), every edge of the type: the new bounding, or null for a bad or
  /// empty range. The outline is not closed for the caller.
  Bounding* AddBounding(KXTList<KXDPoint2> const& points, Type type, int first = -1, int last = -1);
  /// The 2D point of a 3D one in the instance's frame (no origin taken off).
  KXDPoint2 Project(KXDPoint3 const& p) const;

  // Queries.
  /// Every crossing of two boundings, paired: onA and onB hold them sorted
  /// on each side, each entry's partner being its index in the other list.
  static void Intersect(Bounding const& a, Bounding const& b, KXTListOrdered<Intersection>& onA,
                        KXTListOrdered<Intersection>& onB);
  /// Whether a lies in b's occupied region, given a's crossings with b: 1,
  /// 0, or −1 when a crossing lies inside an edge (undetermined). 0 for a
  /// bounding without points.
  static int Test(Bounding const& a, KXTListOrdered<Intersection> const& onA, Bounding const& b);
  /// The overlap loops of a and b (loops emptied first): 1 when one lies in
  /// the other's occupied region (no loop made) or when loops were found.
  static int Intersect(Bounding const& a, Bounding const& b, KXTList<Loop>& loops);
  /// 1 when at least one overlap loop exists (containment alone gives 0).
  static int Intersect(Bounding const& a, Bounding const& b);
  /// Whether a moving bounding collides: 1 with the colliding bounding's
  /// index, or 0.
  int Intersect(int* index) const;
  /// Ray cast over the boundings whose object is not excluded: 1 with the
  /// nearest hit ahead of the origin, its edge's left normal, and the
  /// bounding's and edge's indices (when asked); *bounding −1 for none.
  int Intersect(KXDPoint2 const& origin, KXDVector2 const& dir, KXDPoint2& hit, KXDVector2& normal,
                int* bounding = nullptr, int* edge = nullptr) const;

  // Snapping.
  void SetAngleEpislon(double epsilon) { angleEpsilon = epsilon; }
  void SetSnapMode(int mode) { snapMode = mode; }
  /// The first obstacle the last snap found in collision, −1 for none.
  int GetCollideBoundingIndice() const { return collided.count ? collided[0] : -1; }
  /// One pass over the moving boundings: 1 with the push of the first that
  /// a face pair resolves; 0 otherwise (collided lists what was hit).
  int RecSnap(KXDVector2& push, KXTList<int>& collided, KXDVector2 const* dir, Type const* type);
  /// Pushes the moving boundings out of what they overlap, twice, and
  /// aligns their ends with the target's when align is set and no direction
  /// is given: 1 snapped, 0 nothing to do, −1 a collision that cannot be
  /// resolved. displacement is the total push in 3D. The moving boundings
  /// stay where the pushes put them, also on −1.
  int Snap(KXDVector3& displacement, KXDVector2 const* dir = nullptr, int align = 0);
  /// One pass along dir, with an optional type filter: 1 with the push's
  /// length along dir, 0 nothing to do, −1 a collision without a snap. Writes
  /// "SNAP" or "COLLISION WITHOUT POSSIBLE SNAP" on the process console.
  int Snap1(KXDVector2 const& dir, Type const* type, double& length);

  // Fields.
  KXTList<Bounding> boundings;
  /// Indices of the boundings of the moving object, in insertion order.
  KXTHashtable<KXInteger> moving;
  KXDVector3 xAxis{1, 0, 0};
  KXDVector3 yAxis{0, 1, 0};
  ObjectPosition position;
  /// Objects whose boundings the ray cast and the snap passes ignore.
  KXTHashtable<R<KXObject>> excluded;
  int snapBounding = -1;
  int snapTarget = -1;
  /// The cross product of two unit vectors that counts as parallel.
  double angleEpsilon = 0.001;
  KXTList<int> collided;
  /// 0: the smallest push among candidate face pairs; other: the largest.
  int snapMode = 0;

 private:
  bool IsMoving(KXInteger i) const { return moving.GetBucketIndex(i) >= 0; }
  bool IsExcluded(Bounding const& b) const;
  void TranslateMoving(KXDVector2 const& v);
};
