#pragma once
// KXDXFParser: the reader of DXF drawings in their text form (lines of group
// codes and values) into a drawing model that keeps what the system uses of
// a 2D plan: light-weight polylines, lines, arcs and circles, hatch
// boundaries, block definitions and references, texts, paper layouts with
// their viewports, and 3D faces as triangle meshes. The DXF streamer turns a
// drawing into a 3D scene, the floor-plan underlay paints one layout of it
// (Draw), the building import makes walls from it.
//
// The reader is tolerant: it scans the lines for the keywords of the
// entities it knows, reads each such entity's groups up to the next group
// code 0, and keeps whatever it recognised; it checks no section structure.
// Lengths are stored in millimetres: the drawing's unit ("$INSUNITS") is
// applied, and a drawing without it is read in metres. Texts and names are
// decoded in the drawing's code page: UTF-8 from version AC1021 on
// ("$ACADVER"), else the one "$DWGCODEPAGE" names (ANSI_1252 or DOS437),
// else Windows-1252. Lines are read up to 4,096 bytes; the rest of a longer
// one is skipped. Every line break counts: an empty value is a value.

#include "KX3DGeometryModel.h"
#include "KXDPoint3.h"
#include "KXDTransform2.h"
#include "KXObject.h"
#include "KXString.h"
#include "KXTDictionary.h"
#include "KXTList.h"
#include "KXTransform2.h"
#include "KXType.h"
#include "KXUIColor.h"

class KXStream;
class KXUIPainter;

class KXDXFParser : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// A light-weight polyline, or one boundary loop of a hatch.
  struct Polyline {
    KXTList<KXDPoint3> points;
    /// 1 closed (the first point is not repeated), 0 open.
    KXInteger closed = 0;
    /// Index into the palette (see GetColor).
    KXInteger color = 0;
  };
  struct Line {
    KXDPoint3 start;
    KXDPoint3 end;
    KXInteger color = 0;
  };
  /// An arc, or a circle (start 0, end 6.2831854820251465). Angles in
  /// radians, counter-clockwise from the start to the end.
  struct Arc {
    KXDPoint3 center;
    double radius = 0;
    double startAngle = 0;
    double endAngle = 0;
    KXInteger color = 0;
  };
  struct Text {
    KXDPoint3 position;
    KXString text;
  };
  /// The boundary paths of a hatch, one closed loop each.
  struct Hatch {
    KXTList<Polyline> loops;
  };
  /// A reference to a block, placed by scales, a rotation and a position.
  struct Insert {
    Insert() = default;
    /// A point of the block in drawing coordinates: scaled, rotated by the
    /// angle, then moved to the position.
    KXDPoint3 Transform(KXDPoint3 const& point) const;
    /// Sets transform to the rotation by the angle followed by the
    /// translation to the position's x and y; the scales are not part of it.
    void ComputeTransfo();

    KXDPoint3 position;
    double scaleX = 1;
    double scaleY = 1;
    double scaleZ = 1;
    /// Radians.
    double angle = 0;
    KXString blockName;
    KXDTransform2 transform;
  };
  /// A block definition: only its texts, lines and arcs are kept.
  struct Block {
    Block() = default;
    /// The layer the BLOCK entity names.
    KXString layer;
    KXTList<Text> texts;
    KXTList<Line> lines;
    KXTList<Arc> arcs;
    /// x and y as read; z stays 0.
    KXDPoint3 basePoint;
  };
  /// The entities of one layer.
  struct Layer {
    KXTList<Polyline> polylines;
    KXTList<Line> lines;
    KXTList<Arc> arcs;
    KXTList<Hatch> hatches;
    KXTList<Insert> inserts;
    KXTList<Text> texts;
  };
  /// A paper layout and the handles of its viewports, in file order.
  struct Layout {
    KXString name;
    KXTList<KXString> viewports;
    /// Paper limits, as read.
    KXFloat limitX = 0;
    KXFloat limitY = 0;
  };
  /// A viewport of a layout: the transform from model millimetres to the
  /// normalised view (the view height spans one unit), and its centre and
  /// size on paper.
  struct Viewport {
    KXTransform2 transform;
    KXFloat centerX = 0;
    KXFloat centerY = 0;
    KXFloat width = 1;
    KXFloat height = 1;
  };
  /// A parsed drawing. A plain value: copies share the face models, which
  /// the last copy deletes.
  struct Document {
    /// Block definitions by name.
    KXTDictionary<KXString, Block> blocks;
    /// Entities by layer name (the empty name is a layer like any other).
    KXTDictionary<KXString, Layer> layers;
    /// The triangles of the 3D faces, one model per colour index.
    KXTDictionary<KXInteger, KXObjectCounterHandler<KX3DGeometryModel>> faceModels;
    /// Viewports by handle.
    KXTDictionary<KXString, Viewport> viewports;
    /// Layouts by handle.
    KXTDictionary<KXString, Layout> layouts;
    /// Layout handle by block-record handle.
    KXTDictionary<KXString, KXString> blockRecords;
  };

  KXDXFParser() = default;
  ~KXDXFParser() override;

  /// Reads the whole stream into the document, which the caller passes
  /// empty: 0 when the stream ended between entities, 1 when it ended
  /// inside an entity's groups (that entity is dropped; callers drop the
  /// document) or the stream's read failed (its error stands). Malformed
  /// content is never an error: unknown lines are skipped and unreadable
  /// numbers read as 0.
  [[nodiscard]] int Unstream(KXStream& stream, Document& document);

  /// Paints the layers' polylines, lines, arcs, hatch loops and the lines
  /// of the blocks they reference, in drawing millimetres (x and y), onto
  /// the painter in its current transform. Always 0.
  static int Draw(Document const& document, KXUIPainter& painter);

  /// The palette entry of a colour index (0x00RRGGBB, alpha 0): indices 0
  /// to 255 as they are, 256 (the layer's colour) and negative ones as 7,
  /// greater ones modulo 256.
  static KXUIColor GetColor(KXInteger index);

  /// The 256 colours of the DXF colour index, as 0x00RRGGBB.
  static KXUIColor const _Colors[256];

  /// Name of the block being filled between BLOCK and ENDBLK.
  KXString currentBlock;
  /// Whether a block is being filled.
  bool hasCurrentBlock = false;
};
