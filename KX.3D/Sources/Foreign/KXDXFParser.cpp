#include "KXDXFParser.h"

#include <cmath>
#include <cstring>

#include "KX3DLineReader.h"
#include "KX3DNumberText.h"
#include "KXStream.h"

KX_DEFINE_TYPE(KXDXFParser, KXObject)

namespace {

/// Bytes of a line; the rest of a longer one is skipped.
constexpr KXInteger kLine = 4096;
constexpr double kDegree = 0.017453292519943295;
constexpr double kFullTurn = 6.2831854820251465;
/// Millimetres per drawing unit, by "$INSUNITS" code 0 to 20.
constexpr double kUnitFactors[21] = {1.0,   25.4,       304.8,   1609344.0, 1.0,    10.0,    1000.0,
                                     1e6,   0.0254,     1.0,     914.4,     1e-8,   1e-6,    0.001,
                                     100.0, 10000.0,    100000.0, 1e12,     1.0,    1.0,     1.0};
/// The first version whose texts are UTF-8.
constexpr KXInteger kUTF8Version = 1021;

/// The reading of one drawing: lines, code page, unit factor.
class DXFReader {
 public:
  DXFReader(KXStream& stream, KXDXFParser& parser, KXDXFParser::Document& document)
      : _lines(stream, kLine), _parser(parser), _document(document) {}

  int Read() {
    for (;;) {
      KX3DLineReader::Result const r = _lines.Next(_line, _length);
      if (r == KX3DLineReader::Failed) return 1;
      if (r == KX3DLineReader::End) return 0;
      if (_Keyword()) return 1;
    }
  }

 private:
  enum Pair { Group = 0, EntityEnd = 1, StreamEnd = 2 };

  /// The entity or header variable the line names, if any: 0, or 1 when the
  /// stream ended inside it.
  int _Keyword() {
    struct Handler {
      char const* keyword;
      int (DXFReader::*handle)();
    };
    static Handler const handlers[] = {
        {"LWPOLYLINE", &DXFReader::_Polyline}, {"HATCH", &DXFReader::_Hatch},
        {"INSERT", &DXFReader::_Insert},       {"BLOCK", &DXFReader::_Block},
        {"ENDBLK", &DXFReader::_EndBlock},     {"TEXT", &DXFReader::_Text},
        {"MTEXT", &DXFReader::_Text},          {"LINE", &DXFReader::_Line},
        {"ARC", &DXFReader::_Arc},             {"CIRCLE", &DXFReader::_Circle},
        {"LAYOUT", &DXFReader::_Layout},       {"BLOCK_RECORD", &DXFReader::_BlockRecord},
        {"VIEWPORT", &DXFReader::_Viewport},   {"3DFACE", &DXFReader::_Face},
        {"$INSUNITS", &DXFReader::_Units},     {"$ACADVER", &DXFReader::_Version},
        {"$DWGCODEPAGE", &DXFReader::_CodePage},
    };
    for (Handler const& h : handlers)
      if (_Is(h.keyword)) return (this->*h.handle)();
    return 0;
  }

  bool _Is(char const* keyword) const {
    size_t const n = std::strlen(keyword);
    return static_cast<size_t>(_length) == n && std::memcmp(_line, keyword, n) == 0;
  }

  // Values of the current line.
  KXInteger _Int() const { return _IntOf(_line, _length); }
  static KXInteger _IntOf(char const* text, KXInteger length) {
    char const* p = text;
    return KX3DNumberText::ScanInt(p, text + length);
  }
  double _Double() const {
    char const* p = _line;
    return KX3DNumberText::ScanDouble(p, _line + _length);
  }
  /// A length or coordinate, in millimetres.
  double _Length() const { return _Double() * _unit; }
  /// The line as text in the drawing's code page.
  KXString _String() const {
    if (_codePage == KXCP_UTF8) {
      KXString s;
      if (!KXString::FromUTF8(_line, _length, s)) return s;
    }
    return KXString::FromBytes(_line, _length, _codePage == KXCP_UTF8 ? KXCP_CP1252 : _codePage);
  }

