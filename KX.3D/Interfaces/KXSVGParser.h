#pragma once
// KXSVGParser: the reader of the line work of SVG drawings. Straight
// segments of paths, lines, rectangles, polylines and polygons become
// polylines in the plane z = 0, one per run of shapes of one stroke colour,
// each in a group of its own under the caller's group and with one material
// per colour. Curves, arcs, text, transforms, "style" attributes and fills
// are not drawn. The x coordinate of every point is negated: the SVG point
// (x, y) becomes (-x, y, 0). The XML is read by the foundation's reader;
// numbers are read in the "C" form whatever the locale.

#include "KX3DGeometryModel.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KX3DPolyline.h"
#include "KXBox.h"
#include "KXObject.h"
#include "KXTDictionary.h"
#include "KXTList.h"
#include "KXType.h"
#include "KXUIColor.h"
#include "KXXmlString.h"

class KXStream;

class KXSVGParser : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// Reads the drawing into the group; every group, polyline, geometry and
  /// material made is appended to objects, which the caller owns (one
  /// material is made first and used by nothing). 0, or 1 with the XML
  /// reader's error; what was made before the fault stays in objects and
  /// in the group.
  [[nodiscard]] static int Parse(KXStream& stream, KX3DGroup& group, KXTList<R<KXObject>>& objects);
  /// The same for callers that keep only the group: every object made is
  /// reachable from it (KX3DDeleteImported deletes them all).
  [[nodiscard]] static int Parse(KXStream& stream, KX3DGroup& group);

  /// "none" gives 0; "#RRGGBB" gives 0xFFRRGGBB; anything else opaque black.
  static KXUIColor ParseColor(KXXmlString const& value);
  /// Reads a number at p (blanks and commas first skipped): the run of a
  /// sign, digits and points is passed over, its value read with an
  /// exponent that may follow; 0 when no number is there.
  static KXFloat GetFloat(char16_t const*& p, char16_t const* end);

 private:
  explicit KXSVGParser(KXTList<R<KXObject>>& objects) : _objects(objects) {}

  R<KX3DMaterial> GetMaterial(KXUIColor const& colour);
  void StartLine();
  void EndLine();
  void EndTriangles();
  void OnElement(KXXmlString const& name);
  void OnAttribute(KXXmlString const& element, KXXmlString const& attribute, KXXmlString const& value);
  void OnEnd(KXXmlString const& name);
  void OnPath(KXXmlString const& d);
  void OnPoints(KXXmlString const& points, bool closed);
  /// Appends a strip of the given points and extends the box.
  void AddStrip(KXPoint3 const* points, int count);
  void _Add(KXObject* object) { _objects.Add(R<KXObject>(object)); }

  KXTList<R<KXObject>>& _objects;
  KX3DGroup* _root = nullptr;
  KX3DGroup* _group = nullptr;
  KX3DPolyline* _line = nullptr;
  KX3DGeometryModel _triangles;
  KXPoint3 _first;
  KXPoint3 _second;
  KXBox _box;
  KXUIColor _stroke = KXUIColor::Black;
  KXUIColor _fill = KXUIColor::Black;
  KXTDictionary<KXUInteger, R<KX3DMaterial>> _materials;
};
