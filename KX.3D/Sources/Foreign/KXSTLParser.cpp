#include "KXSTLParser.h"

#include <cstring>

#include "KX3DGeometry.h"
#include "KX3DGeometryVisu.h"
#include "KX3DMaterial.h"
#include "KX3DNumberText.h"
#include "KXError.h"
#include "KXStreamCursor.h"
#include "KX3DLineReader.h"

KX_DEFINE_TYPE(KXSTLParser, KXObject)

namespace {

char const kSource[] = "KX.3D/Sources/Foreign/KXSTLParser";

/// Bytes of a binary file's header and of each of its triangles.
constexpr unsigned kBinaryHeader = 84;
constexpr uint64_t kBinaryTriangle = 50;
/// Bytes of a line; the rest of a longer one is skipped.
constexpr int kLine = 4096;

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

/// The words of one line: pointers into it and their lengths.
struct Words {
  static constexpr int kMax = 3;
  char const* word[kMax];
  int length[kMax];
  int count = 0;

  explicit Words(char const* text) {
    char const* p = text;
    while (count < kMax) {
      while (IsBlank(*p)) ++p;
      if (!*p) break;
      word[count] = p;
      while (*p && !IsBlank(*p)) ++p;
      length[count] = static_cast<int>(p - word[count]);
      ++count;
    }
  }
  /// Whether word i is the keyword.
  bool Is(int i, char const* keyword) const {
    return i < count && static_cast<size_t>(length[i]) == std::strlen(keyword) &&
           std::memcmp(word[i], keyword, static_cast<size_t>(length[i])) == 0;
  }
  /// Whether the line is the keyword alone.
  bool IsOnly(char const* keyword) const { return count == 1 && Is(0, keyword); }
};

/// The reading of one file: the lines, the welded corners and the mesh.
class STLReader {
 public:
  explicit STLReader(KXStream& source) : _source(source), _lines(source, kLine) {}

  int Read(KX3DGroup& group) {
    if (_Start() || _Header()) return 1;
    for (;;) {
      if (_NextLine()) return 1;
      Words const words(_line);
      if (words.Is(0, "endsolid")) break;
      if (_Facet(words)) return 1;
    }
    return _Build(group);
  }

 private:
  /// Refuses a binary file, by its first bytes and its size.
  int _Start() {
    uint64_t start = 0, size = 0;
    bool const sized = _source.GetType().Is(KXStreamCursor::GetClassType());
    if (sized) {
      auto& cursor = static_cast<KXStreamCursor&>(_source);
      if (cursor.GetPos64(start)) return 1;
      size = cursor.GetSize64();
    }
    unsigned char const* head;
    KXInteger got;
    if (_lines.Peek(head, got, kBinaryHeader) == KX3DLineReader::Failed) return 1;
    bool binary = false;
    for (KXInteger i = 0; i < got && head[i] != '\n' && head[i] != '\r'; ++i) binary = binary || head[i] == 0;
    if (sized && got >= static_cast<KXInteger>(kBinaryHeader)) {
      uint64_t const triangles = head[80] | head[81] << 8 | head[82] << 16 | static_cast<uint64_t>(head[83]) << 24;
      binary = binary || (size >= start && size - start == kBinaryHeader + kBinaryTriangle * triangles);
    }
    if (!binary) return 0;
    KXError::SetNonSystemError(kSource, __LINE__, "Parse.Unsupported");
    return 1;
  }

  /// "solid", with or without a name.
  int _Header() {
    if (_NextLine()) return 1;
    return Words(_line).Is(0, "solid") ? 0 : _SyntaxError();
  }

  /// One facet, from its "facet normal" line to "endfacet".
  int _Facet(Words const& words) {
    if (!words.Is(0, "facet") || !words.Is(1, "normal")) return _SyntaxError();
    KXVector3 normal;
    if (_Numbers(words.word[1] + words.length[1], normal.x, normal.y, normal.z)) return 1;
    if (_NextLine()) return 1;
    Words const loop(_line);
    if (loop.count != 2 || !loop.Is(0, "outer") || !loop.Is(1, "loop")) return _SyntaxError();
    for (int corner = 0; corner < 3; ++corner) {
      if (_NextLine()) return 1;
      Words const vertex(_line);
      if (!vertex.Is(0, "vertex")) return _SyntaxError();
      KX3DGeometryVisu::Vertex v;
      v.normal = normal;
      if (_Numbers(vertex.word[0] + vertex.length[0], v.position.x, v.position.y, v.position.z)) return 1;
      int found;
      KXInteger* index = _welded.GetCreate(v, found);
      if (!found) {
        *index = _mesh.vertices.count;
        _mesh.vertices.Add(v);
      }
      _mesh.indices.Add(*index);
    }
    ++_mesh.triangleCount;
    if (_NextLine()) return 1;
    if (!Words(_line).IsOnly("endloop")) return _SyntaxError();
    if (_NextLine()) return 1;
    return Words(_line).IsOnly("endfacet") ? 0 : _SyntaxError();
  }

  /// The geometry and its material, referenced from the group.
  int _Build(KX3DGroup& group) {
    auto* geometry = new KX3DGeometry;
    if (geometry->Set(_mesh)) {
      delete geometry;
      return 1;
    }
    auto* material = new KX3DMaterial;
    material->diffusion = 0.7f;
    geometry->material = material;
    group.children.Add(KX3DReference(R<KX3DObject>(geometry)));
    group.ComputeBS();
    return 0;
  }

  /// Three numbers after the keyword.
  int _Numbers(char const* text, KXFloat& x, KXFloat& y, KXFloat& z) {
    char const* tokens[3];
    if (KXSTLParser::SplitLine(text, tokens, 3)) return 1;
    KXFloat* out[3] = {&x, &y, &z};
    for (int i = 0; i < 3; ++i) {
      char const* p = tokens[i];
      *out[i] = static_cast<KXFloat>(KX3DNumberText::ScanDouble(p, p + std::strlen(p)));
    }
    return 0;
  }

  /// The next line that holds more than blanks.
  int _NextLine() {
    KXInteger length;
    do {
      KX3DLineReader::Result const r = _lines.Next(_line, length);
      if (r == KX3DLineReader::Failed) return 1;
      if (r == KX3DLineReader::End) {
        KXError::SetNonSystemError(kSource, __LINE__, "ReadLine.EndOfFile") << _lineNumber;
        return 1;
      }
      ++_lineNumber;
    } while (!Words(_line).count);
    return 0;
  }

  int _SyntaxError() {
    KXError::SetNonSystemError(kSource, __LINE__, "Parse.SyntaxError") << _lineNumber;
    return 1;
  }

  KXStream& _source;
  KX3DLineReader _lines;
  char const* _line = "";
  KXInteger _lineNumber = 0;
  KX3DGeometryVisu _mesh;
  KXTDictionary<KX3DGeometryVisu::Vertex, KXInteger> _welded;
};

}  // namespace

int KXSTLParser::Parse(KXStream& stream, KX3DGroup& group) {
  STLReader reader(stream);
  return reader.Read(group);
}

int KXSTLParser::SplitLine(char const* text, char const** tokens, int count) {
  char const* p = text;
  for (int i = 0; i < count; ++i) {
    while (IsBlank(*p)) ++p;
    if (!*p) {
      KXError::SetNonSystemError(kSource, __LINE__, "SplitLine.SyntaxError") << KXString::ConvertCP(text, KXCP_CP1252);
      return 1;
    }
    tokens[i] = p;
    while (*p && !IsBlank(*p)) ++p;
  }
  return 0;
}
