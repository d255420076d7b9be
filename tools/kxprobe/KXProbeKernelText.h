#pragma once
// The text forms of the kernel verbs. Polygon text (input): blank lines and
// lines starting with '#' are skipped; a line "polygon" starts a block; each
// following line is one ring "x0 y0 x1 y1 ..." (three points or more, the
// first not repeated), the first ring the outer one, the others holes.
// Solid text (output), per solid: "solid TAG"; "vertex TAG X Y Z" for each
// vertex in ascending tag; per face "face TAG TYPES" (sorted semantic types
// joined by commas, "-" for none) then one "loop V1 V2 ..." line per wire,
// the external one first; then "end". Numbers as "%.17g".

#include <string>
#include <vector>

#include "KXDPoint2.h"
#include "KXGMFactory.h"
#include "KXGeomSurf.h"
#include "KXTop1Face.h"
#include "KXTop1Solid.h"

namespace KXProbe {

typedef std::vector<KXDPoint2> Ring;
typedef std::vector<Ring> Polygon;

/// Reads polygon text: 0, or 1 after recording "kxprobe.BadPolygon".
int ReadPolygons(std::string const& text, std::vector<Polygon>& polygons);
/// The face of a polygon on the factory's default plane: the outer ring
/// turned counter-clockwise, the holes clockwise, each ring a wire of
/// CreateWire_From2DPoints (closed by its first point), the face of
/// CreateFace_FromWires. Null when a creator failed.
R<KXTop1Face> PolygonFace(KXGMFactory& factory, Polygon const& polygon);
/// The same on the given plane.
R<KXTop1Face> PolygonFace(KXGMFactory& factory, Polygon const& polygon, R<KXGeomSurf> const& plane);
/// The solid text of a solid.
std::string SolidText(KXTop1Solid const& solid);
/// "%.17g", whatever the locale.
std::string Number17(double value);

}  // namespace KXProbe