  /// Reads the next pair: Group with code and the value line current,
  /// EntityEnd at group code 0 (the next line, the next entity's name, is
  /// left for the scan), StreamEnd when the stream ends or fails first.
  Pair _NextPair(KXInteger& code) {
    if (_lines.Next(_line, _length) != KX3DLineReader::Line) return StreamEnd;
    code = _Int();
    if (code == 0) return EntityEnd;
    if (_lines.Next(_line, _length) != KX3DLineReader::Line) return StreamEnd;
    return Group;
  }

  /// Reads an entity's pairs, handing each to onGroup: 0 when they ended
  /// normally, 1 when the stream ended inside them.
  template <class F>
  int _Groups(F const& onGroup) {
    KXInteger code;
    for (;;) {
      Pair const p = _NextPair(code);
      if (p == EntityEnd) return 0;
      if (p == StreamEnd) return 1;
      onGroup(code);
    }
  }

  /// Where entities that blocks may hold go: the current block, else the
  /// layer.
  KXDXFParser::Block* _CurrentBlock() {
    if (!_parser.hasCurrentBlock) return nullptr;
    int found;
    return _document.blocks.GetCreate(_parser.currentBlock, found);
  }
  KXDXFParser::Layer& _Layer(KXString const& name) {
    int found;
    return *_document.layers.GetCreate(name, found);
  }

  int _Polyline() {
    KXDXFParser::Polyline polyline;
    KXString layer;
    int const r = _Groups([&](KXInteger code) {
      switch (code) {
        case 8: layer = _String(); break;
        case 10: polyline.points.Add(KXDPoint3(_Length(), 0, 0)); break;
        case 20:
          if (polyline.points.count) polyline.points[polyline.points.count - 1].y = _Length();
          break;
        case 62: polyline.color = _Int(); break;
        case 70: {
          KXInteger const flags = _Int();
          if (flags == 1 || flags == 0) polyline.closed = flags;
          break;
        }
        default: break;
      }
    });
    if (r) return 1;
    _Layer(layer).polylines.Add(std::move(polyline));
    return 0;
  }

  int _Hatch() {
    KXDXFParser::Hatch hatch;
    KXString layer;
    KXInteger pending = 0;
    double x = 0;
    int const r = _Groups([&](KXInteger code) {
      switch (code) {
        case 8: layer = _String(); break;
        case 93: {
          KXDXFParser::Polyline* loop = hatch.loops.Add();
          loop->closed = 1;
          pending = _Int();
          break;
        }
        case 10: x = _Length(); break;
        case 20:
          if (pending > 0 && hatch.loops.count) {
            hatch.loops[hatch.loops.count - 1].points.Add(KXDPoint3(x, _Length(), 0));
            --pending;
          }
          break;
        default: break;
      }
    });
    if (r) return 1;
    _Layer(layer).hatches.Add(std::move(hatch));
    return 0;
  }

  int _Insert() {
    KXDXFParser::Insert insert;
    KXString layer;
    int const r = _Groups([&](KXInteger code) {
      switch (code) {
        case 2: insert.blockName = _String(); break;
        case 8: layer = _String(); break;
        case 10: insert.position.x = _Length(); break;
        case 20: insert.position.y = _Length(); break;
        case 30: insert.position.z = _Length(); break;
        case 41: insert.scaleX = _Double(); break;
        case 42: insert.scaleY = _Double(); break;
        case 43: insert.scaleZ = _Double(); break;
        case 50: insert.angle = _Double() * kDegree; break;
        default: break;
      }
    });
    if (r) return 1;
    insert.ComputeTransfo();
    _Layer(layer).inserts.Add(std::move(insert));
    return 0;
  }

  int _Block() {
    KXDXFParser::Block block;
    KXString name;
    int const r = _Groups([&](KXInteger code) {
      switch (code) {
        case 2: name = _String(); break;
        case 8: block.layer = _String(); break;
        case 10: block.basePoint.x = _Length(); break;
        case 20: block.basePoint.y = _Length(); break;
        default: break;
      }
    });
    if (r) return 1;
    if (!name.IsEmpty()) {
      _document.blocks.Set(name, block);
    } else {
      int found;
      _document.blocks.GetCreate(name, found);
    }
    _parser.currentBlock = name;
    _parser.hasCurrentBlock = true;
    return 0;
  }

