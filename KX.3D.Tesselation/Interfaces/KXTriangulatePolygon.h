#pragma once
// triangulate_polygon: triangulates a polygon with holes by Seidel's
// trapezoidation. The segments go into a trapezoidal map with a
// point-location structure one by one, in input order (so that results are
// the same run to run); the trapezoids are merged into monotone polygons,
// and each of these is cut into triangles along its reflex chain.
//
// The work tables are process-wide and fixed in size: at most 9,999 points
// in all, 80,000 query nodes, 40,000 trapezoids and 49,999 triangles. A call
// holds a lock for its whole run, so calls from several threads follow one
// another.

/// Results of triangulate_polygon below zero.
enum KXTrapezoidationResult : int {
  /// The insertion of a segment met a trapezoid or query node number that is
  /// not in use (a full table, a failed point location).
  KXTrapezoidationBadTrapezoid = -201,
  /// A segment's insertion ended on a trapezoid number beyond the table.
  KXTrapezoidationTrapezoidBeyondTable = -202,
  /// The input is refused before any table is touched: no contour, a contour
  /// of one or two points or of a negative size, more than 9,999 points in
  /// all, or a coordinate that is not a finite number.
  KXTrapezoidationBadInput = -203,
  /// The walk that splits the trapezoids into monotone polygons met a vertex,
  /// chain position or polygon number outside its tables.
  KXTrapezoidationSplitOutsideTables = -999,
  /// A monotone polygon's reflex chain outgrew its table.
  KXTrapezoidationReflexChainFull = -101,
  /// The triangles outgrew the triangle table.
  KXTrapezoidationTriangleTableFull = -102,
};

/// Most points a call takes, all contours together.
constexpr int KXTrapezoidationMaxPoints = 9999;
/// Size of the triangle table a caller passes; at most one less are written.
constexpr int KXTrapezoidationTriangleTable = 50000;

/// Triangulates the polygon whose ncontours contours hold cntr[i] points
/// each, the outer one counter-clockwise first, then the holes clockwise. The
/// points of all contours follow one another in vertices from index 1
/// (vertices[0] is not read); the closing point is not repeated. Writes one
/// triple of point numbers (counting from 1) per triangle into triangles, each
/// triangle counter-clockwise, and returns the number of triangles, or one of
/// the negative KXTrapezoidationResult codes.
int triangulate_polygon(int ncontours, int const* cntr, double const (*vertices)[2], int (*triangles)[3]);
