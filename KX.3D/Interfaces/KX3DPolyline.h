#pragma once
// KX3DPolyline: a painted scene object made of line strips (measuring lines,
// outlines, manipulator handles, lines of 2D drawings). Besides holding and
// painting strips it builds them from a triangle mesh: the border edges (used
// by exactly one triangle) of a modelling or drawable mesh, or the silhouette
// edges of a drawable mesh seen from an eye (between a triangle facing the
// eye and one facing away), chained into as few strips as the chaining finds.
// A closed chain repeats its first vertex at one end.

#include "KX3DObjectPainted.h"
#include "KX3DPainter.h"
#include "KXPoint3.h"
#include "KXTList.h"

class KX3DGeometryModel;
class KX3DGeometryVisu;

class KX3DPolyline : public KX3DObjectPainted {
  KX_DECLARE_TYPE()

 public:
  /// The points of all strips, one strip after the other.
  KXTList<KXPoint3> points;
  /// The number of points of each strip; they add up to the point count.
  KXTList<KXInteger> strips;
  /// The painter's depth mode while the polyline is painted.
  KX3DPainter::ZMode depthMode = KX3DPainter::ZTestWrite;

  KX3DPolyline() = default;
  ~KX3DPolyline() override;

  /// The box of the points (empty without points). Always 0.
  int GetBox(KXBox& box) override;
  /// Draws each strip as one line strip, in the polyline's depth mode: 0,
  /// or 1 when the painter failed a strip.
  int Paint(KX3DPainter& painter) override;

  /// Appends the border edges of the model's separate triangles as strips
  /// and grows the object's sphere around them. Always 0.
  int GetEdges(KX3DGeometryModel const& model);
  /// The same for every triangle of a drawable mesh (fans and strips too).
  int GetEdges(KX3DGeometryVisu const& visu);
  /// Appends the silhouette edges of a drawable mesh seen from the eye.
  int GetEdges(KX3DGeometryVisu const& visu, KXPoint3 const& eye);
};
