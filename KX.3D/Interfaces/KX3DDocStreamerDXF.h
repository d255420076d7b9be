#pragma once
// KX3DDocStreamerDXF: opens DXF drawings (read by KXDXFParser) as plain 3D
// documents. A drawing with 3D faces becomes a 3D model, one mesh per
// colour index shaded in that colour; any other drawing becomes a line
// drawing seen from above, one group per layer holding its polylines, arcs
// and circles, hatch boundaries, lines and the lines and arcs of the blocks
// it inserts, each a KX3DPolyline in its entity's colour. Saving is refused
// ("Save.NotImplemented").

#include "KX3DDocStreamer.h"
#include "KXDXFParser.h"

class KX3DPolyline;

class KX3DDocStreamerDXF : public KX3DDocStreamer {
  KX_DECLARE_TYPE()

 public:
  KX3DDocStreamerDXF() = default;
  ~KX3DDocStreamerDXF() override;

  /// 0 with a new document in doc; 1 with the reader's error, or
  /// "Load.InvalidArc" for an arc whose angles are not finite numbers, doc
  /// unchanged.
  [[nodiscard]] int Load(KXString const& name, KXStream& stream, R<KX3DDoc>& doc) override;
  /// 1 with "Save.NotImplemented".
  [[nodiscard]] int Save(R<KX3DDoc> const& doc, KXStream& stream) override;
  /// 1 with "Save.NotImplemented".
  [[nodiscard]] int TestSave(R<KX3DDoc> const& doc) override;
  /// 0: the format can be opened.
  [[nodiscard]] int TestOpen() override;

  /// The arc as a strip of one point per whole 8 degrees of its sweep (at
  /// least one segment), going counter-clockwise from its start to its end
  /// angle; block points go through the insert when one is given. Null with
  /// "Load.InvalidArc" when an angle is not finite.
  static KX3DPolyline* Create(KXDXFParser::Arc const& arc, KXDXFParser::Insert const* insert);
  /// The line as a strip of two points.
  static KX3DPolyline* Create(KXDXFParser::Line const& line, KXDXFParser::Insert const* insert);
  /// The polyline's points, the first repeated at the end when it is closed.
  static KX3DPolyline* Create(KXDXFParser::Polyline const& polyline);
};