  int _EndBlock() {
    if (_Groups([](KXInteger) {})) return 1;
    _parser.currentBlock = KXString();
    _parser.hasCurrentBlock = false;
    return 0;
  }

  int _Text() {
    KXDXFParser::Text text;
    KXString layer;
    int const r = _Groups([&](KXInteger code) {
      switch (code) {
        case 1: text.text = _String(); break;
        case 8: layer = _String(); break;
        case 10: text.position.x = _Length(); break;
        case 20: text.position.y = _Length(); break;
        case 30: text.position.z = _Length(); break;
        default: break;
      }
    });
    if (r) return 1;
    KXDXFParser::Block* block = _CurrentBlock();
    (block ? block->texts : _Layer(layer).texts).Add(std::move(text));
    return 0;
  }

  int _Line() {
    KXDXFParser::Line line;
    KXString layer;
    int const r = _Groups([&](KXInteger code) {
      switch (code) {
        case 8: layer = _String(); break;
        case 10: line.start.x = _Length(); break;
        case 20: line.start.y = _Length(); break;
        case 30: line.start.z = _Length(); break;
        case 11: line.end.x = _Length(); break;
        case 21: line.end.y = _Length(); break;
        case 31: line.end.z = _Length(); break;
        case 62: line.color = _Int(); break;
        default: break;
      }
    });
    if (r) return 1;
    KXDXFParser::Block* block = _CurrentBlock();
    (block ? block->lines : _Layer(layer).lines).Add(line);
    return 0;
  }

  /// An arc, or a circle when circle is set (its angles fixed).
  int _ArcOrCircle(bool circle) {
    KXDXFParser::Arc arc;
    KXString layer;
    int const r = _Groups([&](KXInteger code) {
      switch (code) {
        case 8: layer = _String(); break;
        case 10: arc.center.x = _Length(); break;
        case 20: arc.center.y = _Length(); break;
        case 30: arc.center.z = _Length(); break;
        case 40: arc.radius = _Length(); break;
        case 50:
          if (!circle) arc.startAngle = _Double() * kDegree;
          break;
        case 51:
          if (!circle) arc.endAngle = _Double() * kDegree;
          break;
        case 62: arc.color = _Int(); break;
        default: break;
      }
    });
    if (r) return 1;
    if (circle) {
      arc.startAngle = 0;
      arc.endAngle = kFullTurn;
    }
    KXDXFParser::Block* block = _CurrentBlock();
    (block ? block->arcs : _Layer(layer).arcs).Add(arc);
    return 0;
  }
  int _Arc() { return _ArcOrCircle(false); }
  int _Circle() { return _ArcOrCircle(true); }

  int _Layout() {
    KXString name, handle;
    KXFloat limitX = 0, limitY = 0;
    int const r = _Groups([&](KXInteger code) {
      switch (code) {
        case 1: name = _String(); break;
        case 5: handle = _String(); break;
        case 11: limitX = static_cast<KXFloat>(_Double()); break;
        case 21: limitY = static_cast<KXFloat>(_Double()); break;
        default: break;
      }
    });
    if (r) return 1;
    if (handle.IsEmpty()) return 0;
    int found;
    KXDXFParser::Layout* layout = _document.layouts.GetCreate(handle, found);
    layout->name = name;
    layout->limitX = limitX;
    layout->limitY = limitY;
    return 0;
  }

  int _BlockRecord() {
    KXString handle, layout;
    int const r = _Groups([&](KXInteger code) {
      if (code == 5) handle = _String();
      if (code == 340) layout = _String();
    });
    if (r) return 1;
    if (!handle.IsEmpty() && !layout.IsEmpty()) _document.blockRecords.Set(handle, layout);
    return 0;
  }

