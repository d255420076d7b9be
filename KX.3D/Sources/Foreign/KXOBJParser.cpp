#include "KXOBJParser.h"

#include <cmath>
#include <cstring>

#include "KX3DGeometry.h"
#include "KX3DGeometryModel.h"
#include "KX3DLineReader.h"
#include "KX3DMaterial.h"
#include "KX3DNumberText.h"

KX_DEFINE_TYPE(KXOBJParser, KXObject)

namespace {

/// Bytes of a line; the rest of a longer one is skipped.
constexpr KXInteger kLine = 65536;

/// One face corner: zero-based indices of its position, texture coordinate
/// and normal, each -1 when the corner gives none.
struct ObjIndice {
  KXInteger position = -1;
  KXInteger texture = -1;
  KXInteger normal = -1;
};

/// The data of one corner, the key under which equal corners share a vertex.
struct ObjVertex {
  KXDPoint3 position;
  KXDVector3 normal;
  KXDPoint2 texture;

  bool operator==(ObjVertex const& o) const {
    return position == o.position && normal == o.normal && texture.x == o.texture.x && texture.y == o.texture.y;
  }
  /// h = h * 23 + byte over the eight values' bytes, each value with 0.0
  /// added first: -0.0 becomes +0.0, as equal corners must hash alike.
  KXUInteger GetHash() const {
    double const values[8] = {position.x, position.y, position.z, normal.x, normal.y, normal.z, texture.x, texture.y};
    KXUInteger h = 0;
    for (double v : values) {
      double const folded = v + 0.0;
      unsigned char bytes[sizeof folded];
      std::memcpy(bytes, &folded, sizeof folded);
      for (unsigned char b : bytes) h = h * 23u + b;
    }
    return h;
  }
};

inline bool IsBlank(char16_t c) { return c >= 1 && c <= 32; }

/// A number at p (blanks first skipped); p moves past it.
void ParseFloat(double& value, char16_t const*& p, char16_t const* end) {
  value = KX3DNumberText::ScanDouble(p, end);
}

/// Three numbers.
void ParsePoint(KXDPoint3& point, char16_t const* p, char16_t const* end) {
  ParseFloat(point.x, p, end);
  ParseFloat(point.y, p, end);
  ParseFloat(point.z, p, end);
}

void ParseVector(KXDVector3& vector, char16_t const* p, char16_t const* end) {
  ParseFloat(vector.x, p, end);
  ParseFloat(vector.y, p, end);
  ParseFloat(vector.z, p, end);
}

/// The zero-based entry that an OBJ index names among count entries read so
/// far (1 the first, -1 the last), or -1 for none.
KXInteger Resolve(KXInteger index, KXInteger count) {
  if (index > 0 && index <= count) return index - 1;
  if (index < 0 && index >= -count) return count + index;
  return -1;
}

/// One index field: a signed integer, 0 when the field is empty.
KXInteger ParseIndex(char16_t const*& p, char16_t const* end) { return KX3DNumberText::ScanInt(p, end); }

/// The lists read so far, against which a corner's indices resolve.
struct ObjLists {
  KXTList<KXDPoint3> positions;
  KXTList<KXDVector3> normals;
  KXTList<KXDPoint2> textures;
};

/// One corner "P", "P/T", "P//N" or "P/T/N" at p (blanks first skipped); p
/// moves past it. 0, or 1 when the corner holds other characters.
int ParseIndice(ObjIndice& corner, char16_t const*& p, char16_t const* end, ObjLists const& lists) {
  KXInteger const position = ParseIndex(p, end);
  KXInteger texture = 0, normal = 0;
  if (p < end && *p == u'/') {
    ++p;
    texture = ParseIndex(p, end);
    if (p < end && *p == u'/') {
      ++p;
      normal = ParseIndex(p, end);
    }
  }
  if (p < end && !IsBlank(*p)) return 1;
  corner.position = Resolve(position, lists.positions.count);
  corner.texture = Resolve(texture, lists.textures.count);
  corner.normal = Resolve(normal, lists.normals.count);
  return 0;
}

/// The corners of a face line, up to its end or to a corner that holds other
/// characters.
void ParseFace(KXTList<ObjIndice>& corners, char16_t const* p, char16_t const* end, ObjLists const& lists) {
  corners.RemoveAll();
  for (;;) {
    while (p < end && IsBlank(*p)) ++p;
    if (p >= end) return;
    ObjIndice corner;
    if (ParseIndice(corner, p, end, lists)) return;
    corners.Add(corner);
  }
}

/// Gives the vertices without a normal the normal of the first triangle that
/// uses them (degenerate triangles give none), then makes the geometry.
KX3DGeometry* BuildGeometry(KX3DGeometryModel& model) {
  for (KXInteger t = 0; t < model.triangleCount; ++t) {
    KX3DGeometryModel::Vertex* v[3];
    for (int k = 0; k < 3; ++k) v[k] = &model.vertices[model.indices[3 * t + k]];
    KXDVector3 normal = (v[1]->position - v[0]->position).Cross(v[2]->position - v[0]->position);
    double const length = normal.GetLength();
    if (!(length > 0) || !std::isfinite(length)) continue;
    normal /= length;
    for (auto* vertex : v)
      if (vertex->normal.x == 0 && vertex->normal.y == 0 && vertex->normal.z == 0) vertex->normal = normal;
  }
  auto* geometry = new KX3DGeometry;
  if (geometry->Set(model)) {
    delete geometry;
    return nullptr;
  }
  auto* material = new KX3DMaterial;
  material->diffusion = 1;
  material->saturation = 0;
  material->reflection = 0;
  material->textureOperator.scaleX = 1;
  material->textureOperator.scaleY = 1;
  geometry->material = material;
  return geometry;
}

/// The reading of one file.
class OBJReader {
 public:
  OBJReader(KXStream& stream, KX3DGroup& group) : _lines(stream, kLine), _group(group) {}

