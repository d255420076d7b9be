#pragma once
// KXPolygon: triangulation of a planar polygon with holes by monotone
// partition. A plane sweep from the top down (start, end, split, merge and
// regular vertices, a splay tree as the sweep status) adds diagonals that cut
// the polygon into y-monotone pieces; the pieces are traced and each is
// triangulated with a stack. Orientation tests use the exact orient2d.
//
// Contours are given counter-clockwise for the outer one and clockwise for
// the holes, each closed with ClosePolygon. Triangles refer to the caller's
// indices given with each point; their windings are not made consistent.
// All tolerances are absolute, in the caller's units (0.1 for level
// vertices, 0.5 for nearly collinear triples in the stack triangulation).
//
// An instance is built, triangulated once and read on one thread; instances
// share no state, so several threads may each triangulate their own.

#include "KXDVector3.h"
#include "KXObject.h"
#include "KXTList.h"
#include "KXTListOrdered.h"
#include "splay.h"

class KX3DGeometryModel;

/// A vertex of the polygon.
struct Pointbase {
  /// Vertex types.
  enum Type : int {
    Unclassified = 1,
    Start = 3,
    End = 4,
    Merge = 5,
    Split = 6,
    RegularUp = 7,    // the boundary rises through the vertex
    RegularDown = 8,  // the boundary descends through it
  };

  unsigned id = 0;  // from 1
  double x = 0;
  double y = 0;
  int type = Unclassified;
  bool left = false;  // on the left chain of the piece being triangulated

  /// p is above q when higher by more than 0.1, or level (within 0.1) and
  /// further left; below is the mirror. The event queue sorts by it.
  bool IsAbove(Pointbase const& q) const;
  bool IsBelow(Pointbase const& q) const;
  /// Identical: the same x and y exactly.
  bool operator==(Pointbase const& q) const { return x == q.x && y == q.y; }
  /// The queue's order, lowest first.
  bool operator<(Pointbase const& q) const { return IsBelow(q); }
};

/// An edge of the polygon: a contour edge or a diagonal of the partition.
struct Linebase {
  enum Kind : int { Input = 1, Diagonal = 2 };

  unsigned id = 0;
  Pointbase* endp[2] = {nullptr, nullptr};
  int type = Input;
  double key = 0;       // the edge's x at the sweep line
  unsigned helper = 0;  // id of the helper vertex, 0 for none

  /// Sets the key to the edge's x at height y (the smaller x of a
  /// horizontal edge).
  void SetKeyValue(double y);
};

/// A vertex in the event queue: ordered as the vertex it points to, so that
/// the sorted queue moves pointers, not vertices.
struct PointbaseRef {
  Pointbase const* p = nullptr;
  bool operator==(PointbaseRef const& o) const { return *p == *o.p; }
  bool operator<(PointbaseRef const& o) const { return *p < *o.p; }
};

class KXPolygon {
 public:
  struct Triangle {
    unsigned v[3];
  };

  KXPolygon();
  ~KXPolygon();
  KXPolygon(KXPolygon const&) = delete;
  KXPolygon& operator=(KXPolygon const&) = delete;

  /// Adds a vertex. With newContour non-zero, or for the very first point,
  /// a new contour starts and no edge is made; otherwise the edge from the
  /// previous vertex is made. externalIndex is what the triangles give back.
  void AddPoint(double x, double y, int externalIndex, int newContour);
  /// Makes the edge from the current contour's last vertex to its first.
  void ClosePolygon();

  /// Partition, tracing and stack triangulation (the second form alternates
  /// between the chains where the first fans): 0, or 1 when the
  /// classification or the partition failed (reason in the error list).
  /// Pieces traced before a tracing failure are still triangulated.
  [[nodiscard]] int triangulation();
  [[nodiscard]] int triangulation2();

  /// Appends the external indices of each triangle's three vertices.
  void GetTriangles(KXTList<KXInteger>& out) const;
  /// Appends, per triangle, the vertices' ids − 1 (the order of AddPoint) to
  /// the model's index list, and counts one triangle more.
  void GetTriangles(R<KX3DGeometryModel>& model) const;
  /// For a model with an index list `indices` and a face count
  /// `triangleCount`: appends each triangle's external indices, counts one
  /// face more, and appends to starts the position of its first index.
  template <class Model>
  void GetTriangles(R<Model>& model, KXTList<KXInteger>& starts) const {
    if (!model) return;
    for (Triangle const& t : _triangles) {
      starts.Add(model->indices.count);
      for (unsigned v : t.v) model->indices.Add(_external[static_cast<KXInteger>(v) - 1]);
      ++model->triangleCount;
    }
  }

  KXInteger GetTriangleCount() const { return _triangles.count; }
  KXTList<Triangle> const& Triangles() const { return _triangles; }
  KXTList<KXTList<KXUInteger>> const& Pieces() const { return _pieces; }
  /// The type of vertex id after the classification (Pointbase::Type).
  int GetVertexType(unsigned id) const;

  typedef SplayTree<Linebase*, double> Tree;

 private:
  // Classification and queue; 0, or 1 with "Initialize.FAILED".
  int Initialize();
  int partition2Monotone();
  int handleStartVertex(Pointbase const& v);
  int handleEndVertex(Pointbase const& v);
  int handleSplitVertex(Pointbase const& v);
  int handleMergeVertex(Pointbase const& v);
  int handleRegularVertexUp(Pointbase const& v);
  int handleRegularVertexDown(Pointbase const& v);
  void addDiagonal(unsigned a, unsigned b);
  int searchMonotones();
  unsigned selectNextEdge(Linebase* edge);
  static double angleCosb(double const* a, double const* b, double const* c);
  void triangulateMonotone(KXTList<KXUInteger> const& piece);
  void triangulateMonotone2(KXTList<KXUInteger> const& piece);
  void TriangulatePiece(KXTList<KXUInteger> const& piece, bool alternating);
  // Adds (c, t, g) for each pair of stacked vertices from the top, leaving
  // the bottom one.
  void FanFrom(Pointbase const& c, KXTList<Pointbase>& stack);
  void UpdateKey(double y);
  int Triangulate(int variant);

  Pointbase* Vertex(unsigned id) const;
  Linebase* Edge(unsigned id) const;
  unsigned Previous(unsigned v) const;
  unsigned Next(unsigned v) const;
  int Contour(unsigned v) const;
  bool IsMerge(unsigned helper) const;
  int MissingEdge(int line);
  void AddTriangle(unsigned a, unsigned b, unsigned c);

  int _ncontours = 0;
  KXTList<unsigned> _contourEnds;  // id of each contour's last vertex
  KXTList<int> _contourClosed;
  KXTList<KXInteger> _external;        // entry id − 1
  KXTList<Pointbase*> _vertices;       // entry id − 1, owned
  KXTList<Linebase*> _edges;           // entry id − 1, owned: contour edges, then diagonals
  KXTListOrdered<PointbaseRef> _queue;  // lowest first, consumed from the end
  Tree _tree;
  KXTList<KXTList<KXUInteger>> _pieces;
  KXTList<Triangle> _triangles;
  KXTList<KXTListOrdered<unsigned>> _incidence;  // entry id − 1: edges leaving or touching the vertex
  KXTList<unsigned> _diagonals;
  bool _initialized = false;
};

/// For every triangle of the model (i0, i1, i2 at a, b, c) whose
/// ((b − a) × (c − a)) · normal is negative, exchanges i0 and i2: 0.
int KXInvertTriangleIfNecessary(KXDVector3 const& normal, KX3DGeometryModel& model, int const* unused = nullptr);