  int _Viewport() {
    KXDXFParser::Viewport viewport;
    KXString handle, owner;
    double viewCenterX = 0, viewCenterY = 0, viewHeight = 1, twist = 0;
    KXInteger status = 1;
    int const r = _Groups([&](KXInteger code) {
      switch (code) {
        case 5: handle = _String(); break;
        case 330: owner = _String(); break;
        case 10: viewport.centerX = static_cast<KXFloat>(_Double()); break;
        case 20: viewport.centerY = static_cast<KXFloat>(_Double()); break;
        case 40: viewport.width = static_cast<KXFloat>(_Double()); break;
        case 41: viewport.height = static_cast<KXFloat>(_Double()); break;
        case 12: viewCenterX = _Length(); break;
        case 22: viewCenterY = _Length(); break;
        case 45: viewHeight = _Length(); break;
        case 51: twist = _Double(); break;
        case 90: status = _Int(); break;
        default: break;
      }
    });
    if (r) return 1;
    if (handle.IsEmpty() || (status & 0x20000)) return 0;
    KXFloat const a = static_cast<KXFloat>(twist) / 180.0f * 3.1415927f;
    double h = viewHeight;
    if (viewport.width > viewport.height) h *= static_cast<double>(viewport.width) / viewport.height;
    KXTransform2 rotation, scaling, translation;
    KXTransform2::GetRotation(KXVector2(std::cos(a), std::sin(a)), rotation);
    KXTransform2::GetScaling(KXVector2(static_cast<KXFloat>(1 / h), static_cast<KXFloat>(1 / h)), scaling);
    KXTransform2::GetTranslation(
        KXVector2(static_cast<KXFloat>(-viewCenterX / h), static_cast<KXFloat>(-viewCenterY / h)), translation);
    viewport.transform = rotation * scaling * translation;
    _document.viewports.Set(handle, viewport);
    int found;
    KXString const layoutHandle = _document.blockRecords.Get(owner);
    _document.layouts.GetCreate(layoutHandle, found)->viewports.Add(handle);
    return 0;
  }

  int _Face() {
    KXDPoint3 corner[4];
    KXInteger color = 7;
    int const r = _Groups([&](KXInteger code) {
      if (code >= 10 && code <= 13) corner[code - 10].x = _Length();
      else if (code >= 20 && code <= 23) corner[code - 20].y = _Length();
      else if (code >= 30 && code <= 33) corner[code - 30].z = _Length();
      else if (code == 62) color = _Int();
    });
    if (r) return 1;
    int found;
    KXObjectCounterHandler<KX3DGeometryModel>* slot = _document.faceModels.GetCreate(color, found);
    if (!slot->Get()) *slot = new KX3DGeometryModel;
    KX3DGeometryModel& model = **slot;
    int const triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
    KXDVector3 normals[2];
    bool degenerate[2];
    for (int t = 0; t < 2; ++t) {
      KXDPoint3 const& a = corner[triangles[t][0]];
      normals[t] = (corner[triangles[t][1]] - a).Cross(corner[triangles[t][2]] - a);
      double const length = normals[t].GetLength();
      degenerate[t] = !(length > 0) || !std::isfinite(length);
      if (!degenerate[t]) normals[t] /= length;
    }
    // A degenerate triangle (the second of a three-cornered face) takes the
    // normal of the face's other triangle; both degenerate keep none.
    if (degenerate[1]) normals[1] = degenerate[0] ? KXDVector3() : normals[0];
    if (degenerate[0]) normals[0] = normals[1];
    KXInteger const base = model.vertices.count;
    for (int t = 0; t < 2; ++t)
      for (int k = 0; k < 3; ++k) {
        KX3DGeometryModel::Vertex* v = model.vertices.Add();
        v->position = corner[triangles[t][k]];
        v->normal = normals[t];
      }
    for (KXInteger i = 0; i < 6; ++i) model.indices.Add(base + i);
    model.triangleCount += 2;
    return 0;
  }

  /// "$INSUNITS": group 70 and the unit's code.
  int _Units() {
    if (_lines.Next(_line, _length) != KX3DLineReader::Line) return 0;
    if (_Int() != 70) return 0;
    if (_lines.Next(_line, _length) != KX3DLineReader::Line) return 0;
    KXInteger const code = _Int();
    if (code >= 0 && code <= 20) _unit = kUnitFactors[code];
    return 0;
  }