  int Read() {
    for (;;) {
      char const* bytes;
      KXInteger length;
      KX3DLineReader::Result const r = _lines.Next(bytes, length);
      if (r == KX3DLineReader::Failed) return 1;
      if (r == KX3DLineReader::End) break;
      if (_Line(bytes, length)) return 1;
    }
    return _EndRun();
  }

 private:
  /// One statement, by its start.
  int _Line(char const* bytes, KXInteger length) {
    // The text as UTF-16 units; only ASCII matters to what is read.
    _text.RemoveAll();
    char16_t* text = _text.AddSet(length + 1);
    for (KXInteger i = 0; i < length; ++i) text[i] = static_cast<unsigned char>(bytes[i]);
    text[length] = 0;
    char16_t const* const end = text + length;
    auto starts = [&](char16_t const* keyword, KXInteger n) {
      return length > n && std::memcmp(text, keyword, sizeof(char16_t) * static_cast<size_t>(n)) == 0 &&
             IsBlank(text[n]);
    };
    if (starts(u"v", 1)) {
      KXDPoint3 p;
      ParsePoint(p, text + 2, end);
      _lists.positions.Add(KXDPoint3(p.x * 10, p.y * 10, p.z * 10));
    } else if (starts(u"vn", 2)) {
      KXDVector3 n;
      ParseVector(n, text + 3, end);
      double const l = n.GetLength();
      if (l != 0) n /= l;
      _lists.normals.Add(n);
    } else if (starts(u"vt", 2)) {
      KXDPoint3 uv;
      ParsePoint(uv, text + 3, end);
      _lists.textures.Add(KXDPoint2(uv.x * 10, uv.y * 10));
    } else if (_IsBareGroup(text, length)) {
      return _EndRun();
    } else if (starts(u"f", 1)) {
      _Face(text + 2, end);
    }
    return 0;
  }

  /// "g" alone (trailing blanks allowed).
  static bool _IsBareGroup(char16_t const* text, KXInteger length) {
    if (length < 1 || text[0] != u'g') return false;
    for (KXInteger i = 1; i < length; ++i)
      if (!IsBlank(text[i])) return false;
    return true;
  }

  /// A face: its corners become vertices (equal corners share one) and its
  /// first three or four corners one or two triangles.
  void _Face(char16_t const* p, char16_t const* end) {
    ParseFace(_corners, p, end, _lists);
    KXInteger const n = _corners.count < 4 ? _corners.count : 4;
    if (n < 3) return;
    KXInteger vertex[4];
    for (KXInteger i = 0; i < n; ++i) vertex[i] = _Vertex(_corners[i]);
    _Triangle(vertex[0], vertex[1], vertex[2]);
    if (n == 4) _Triangle(vertex[0], vertex[2], vertex[3]);
  }

  KXInteger _Vertex(ObjIndice const& corner) {
    ObjVertex key;
    if (corner.normal >= 0) key.normal = _lists.normals[corner.normal];
    if (corner.texture >= 0) key.texture = _lists.textures[corner.texture];
    if (corner.position >= 0) key.position = _lists.positions[corner.position];
    int found;
    KXInteger* index = _vertices.GetCreate(key, found);
    if (!found) {
      *index = _model.vertices.count;
      KX3DGeometryModel::Vertex* v = _model.vertices.Add();
      v->position = key.position;
      v->normal = key.normal;
      _model.uv1.Add(key.texture);
    }
    return *index;
  }

  void _Triangle(KXInteger a, KXInteger b, KXInteger c) {
    _model.indices.Add(a);
    _model.indices.Add(b);
    _model.indices.Add(c);
    ++_model.triangleCount;
  }

  /// Builds and references the geometry of the faces read since the last
  /// run, if any, and starts a new run.
  int _EndRun() {
    if (_model.triangleCount == 0) return 0;
    KX3DGeometry* geometry = BuildGeometry(_model);
    if (!geometry) return 1;
    _group.children.Add(KX3DReference(R<KX3DObject>(geometry)));
    _model.Reset();
    _vertices.RemoveAll();
    return 0;
  }

  KX3DLineReader _lines;
  KX3DGroup& _group;
  KXTList<char16_t> _text;
  ObjLists _lists;
  KXTList<ObjIndice> _corners;
  KXTDictionary<ObjVertex, KXInteger> _vertices;
  KX3DGeometryModel _model;
};

}  // namespace

int KXOBJParser::Parse(KXStream& stream, KX3DGroup& group) {
  OBJReader reader(stream, group);
  return reader.Read();
}
