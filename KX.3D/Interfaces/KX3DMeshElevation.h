#pragma once
// KX3DMeshElevation: a terrain generated from 3D control points. It builds a
// smooth height field over the rectangle the points span (inverse-distance
// weighting of their heights on a regular grid, grass-textured) and closes
// it with a vertical skirt down to the lowest point. Heights are measured
// along up; the grid lies in the plane of the local axes A = up × X and
// B = up × A. The terrain is stored in the native 3D format as a "Mesh"
// element of "Point" children and has its own undo record.

#include "KX3DGeometry.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KXChangeLog.h"
#include "KXPoint3.h"
#include "KXTList.h"
#include "KXVector3.h"

class KX3DMeshElevation : public KX3DGroup {
  KX_DECLARE_TYPE()

 public:
  /// Samples a terrain may hold; a larger grid fails with "Build.TooLarge".
  static constexpr int64_t kMaxSamples = 1024 * 1024;

  KX3DMeshElevation();
  /// Deletes the two geometries and their materials.
  ~KX3DMeshElevation() override;

  void Invalidate() { needsBuild = 1; }
  /// Builds when needed: 0, or Build's failure.
  [[nodiscard]] int Fill() override;
  /// Regenerates the surface, the skirt and the sphere: 0, or 1 with
  /// "Build.TooLarge" (the geometries then stay empty). Points that span no
  /// area give empty geometries.
  [[nodiscard]] int Build();
  /// The inverse-distance height at (a, b) over points read as (a, b, height).
  static KXFloat Interpolate(KXFloat a, KXFloat b, KXTList<KXPoint3> const& points);
  /// Extends box by every control point: 0.
  int GetBox(KXBox& box) override;
  /// "Mesh" with one "Point" per control point: 0.
  [[nodiscard]] int Stream(KXXmlDom& element) override;
  /// Replaces the control points by the element's "Point" children: 0, or 1
  /// with "Unstream.BadFormat" for another element (no points left).
  [[nodiscard]] int Unstream(KX3Format& format, KXXmlDom const& element) override;
  int XMLStreaming() override;

  /// In world coordinates; edit, then Invalidate and Fill.
  KXTList<KXPoint3> controlPoints;
  KXFloat gridStep = 500;
  R<KX3DGeometry> surface;
  R<KX3DGeometry> skirt;
  KXInteger needsBuild = 1;
  KXVector3 up = KXVector3(0, 0, 1);

 private:
  /// The geometries' materials, owned here so that they go with the terrain
  /// even when a graph deletion took the geometries first.
  R<KX3DMaterial> _grass;
  R<KX3DMaterial> _plain;
};

/// The undo record of a terrain: "Mesh" with one "Control" per point.
class KX3DMeshElevation_CL : public KXChangeLogItem {
 public:
  explicit KX3DMeshElevation_CL(KXString const& className) : KXChangeLogItem(className) {}
  [[nodiscard]] int SaveXML(R<KXObject> const& object, KXXmlDom& element) override;
  /// Restores the points, invalidates the terrain and announces it: 0.
  [[nodiscard]] int RollbackXML(KXXmlDom const& element, R<KXObject> const& object) override;
  [[nodiscard]] int Instanciate(KXObject*& object) override;
};