  /// "$ACADVER": group 1 and "ACnnnn".
  int _Version() {
    if (_lines.Next(_line, _length) != KX3DLineReader::Line || _Int() != 1) return 0;
    if (_lines.Next(_line, _length) != KX3DLineReader::Line) return 0;
    if (_length > 2 && _line[0] == 'A' && _line[1] == 'C' && _IntOf(_line + 2, _length - 2) >= kUTF8Version) {
      _utf8 = true;
      _codePage = KXCP_UTF8;
    }
    return 0;
  }

  /// "$DWGCODEPAGE": group 3 and the code page's name.
  int _CodePage() {
    if (_lines.Next(_line, _length) != KX3DLineReader::Line || _Int() != 3) return 0;
    if (_lines.Next(_line, _length) != KX3DLineReader::Line || _utf8) return 0;
    if (_Is("ANSI_1252")) _codePage = KXCP_CP1252;
    if (_Is("DOS437")) _codePage = KXCP_CP437;
    return 0;
  }

  KX3DLineReader _lines;
  KXDXFParser& _parser;
  KXDXFParser::Document& _document;
  char const* _line = "";
  KXInteger _length = 0;
  /// Millimetres per drawing unit: metres until "$INSUNITS" says otherwise.
  double _unit = 1000;
  KXCP _codePage = KXCP_CP1252;
  bool _utf8 = false;
};

}  // namespace

KXUIColor const KXDXFParser::_Colors[256] = {
    0x000000u, 0xFF0000u, 0xFFFF00u, 0x00FF00u, 0x00FFFFu, 0x0000FFu, 0xFF00FFu, 0xFFFFFFu,
    0x414141u, 0x808080u, 0xFF0000u, 0xFFAAAAu, 0xBD0000u, 0xBD7E7Eu, 0x810000u, 0x815656u,
    0x680000u, 0x684545u, 0x4F0000u, 0x4F3535u, 0xFF3F00u, 0xFFBFAAu, 0xBD2E00u, 0xBD8D7Eu,
    0x811F00u, 0x816056u, 0x681900u, 0x684E45u, 0x4F1300u, 0x4F3B35u, 0xFF7F00u, 0xFFD4AAu,
    0xBD5E00u, 0xBD9D7Eu, 0x814000u, 0x816B56u, 0x683400u, 0x685645u, 0x4F2700u, 0x4F4235u,
    0xFFBF00u, 0xFFEAAAu, 0xBD8D00u, 0xBDAD7Eu, 0x816000u, 0x817656u, 0x684E00u, 0x685F45u,
    0x4F3B00u, 0x4F4935u, 0xFFFF00u, 0xFFFFAAu, 0xBDBD00u, 0xBDBD7Eu, 0x818100u, 0x818156u,
    0x686800u, 0x686845u, 0x4F4F00u, 0x4F4F35u, 0xBFFF00u, 0xEAFFAAu, 0x8DBD00u, 0xADBD7Eu,
    0x608100u, 0x768156u, 0x4E6800u, 0x5F6845u, 0x3B4F00u, 0x494F35u, 0x7FFF00u, 0xD4FFAAu,
    0x5EBD00u, 0x9DBD7Eu, 0x408100u, 0x6B8156u, 0x346800u, 0x566845u, 0x274F00u, 0x424F35u,
    0x3FFF00u, 0xBFFFAAu, 0x2EBD00u, 0x8DBD7Eu, 0x1F8100u, 0x608156u, 0x196800u, 0x4E6845u,
    0x134F00u, 0x3B4F35u, 0x00FF00u, 0xAAFFAAu, 0x00BD00u, 0x7EBD7Eu, 0x008100u, 0x568156u,
    0x006800u, 0x456845u, 0x004F00u, 0x354F35u, 0x00FF3Fu, 0xAAFFBFu, 0x00BD2Eu, 0x7EBD8Du,
    0x00811Fu, 0x568160u, 0x006819u, 0x45684Eu, 0x004F13u, 0x354F3Bu, 0x00FF7Fu, 0xAAFFD4u,
    0x00BD5Eu, 0x7EBD9Du, 0x008140u, 0x56816Bu, 0x006834u, 0x456856u, 0x004F27u, 0x354F42u,
    0x00FFBFu, 0xAAFFEAu, 0x00BD8Du, 0x7EBDADu, 0x008160u, 0x568176u, 0x00684Eu, 0x45685Fu,
    0x004F3Bu, 0x354F49u, 0x00FFFFu, 0xAAFFFFu, 0x00BDBDu, 0x7EBDBDu, 0x008181u, 0x568181u,
    0x006868u, 0x456868u, 0x004F4Fu, 0x354F4Fu, 0x00BFFFu, 0xAAEAFFu, 0x008DBDu, 0x7EADBDu,
    0x006081u, 0x567681u, 0x004E68u, 0x455F68u, 0x003B4Fu, 0x35494Fu, 0x007FFFu, 0xAAD4FFu,
    0x005EBDu, 0x7E9DBDu, 0x004081u, 0x566B81u, 0x003468u, 0x455668u, 0x00274Fu, 0x35424Fu,
    0x003FFFu, 0xAABFFFu, 0x002EBDu, 0x7E8DBDu, 0x001F81u, 0x566081u, 0x001968u, 0x454E68u,
    0x00134Fu, 0x353B4Fu, 0x0000FFu, 0xAAAAFFu, 0x0000BDu, 0x7E7EBDu, 0x000081u, 0x565681u,
    0x000068u, 0x454568u, 0x00004Fu, 0x35354Fu, 0x3F00FFu, 0xBFAAFFu, 0x2E00BDu, 0x8D7EBDu,
    0x1F0081u, 0x605681u, 0x190068u, 0x4E4568u, 0x13004Fu, 0x3B354Fu, 0x7F00FFu, 0xD4AAFFu,
    0x5E00BDu, 0x9D7EBDu, 0x400081u, 0x6B5681u, 0x340068u, 0x564568u, 0x27004Fu, 0x42354Fu,
    0xBF00FFu, 0xEAAAFFu, 0x8D00BDu, 0xAD7EBDu, 0x600081u, 0x765681u, 0x4E0068u, 0x5F4568u,
    0x3B004Fu, 0x49354Fu, 0xFF00FFu, 0xFFAAFFu, 0xBD00BDu, 0xBD7EBDu, 0x810081u, 0x815681u,
    0x680068u, 0x684568u, 0x4F004Fu, 0x4F354Fu, 0xFF00BFu, 0xFFAAEAu, 0xBD008Du, 0xBD7EADu,
    0x810060u, 0x815676u, 0x68004Eu, 0x68455Fu, 0x4F003Bu, 0x4F3549u, 0xFF007Fu, 0xFFAAD4u,
    0xBD005Eu, 0xBD7E9Du, 0x810040u, 0x81566Bu, 0x680034u, 0x684556u, 0x4F0027u, 0x4F3542u,
    0xFF003Fu, 0xFFAABFu, 0xBD002Eu, 0xBD7E8Du, 0x81001Fu, 0x815660u, 0x680019u, 0x68454Eu,
    0x4F0013u, 0x4F353Bu, 0x333333u, 0x505050u, 0x696969u, 0x828282u, 0xBEBEBEu, 0xFFFFFFu,
};

KXDXFParser::~KXDXFParser() = default;

int KXDXFParser::Unstream(KXStream& stream, Document& document) {
  DXFReader reader(stream, *this, document);
  return reader.Read();
}

KXUIColor KXDXFParser::GetColor(KXInteger index) {
  if (index < 0 || index == 256) return _Colors[7];
  return _Colors[index % 256];
}

KXDPoint3 KXDXFParser::Insert::Transform(KXDPoint3 const& point) const {
  double const c = std::cos(angle), s = std::sin(angle);
  double const sx = point.x * scaleX, sy = point.y * scaleY;
  return KXDPoint3(sx * c - sy * s + position.x, sx * s + sy * c + position.y, point.z * scaleZ + position.z);
}

void KXDXFParser::Insert::ComputeTransfo() {
  KXDTransform2 rotation, translation;
  KXDTransform2::GetRotation(KXDVector2(std::cos(angle), std::sin(angle)), rotation);
  KXDTransform2::GetTranslation(KXDVector2(position.x, position.y), translation);
  transform = rotation * translation;
}
