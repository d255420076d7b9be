// The VRML 2.0 reader, in three phases: VRMLWords cuts the text into words,
// VRMLNodes turns the nodes into groups and uncompressed mesh leaves, and
// VRMLCompressor turns those leaves into compact geometries, merging the
// leaves of a group that share a material. Parse runs them and then tidies
// the graph.
//
// Outside input is bounded: groups, skipped blocks and the graph made by
// USE nest at most kMaxDepth deep, texture files are read only from inside
// the model's folder, and every object the reader makes and does not hand
// over is deleted before Parse returns.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "KX3DGeometry.h"
#include "KX3DGeometryUncompressed.h"
#include "KX3DMaterial.h"
#include "KX3DNumberText.h"
#include "KX3DSimplifyServices.h"
#include "KX3DTexture.h"
#include "KXError.h"
#include "KXFilePath.h"
#include "KXStreamBufferMemory.h"
#include "KXUIColor.h"
#include "KXVRMLParser.h"

KX_DEFINE_TYPE(KX3DGeometryUncompressed, KX3DObject)

KX3DGeometryUncompressed::~KX3DGeometryUncompressed() = default;

int KX3DGeometryUncompressed::GetBox(KXBox& box) {
  if (model.vertices.count == 0) return 2;
  KXBox b;
  for (auto const& v : model.vertices)
    b.Extend(KXPoint3(static_cast<KXFloat>(v.position.x), static_cast<KXFloat>(v.position.y),
                      static_cast<KXFloat>(v.position.z)));
  box = b;
  return 0;
}

namespace {

char const kSource[] = "KX.3D/Sources/Foreign/KXVRMLParser";

/// Nesting of groups, skipped blocks and shared groups, at most.
constexpr int kMaxDepth = 256;
/// Characters of a word kept; the rest of a longer word is dropped.
constexpr int kMaxWord = 1024;
/// Objects met by a walk that enters a shared group once per path, at most:
/// a few shared groups each using the one before twice would otherwise make
/// every walk of the graph (clean-up, drawing, writing) take years.
constexpr long long kMaxWalk = 4000000;
/// Bytes of a texture file, at most.
constexpr int64_t kMaxTexture = 64ll << 20;

int SyntaxError() {
  KXError::SetNonSystemError(kSource, __LINE__, "Parse.SyntaxError");
  return 1;
}

// ---------------------------------------------------------------------------
// Words

/// The words of the text, with the line and column of the read position.
class VRMLWords {
 public:
  VRMLWords(char const* text, size_t size) : _text(text), _size(size) {}

  /// The next word (empty at the end): '[', ']', '{' and '}' are words by
  /// themselves, a word opening with a double quote runs to the closing one,
  /// '#' starts a comment to the end of the line, skipped unless
  /// keepComments asks for it as a word.
  std::string const& Next(bool keepComments = false) {
    _word.clear();
    for (;;) {
      while (_position < _size && IsSeparator(_text[_position])) Advance();
      if (_position >= _size) return _word;
      if (_text[_position] != '#') break;
      size_t const start = _position;
      while (_position < _size && _text[_position] != '\n') Advance();
      if (keepComments) {
        _Keep(start, _position);
        return _word;
      }
    }
    char const c = _text[_position];
    if (IsBracket(c)) {
      Advance();
      _word.assign(1, c);
      return _word;
    }
    size_t const start = _position;
    if (c == '"') {
      Advance();
      while (_position < _size && _text[_position] != '"') Advance();
      if (_position < _size) Advance();
    } else {
      while (_position < _size && !IsSeparator(_text[_position]) && !IsBracket(_text[_position])) Advance();
    }
    _Keep(start, _position);
    return _word;
  }

  /// The next word as a number ("C" number text, 0 when it is none).
  double Number() {
    std::string const& w = Next();
    char const* p = w.data();
    return KX3DNumberText::ScanDouble(p, p + w.size());
  }

  /// The next word must be "{" or "[": 0, or 1 with "Parse.SyntaxError".
  int Expect(char const* opening) { return Next() == opening ? 0 : SyntaxError(); }

  /// Skips the block whose opening word was just read, nested blocks
  /// included: 0, or 1 at the end of the text or past kMaxDepth levels.
  int SkipBlock(std::string const& opening) {
    if (opening != "[" && opening != "{") return SyntaxError();
    int depth = 1;
    while (depth > 0) {
      std::string const& w = Next();
      if (w.empty()) return SyntaxError();
      if (w == "[" || w == "{") {
        if (++depth > kMaxDepth) return SyntaxError();
      } else if (w == "]" || w == "}") {
        --depth;
      }
    }
    return 0;
  }

  int line = 1;
  int column = 1;

 private:
  static bool IsSeparator(char c) { return static_cast<unsigned char>(c) < '!' || c == ','; }
  static bool IsBracket(char c) { return c == '[' || c == ']' || c == '{' || c == '}'; }

  void Advance() {
    if (_text[_position++] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  void _Keep(size_t start, size_t end) {
    size_t const n = end - start < static_cast<size_t>(kMaxWord) ? end - start : kMaxWord;
    _word.assign(_text + start, n);
  }

  char const* _text;
  size_t _size;
  size_t _position = 0;
  std::string _word;
};

/// The word without its surrounding double quotes.
std::string Unquote(std::string const& word) {
  if (word.size() >= 2 && word.front() == '"' && word.back() == '"') return word.substr(1, word.size() - 2);
  if (!word.empty() && word.front() == '"') return word.substr(1);
  return word;
}

// ---------------------------------------------------------------------------
// Textures

/// A texture file named by a url relative to the folder, read whole into
/// memory; null when the url leaves the folder (absolute, "..", a scheme),
/// passes a symbolic link, names no regular file or one over kMaxTexture.
KXStreamBufferMemory* ReadTextureFile(KXFilePath const& folder, std::string const& url) {
  if (url.empty() || url.front() == '/' || url.find(':') != std::string::npos || url.find('\\') != std::string::npos)
    return nullptr;
  std::vector<std::string> parts;
  for (size_t start = 0; start <= url.size();) {
    size_t end = url.find('/', start);
    if (end == std::string::npos) end = url.size();
    std::string part = url.substr(start, end - start);
    if (part == "..") return nullptr;
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  if (parts.empty() || folder.Length() == 0) return nullptr;
  std::vector<char> root(static_cast<size_t>(folder.Length()) * 4 + 1);
  folder.ConvertCP(root.data(), static_cast<KXInteger>(root.size()), KXCP_UTF8);
  int fd = open(root.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (size_t i = 0; fd >= 0 && i < parts.size(); ++i) {
    int const flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (i + 1 < parts.size() ? O_DIRECTORY : 0);
    int const next = openat(fd, parts[i].c_str(), flags);
    close(fd);
    fd = next;
  }
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxTexture) {
    close(fd);
    return nullptr;
  }
  auto* memory = new KXStreamBufferMemory;
  char block[65536];
  bool failed = false;
  for (ssize_t n; (n = read(fd, block, sizeof block)) != 0;) {
    if (n < 0 || memory->GetSize64() + static_cast<uint64_t>(n) > static_cast<uint64_t>(kMaxTexture) ||
        memory->Write(block, static_cast<unsigned>(n))) {
      failed = true;
      break;
    }
  }
  close(fd);
  if (failed || memory->SetPos64(0)) {
    delete memory;
    KXError::GetLastError().Clear();
    return nullptr;
  }
  return memory;
}

// ---------------------------------------------------------------------------
// Nodes

/// One face set's fields as read, put together at its end.
struct FaceSet {
  KXTList<KXDPoint3> coords;
  KXTList<KXDVector3> normals;
  KXTList<KXDPoint2> texCoords;
  std::vector<KXInteger> coordIndex, normalIndex, texCoordIndex;
  bool ccw = true;
  bool hasNormalIndex = false, hasTexCoordIndex = false;
};

/// The nodes of the file: groups, shapes, materials, textures and the
/// DEF/USE dictionaries. Every object made is recorded so that those not
/// handed over can be deleted.
class VRMLNodes {
 public:
  VRMLNodes(VRMLWords& words, KXFilePath const& folder) : _words(words), _folder(folder) {}

  /// The header and the top-level nodes, appended to the group.
  int ReadFile(KX3DGroup& group) {
    std::string const first = _words.Next(true);
    if (first.compare(0, 5, "#VRML") != 0) return SyntaxError();
    KXTransform3 placement;
    for (;;) {
      std::string const w = _words.Next(true);
      if (w.empty()) return 0;
      if (w[0] == '#') {
        if (w.find("MAX") != std::string::npos) {
          trianglesOnly = true;
          placement = Placement(0.001f);
        } else if (w.find(" Poser ") != std::string::npos) {
          placement = Placement(2.54f);
        }
      } else if (w == "Transform" || w == "Group") {
        KX3DReference reference;
        if (ParseGroup(reference, 1)) return 1;
        reference.SetTransfo(reference.transform * placement);
        if (reference.object) group.children.Add(reference);
      } else if (w == "Switch") {
        if (ParseSwitch()) return 1;
      } else if (w == "[" || w == "{") {
        if (_words.SkipBlock(w)) return 1;
      }
    }
  }

  bool trianglesOnly = false;
  /// Every object, material and texture made, weakly held.
  std::vector<R<KX3DObject>> objects;
  std::vector<R<KX3DMaterial>> materials;
  std::vector<R<KX3DTexture>> textures;

 private:
  static KXTransform3 Placement(KXFloat scale) {
    KXTransform3 rotation, scaling;
    (void)KXTransform3::GetRotationX(-1.5707964f, rotation);
    KXTransform3::GetScaling(KXVector3(scale, scale, scale), scaling);
    return rotation * scaling;
  }

  template <class T>
  T* Make() {
    auto* object = new T;
    objects.push_back(R<KX3DObject>(object));
    return object;
  }

  /// The rotation of four numbers (axis, angle) read; the identity for a
  /// zero axis, or below the threshold.
  KXTransform3 Rotation(double threshold) {
    double const x = _words.Number(), y = _words.Number(), z = _words.Number(), a = _words.Number();
    KXTransform3 out;
    if (std::fabs(a) > threshold && (x != 0 || y != 0 || z != 0))
      (void)KXTransform3::GetRotation(KXVector3(static_cast<KXFloat>(x), static_cast<KXFloat>(y), static_cast<KXFloat>(z)),
                                      static_cast<KXFloat>(a), out);
    return out;
  }

  /// A Transform or Group body into a new group held by the reference; the
  /// group is dropped when it has no child. level counts the nesting.
  int ParseGroup(KX3DReference& reference, int level) {
    if (level > kMaxDepth || _words.Expect("{")) return SyntaxError();
    auto* group = Make<KX3DGroup>();
    reference.object = R<KX3DObject>(group);
    KXTransform3 T, Rot, S, SO, SOinverse;
    for (;;) {
      std::string const w = _words.Next();
      if (w.empty()) return SyntaxError();
      if (w == "}") break;
      if (w == "translation") {
        double const x = _words.Number(), y = _words.Number(), z = _words.Number();
        KXTransform3::GetTranslation(
            KXVector3(static_cast<KXFloat>(x * 1000), static_cast<KXFloat>(y * 1000), static_cast<KXFloat>(z * 1000)), T);
      } else if (w == "rotation") {
        Rot = Rotation(1e-12);
      } else if (w == "scale") {
        double const x = _words.Number(), y = _words.Number(), z = _words.Number();
        KXTransform3::GetScaling(KXVector3(static_cast<KXFloat>(x), static_cast<KXFloat>(y), static_cast<KXFloat>(z)), S);
      } else if (w == "scaleOrientation") {
        SO = Rotation(0);
      } else if (w == "children") {
        if (ParseChildren(*group, level)) return 1;
      } else if (w == "[" || w == "{") {
        if (_words.SkipBlock(w)) return 1;
      }
    }
    if (SO.GetInverse3(SOinverse)) KXError::GetLastError().Clear();
    reference.SetTransfo(reference.transform * SOinverse * S * SO * Rot * T);
    if (group->children.count == 0) {
      reference.object = R<KX3DObject>();
      return 0;
    }
    int height = 0;
    for (KX3DReference const& child : group->children) {
      auto it = _heights.find(child.object.Get());
      if (it != _heights.end() && it->second > height) height = it->second;
    }
    if (height + 1 > kMaxDepth) return SyntaxError();
    _heights[group] = height + 1;
    return 0;
  }

  /// The children field: a bracketed list of nodes or a single node.
  int ParseChildren(KX3DGroup& group, int level) {
    std::string w = _words.Next();
    bool const list = w == "[";
    if (list) w = _words.Next();
    std::string name;
    for (;; w = _words.Next()) {
      if (w.empty()) return SyntaxError();
      if (list && w == "]") return 0;
      bool node = true;
      if (w == "DEF") {
        name = _words.Next();
        node = false;
      } else if (w == "USE") {
        auto it = _groups.find(_words.Next());
        if (it != _groups.end() && it->second) group.children.Add(KX3DReference(it->second));
      } else if (w == "Transform" || w == "Group") {
        KX3DReference reference;
        if (ParseGroup(reference, level + 1)) return 1;
        if (reference.object) {
          group.children.Add(reference);
          if (!name.empty()) _groups[name] = reference.object;
        }
      } else if (w == "Shape") {
        auto* shape = Make<KX3DGroup>();
        group.children.Add(KX3DReference(R<KX3DObject>(shape)));
        if (ParseShape(*shape)) return 1;
        _heights[shape] = 1;
      } else if (w == "[" || w == "{") {
        if (_words.SkipBlock(w)) return 1;
      } else {
        node = false;
      }
      if (!list && node) return 0;
    }
  }

  /// A Switch: its Shapes are read and dropped, its other blocks skipped.
  int ParseSwitch() { return _words.Expect("{") ? 1 : ParseSwitchBody("}", true); }
  /// The body up to closing; a bracketed list (the choice) is read alike.
  int ParseSwitchBody(char const* closing, bool lists) {
    for (;;) {
      std::string const w = _words.Next();
      if (w.empty()) return SyntaxError();
      if (w == closing) return 0;
      int failed = 0;
      if (w == "Shape") {
        KX3DGroup discarded;
        failed = ParseShape(discarded);
      } else if (w == "[" && lists) {
        failed = ParseSwitchBody("]", false);
      } else if (w == "[" || w == "{") {
        failed = _words.SkipBlock(w);
      }
      if (failed) return 1;
    }
  }

  /// A Shape body: its mesh leaves are appended to the group.
  int ParseShape(KX3DGroup& group) {
    if (_words.Expect("{")) return 1;
    R<KX3DMaterial> material;
    for (;;) {
      std::string const w = _words.Next();
      if (w.empty()) return SyntaxError();
      if (w == "}") return 0;
      if (w == "appearance") {
        std::string kind = _words.Next();
        if (kind == "DEF") {
          (void)_words.Next();
          kind = _words.Next();
        }
        if (kind == "Appearance") {
          if (ParseMaterial(material)) return 1;
        } else if (kind == "USE") {
          (void)_words.Next();
        } else if (kind == "{" || kind == "[") {
          if (_words.SkipBlock(kind)) return 1;
        }
      } else if (w == "geometry") {
        if (ParseGeometry(group, material)) return 1;
      } else if (w == "{" || w == "[") {
        if (_words.SkipBlock(w)) return 1;
      }
    }
  }

  int ParseGeometry(KX3DGroup& group, R<KX3DMaterial> const& material) {
    std::string kind = _words.Next();
    if (kind == "USE") {
      std::string const name = _words.Next();
      auto it = _geometries.find(name);
      if (it == _geometries.end()) {
        KXError::SetNonSystemError(kSource, __LINE__, "ParseShape.Unknown") << KXString::ConvertCP(name.c_str(), KXCP_CP1252);
        return 1;
      }
      if (it->second) group.children.Add(KX3DReference(it->second));
      return 0;
    }
    std::string name;
    if (kind == "DEF") {
      name = _words.Next();
      kind = _words.Next();
    }
    if (kind == "NULL") return 0;
    if (kind != "IndexedFaceSet") {
      std::string const opening = _words.Next();
      return _words.SkipBlock(opening);
    }
    KX3DGeometryModel model;
    int solid = 0;
    if (ParseIndexedFaceSet(model, solid)) return 1;
    if (model.vertices.count == 0) return 0;
    auto* leaf = Make<KX3DGeometryUncompressed>();
    (void)KX3DSimplifyServices::CompressGeometry(model, leaf->model);
    leaf->material = material ? material : DefaultMaterial();
    if (!solid) leaf->flags &= ~KX3DObject::Solid;
    group.children.Add(KX3DReference(R<KX3DObject>(leaf)));
    if (!name.empty()) _geometries[name] = R<KX3DObject>(leaf);
    return 0;
  }

  R<KX3DMaterial> DefaultMaterial() {
    if (!_defaultMaterial) {
      _defaultMaterial = NewMaterial();
      _defaultMaterial->diffusion = 0.7f;
    }
    return _defaultMaterial;
  }

  R<KX3DMaterial> NewMaterial() {
    auto* material = new KX3DMaterial;
    material->diffusion = 1;
    material->textureOperator.scaleX = 1;
    material->textureOperator.scaleY = 1;
    materials.push_back(R<KX3DMaterial>(material));
    return R<KX3DMaterial>(material);
  }

  /// An Appearance body: its material and texture.
  int ParseMaterial(R<KX3DMaterial>& material) {
    if (_words.Expect("{")) return 1;
    R<KX3DTexture> texture;
    for (;;) {
      std::string const w = _words.Next();
      if (w.empty()) return SyntaxError();
      if (w == "}") break;
      if (w == "material") {
        std::string kind = _words.Next();
        if (kind == "USE") {
          auto it = _materials.find(_words.Next());
          if (it != _materials.end() && it->second) material = it->second;
        } else if (kind == "Material") {
          material = NewMaterial();
          if (ParseMaterialBody(*material, false)) return 1;
        } else if (kind == "DEF") {
          std::string const name = _words.Next();
          if (_words.Next() != "Material") return SyntaxError();
          material = NewMaterial();
          _materials[name] = material;
          if (ParseMaterialBody(*material, true)) return 1;
        }
      } else if (w == "texture") {
        std::string kind = _words.Next();
        if (kind == "USE") {
          auto it = _textures.find(_words.Next());
          if (it != _textures.end() && it->second) texture = it->second;
        } else if (kind == "ImageTexture") {
          if (ParseImageTexture(texture)) return 1;
        } else if (kind == "DEF") {
          std::string const name = _words.Next();
          if (_words.Next() != "ImageTexture") return SyntaxError();
          if (ParseImageTexture(texture)) return 1;
          if (texture) _textures[name] = texture;
        }
      } else if (w == "{" || w == "[") {
        if (_words.SkipBlock(w)) return 1;
      }
    }
    if (material && texture) material->texture = texture;
    return 0;
  }

  int ParseMaterialBody(KX3DMaterial& material, bool named) {
    if (_words.Expect("{")) return 1;
    for (;;) {
      std::string const w = _words.Next();
      if (w.empty()) return SyntaxError();
      if (w == "}") return 0;
      if (w == "diffuseColor") {
        KXUInteger c[3];
        for (auto& component : c) {
          double const v = _words.Number() * 255;
          component = v <= 0 ? 0 : v >= 255 ? 255 : static_cast<KXUInteger>(v);
        }
        KXFloat alpha;
        KXUIColor::FromARGB(255, c[0], c[1], c[2]).GetHSL(alpha, material.hue, material.saturation, material.diffusion);
      } else if (w == "transparency") {
        material.opacity = static_cast<KXFloat>(1 - _words.Number());
      } else if (w == "emissiveColor") {
        for (int i = 0; i < 3; ++i) (void)_words.Next();
      } else if (w == "shininess") {
        double const s = _words.Number();
        if (named) material.reflection = s == 1 ? 0 : static_cast<KXFloat>(s);
      } else if (w == "{" || w == "[") {
        if (_words.SkipBlock(w)) return 1;
      }
    }
  }

  /// An ImageTexture body: the texture of its url when the file opens.
  int ParseImageTexture(R<KX3DTexture>& texture) {
    if (_words.Expect("{")) return 1;
    for (;;) {
      std::string w = _words.Next();
      if (w.empty()) return SyntaxError();
      if (w == "}") return 0;
      if (w == "url") {
        std::string url = _words.Next();
        if (url == "[") {
          url = _words.Next();
          if (url != "]" && _words.SkipBlock("[")) return 1;
        }
        if (url.empty()) return SyntaxError();
        if (KXStreamBufferMemory* file = ReadTextureFile(_folder, Unquote(url))) {
          auto* made = new KX3DTexture(R<KXStreamCursor>(file));
          textures.push_back(R<KX3DTexture>(made));
          texture = R<KX3DTexture>(made);
        }
      } else if (w == "{" || w == "[") {
        if (_words.SkipBlock(w)) return 1;
      }
    }
  }

  /// The numbers of a bracketed list, each read by scan, "[" first.
  template <class T, T (*scan)(char const*&, char const*)>
  int ReadList(std::vector<T>& out) {
    if (_words.Expect("[")) return 1;
    for (;;) {
      std::string const& w = _words.Next();
      if (w.empty()) return SyntaxError();
      if (w == "]") return 0;
      char const* p = w.data();
      out.push_back(scan(p, p + w.size()));
    }
  }
  /// Numbers of a "point" or "vector" field.
  int ReadNumbers(std::vector<double>& out) { return ReadList<double, &KX3DNumberText::ScanDouble<char>>(out); }
  /// Indices of an index field.
  int ReadIndices(std::vector<KXInteger>& out) { return ReadList<KXInteger, &KX3DNumberText::ScanInt<char>>(out); }

  /// A Coordinate, Normal or TextureCoordinate body: the numbers of its
  /// field, per group of size.
  int ParseList(char const* field, std::vector<double>& numbers) {
    if (_words.Expect("{")) return 1;
    for (;;) {
      std::string const w = _words.Next();
      if (w.empty()) return SyntaxError();
      if (w == "}") return 0;
      if (w == field) {
        if (ReadNumbers(numbers)) return 1;
      } else if (w == "{" || w == "[") {
        if (_words.SkipBlock(w)) return 1;
      }
    }
  }

  int ParseCoordinate(KXTList<KXDPoint3>& points) {
    std::vector<double> n;
    if (ParseList("point", n)) return 1;
    for (size_t i = 0; i + 3 <= n.size(); i += 3) points.Add(KXDPoint3(n[i] * 1000, n[i + 1] * 1000, n[i + 2] * 1000));
    return 0;
  }
  int ParseNormal(KXTList<KXDVector3>& vectors) {
    std::vector<double> n;
    if (ParseList("vector", n)) return 1;
    for (size_t i = 0; i + 3 <= n.size(); i += 3) vectors.Add(KXDVector3(n[i], n[i + 1], n[i + 2]));
    return 0;
  }
  int ParseTextureCoordinate(KXTList<KXDPoint2>& points) {
    std::vector<double> n;
    if (ParseList("point", n)) return 1;
    for (size_t i = 0; i + 2 <= n.size(); i += 2) points.Add(KXDPoint2(n[i], -n[i + 1]));
    return 0;
  }

  /// A list field read by DEF name, by USE or inline: kind is the node type.
  template <class List, class Dictionary, class Reader>
  int ParseListNode(char const* kind, List& list, Dictionary& dictionary, Reader read) {
    std::string w = _words.Next();
    if (w == "NULL") return 0;
    if (w == "USE") {
      std::string const name = _words.Next();
      auto it = dictionary.find(name);
      if (it == dictionary.end()) {
        KXError::SetNonSystemError(kSource, __LINE__, "ParseIndexedFaceSet.UnknownReference")
            << KXString::ConvertCP(name.c_str(), KXCP_CP1252);
        return 1;
      }
      list.Add(it->second);
      return 0;
    }
    std::string name;
    if (w == "DEF") {
      name = _words.Next();
      w = _words.Next();
      if (w != kind) return SyntaxError();
    }
    if (w != kind) {
      if (std::strcmp(kind, "TextureCoordinate") == 0 && w == "MultiTextureCoordinates")
        return _words.SkipBlock(_words.Next());
      if (std::strcmp(kind, "TextureCoordinate") == 0) {
        KXError::SetNonSystemError(kSource, __LINE__, "ParseIndexedFaceSet.UnexpectedDirective")
            << KXString::ConvertCP(w.c_str(), KXCP_CP1252);
        return 1;
      }
      return SyntaxError();
    }
    List read_;
    if ((this->*read)(read_)) return 1;
    if (!name.empty()) dictionary[name] = read_;
    list.Add(read_);
    return 0;
  }

  /// An IndexedFaceSet body into the model.
  int ParseIndexedFaceSet(KX3DGeometryModel& model, int& solid) {
    if (_words.Expect("{")) return 1;
    FaceSet set;
    for (;;) {
      std::string const w = _words.Next();
      if (w.empty()) return SyntaxError();
      if (w == "}") break;
      int failed = 0;
      if (w == "coord") {
        failed = ParseListNode("Coordinate", set.coords, _coordinates, &VRMLNodes::ParseCoordinate);
      } else if (w == "normal") {
        failed = ParseListNode("Normal", set.normals, _normals, &VRMLNodes::ParseNormal);
      } else if (w == "texCoord") {
        failed = ParseListNode("TextureCoordinate", set.texCoords, _texCoords, &VRMLNodes::ParseTextureCoordinate);
      } else if (w == "coordIndex") {
        failed = ReadIndices(set.coordIndex);
      } else if (w == "normalIndex") {
        set.hasNormalIndex = true;
        failed = ReadIndices(set.normalIndex);
      } else if (w == "texCoordIndex") {
        set.hasTexCoordIndex = true;
        failed = ReadIndices(set.texCoordIndex);
      } else if (w == "ccw") {
        set.ccw = _words.Next() == "TRUE";
      } else if (w == "solid") {
        if (_words.Next() == "FALSE") solid = 0;
      } else if (w == "[" || w == "{") {
        failed = _words.SkipBlock(w);
      }
      if (failed) return 1;
    }
    return trianglesOnly ? BuildTriangles(set, model) : BuildFaces(set, model);
  }

  /// The entry of a per-corner index list at position p, or -1.
  static KXInteger At(std::vector<KXInteger> const& list, size_t p) { return p < list.size() ? list[p] : -1; }

  /// One corner of the mesh: its coordinate, normal and texture coordinate
  /// entries (-1 for none), the key under which equal corners share a vertex.
  struct Corner {
    KXInteger coord, normal, texture;
    bool operator<(Corner const& o) const {
      if (coord != o.coord) return coord < o.coord;
      if (normal != o.normal) return normal < o.normal;
      return texture < o.texture;
    }
  };

  /// The corner at position p of the index lists; false when its coordinate
  /// index names no point. A normal or texture index outside its list gives
  /// none (zero).
  bool CornerAt(FaceSet const& set, size_t p, Corner& corner) const {
    KXInteger const c = set.coordIndex[p];
    if (c < 0 || c >= set.coords.count) return false;
    KXInteger n = set.hasNormalIndex ? At(set.normalIndex, p) : c;
    KXInteger t = set.hasTexCoordIndex ? At(set.texCoordIndex, p) : c;
    if (n < 0 || n >= set.normals.count) n = -1;
    if (t < 0 || t >= set.texCoords.count) t = -1;
    corner = {c, n, t};
    return true;
  }

  /// The faces of coordIndex, each ended by -1: the first three or four
  /// corners of each make one or two triangles; faces of fewer than three
  /// corners and triangles with a corner that names no point are left out.
  /// The other corners' normals and texture coordinates follow the
  /// positions of the same corners in normalIndex and texCoordIndex.
  int BuildFaces(FaceSet const& set, KX3DGeometryModel& model) {
    std::map<Corner, KXInteger> vertices;
    bool const textured = set.texCoords.count > 0;
    auto vertex = [&](Corner const& c) {
      auto [it, added] = vertices.emplace(c, model.vertices.count);
      if (added) {
        KX3DGeometryModel::Vertex* v = model.vertices.Add();
        v->position = set.coords[c.coord];
        if (c.normal >= 0) v->normal = set.normals[c.normal];
        if (textured) model.uv1.Add(c.texture >= 0 ? set.texCoords[c.texture] : KXDPoint2());
      }
      return it->second;
    };
    size_t start = 0;
    for (size_t p = 0; p <= set.coordIndex.size(); ++p) {
      if (p < set.coordIndex.size() && set.coordIndex[p] != -1) continue;
      size_t const n = p - start < 4 ? p - start : 4;
      Corner c[4];
      bool valid[4] = {false, false, false, false};
      for (size_t k = 0; k < n; ++k) valid[k] = CornerAt(set, start + k, c[k]);
      auto triangle = [&](int a, int b, int d) {
        if (!valid[a] || !valid[b] || !valid[d]) return;
        KXInteger const i0 = vertex(c[a]), i1 = vertex(c[b]), i2 = vertex(c[d]);
        model.indices.Add(i0);
        model.indices.Add(set.ccw ? i1 : i2);
        model.indices.Add(set.ccw ? i2 : i1);
        ++model.triangleCount;
      };
      if (n >= 3) triangle(0, 1, 2);
      if (n == 4) triangle(0, 2, 3);
      start = p + 1;
    }
    // Corners without a normal take their face's; a normal facing away from
    // its face is turned round.
    for (KXInteger t = 0; t < model.triangleCount; ++t) {
      KX3DGeometryModel::Vertex* v[3];
      for (int k = 0; k < 3; ++k) v[k] = &model.vertices[model.indices[3 * t + k]];
      KXDVector3 face = (v[1]->position - v[0]->position).Cross(v[2]->position - v[0]->position);
      double const length = face.GetLength();
      if (length > 1e-12 && std::isfinite(length)) face /= length;
      for (auto* vertex_ : v) {
        if (vertex_->normal.x == 0 && vertex_->normal.y == 0 && vertex_->normal.z == 0)
          vertex_->normal = face;
        else if (vertex_->normal.Dot(face) < 0)
          vertex_->normal = -vertex_->normal;
      }
    }
    return 0;
  }

  /// The triangles of an exporter that writes only triangles: every face
  /// must have three corners; corners equal in every value share a vertex;
  /// a vertex without a normal takes that of the first triangle using it.
  int BuildTriangles(FaceSet const& set, KX3DGeometryModel& model) {
    size_t start = 0;
    for (size_t p = 0; p < set.coordIndex.size(); ++p) {
      if (set.coordIndex[p] != -1) continue;
      if (p - start != 3) return SyntaxError();
      start = p + 1;
    }
    if (start != set.coordIndex.size()) return SyntaxError();
    struct Key {
      double v[8];
      bool operator<(Key const& o) const {
        for (int i = 0; i < 8; ++i)
          if (v[i] != o.v[i]) return v[i] < o.v[i];
        return false;
      }
    };
    std::map<Key, KXInteger> vertices;
    bool const textured = set.texCoords.count > 0;
    KXInteger corners[3];
    int k = 0;
    for (size_t p = 0; p < set.coordIndex.size(); ++p) {
      if (set.coordIndex[p] == -1) continue;
      Corner c;
      bool const valid = CornerAt(set, p, c);
      Key key{};
      if (valid) {
        KXDPoint3 const& q = set.coords[c.coord];
        key.v[0] = q.x + 0.0, key.v[1] = q.y + 0.0, key.v[2] = q.z + 0.0;
        if (c.normal >= 0) {
          KXDVector3 const& n = set.normals[c.normal];
          key.v[3] = n.x + 0.0, key.v[4] = n.y + 0.0, key.v[5] = n.z + 0.0;
        }
        if (c.texture >= 0) key.v[6] = set.texCoords[c.texture].x + 0.0, key.v[7] = set.texCoords[c.texture].y + 0.0;
      }
      auto [it, added] = vertices.emplace(key, model.vertices.count);
      if (added) {
        KX3DGeometryModel::Vertex* v = model.vertices.Add();
        v->position = KXDPoint3(key.v[0], key.v[1], key.v[2]);
        v->normal = KXDVector3(key.v[3], key.v[4], key.v[5]);
        if (textured) model.uv1.Add(KXDPoint2(key.v[6], key.v[7]));
      }
      corners[k++] = valid ? it->second : -1;
      if (k < 3) continue;
      k = 0;
      if (corners[0] < 0 || corners[1] < 0 || corners[2] < 0) continue;
      model.indices.Add(corners[0]);
      model.indices.Add(set.ccw ? corners[1] : corners[2]);
      model.indices.Add(set.ccw ? corners[2] : corners[1]);
      ++model.triangleCount;
    }
    std::vector<bool> given(static_cast<size_t>(model.vertices.count));
    for (KXInteger i = 0; i < model.vertices.count; ++i) {
      KXDVector3 const& n = model.vertices[i].normal;
      given[static_cast<size_t>(i)] = n.x != 0 || n.y != 0 || n.z != 0;
    }
    for (KXInteger t = 0; t < model.triangleCount; ++t) {
      KX3DGeometryModel::Vertex* v[3];
      for (int j = 0; j < 3; ++j) v[j] = &model.vertices[model.indices[3 * t + j]];
      KXDVector3 face = (v[1]->position - v[0]->position).Cross(v[2]->position - v[0]->position);
      double const length = face.GetLength();
      if (!(length > 0) || !std::isfinite(length)) continue;
      face /= length;
      for (int j = 0; j < 3; ++j) {
        auto const index = static_cast<size_t>(model.indices[3 * t + j]);
        if (!given[index]) {
          v[j]->normal = face;
          given[index] = true;
        }
      }
    }
    return 0;
  }

  VRMLWords& _words;
  KXFilePath const& _folder;
  R<KX3DMaterial> _defaultMaterial;
  std::unordered_map<std::string, R<KX3DTexture>> _textures;
  std::unordered_map<std::string, R<KX3DObject>> _geometries;
  std::unordered_map<std::string, R<KX3DMaterial>> _materials;
  std::unordered_map<std::string, R<KX3DObject>> _groups;
  std::unordered_map<std::string, KXTList<KXDPoint3>> _coordinates;
  std::unordered_map<std::string, KXTList<KXDVector3>> _normals;
  std::unordered_map<std::string, KXTList<KXDPoint2>> _texCoords;
  /// Levels of groups below each group made, the leaves' at 0.
  std::unordered_map<KX3DObject*, int> _heights;
};

// ---------------------------------------------------------------------------
// Compression

KX3DGeometryUncompressed* AsLeaf(KX3DObject* object) {
  return object && object->GetType().Is(KX3DGeometryUncompressed::GetClassType())
             ? static_cast<KX3DGeometryUncompressed*>(object)
             : nullptr;
}
KX3DGroup* AsGroup(KX3DObject* object) {
  return object && object->GetType().Is(KX3DGroup::GetClassType()) ? static_cast<KX3DGroup*>(object) : nullptr;
}

/// Appends the models: vertices, texture coordinates (zeros for a model
/// without), then triangles, fans and strips, each shifted by the vertices
/// before them.
void AddGeometryModel(KX3DGeometryModel& out, std::vector<KX3DGeometryModel const*> const& models) {
  bool textured = false;
  for (auto const* m : models) textured = textured || m->uv1.count > 0;
  KXTList<KXInteger> bases;
  for (auto const* m : models) {
    bases.Add(out.vertices.count);
    out.vertices.Add(m->vertices);
    if (textured) {
      if (m->uv1.count == m->vertices.count)
        out.uv1.Add(m->uv1);
      else
        for (KXInteger i = 0; i < m->vertices.count; ++i) out.uv1.Add(KXDPoint2());
    }
  }
  for (size_t k = 0; k < models.size(); ++k) {
    for (KXInteger i = 0; i < 3 * models[k]->triangleCount; ++i) out.indices.Add(models[k]->indices[i] + bases[k]);
    out.triangleCount += models[k]->triangleCount;
  }
  for (size_t k = 0; k < models.size(); ++k) {
    KXInteger at = 3 * models[k]->triangleCount;
    for (KXInteger n : models[k]->fanLengths) {
      for (KXInteger i = 0; i < n; ++i) out.indices.Add(models[k]->indices[at + i] + bases[k]);
      at += n;
      out.fanLengths.Add(n);
    }
  }
  for (size_t k = 0; k < models.size(); ++k) {
    KXInteger at = 3 * models[k]->triangleCount;
    for (KXInteger n : models[k]->fanLengths) at += n;
    for (KXInteger n : models[k]->stripLengths) {
      for (KXInteger i = 0; i < n; ++i) out.indices.Add(models[k]->indices[at + i] + bases[k]);
      at += n;
      out.stripLengths.Add(n);
    }
  }
}

/// Turns the uncompressed leaves of a graph into geometries.
class VRMLCompressor {
 public:
  explicit VRMLCompressor(std::vector<R<KX3DObject>>& made) : _made(made) {}

  /// Counts the paths to every object below the group, 2 meaning two or
  /// more (each group is entered at most twice).
  void CountReferences(KX3DObject* object) {
    int& count = _counts[object];
    if (count >= 2) return;
    ++count;
    if (KX3DGroup* group = AsGroup(object))
      for (KX3DReference const& child : group->children)
        if (child.object) CountReferences(child.object.Get());
  }

  /// The objects a walk entering every path meets below the object (itself
  /// included), counted up to just past kMaxWalk.
  long long Walked(KX3DObject* object) {
    auto it = _walked.find(object);
    if (it != _walked.end()) return it->second;
    long long n = 1;
    if (KX3DGroup* group = AsGroup(object))
      for (KX3DReference const& child : group->children) {
        if (child.object) n += Walked(child.object.Get());
        if (n > kMaxWalk) break;
      }
    _walked[object] = n;
    return n;
  }

  int CompressGeometries(KX3DGroup& group) {
    if (!_done.insert(&group).second) return 0;
    using Bucket = std::pair<bool, KX3DMaterial*>;
    std::map<Bucket, int> buckets;
    KXBox box;
    for (KXInteger i = group.children.count - 1; i >= 0; --i) {
      KX3DReference& child = group.children[i];
      if (KX3DGroup* sub = AsGroup(child.object.Get())) {
        if (sub->children.count == 1 && sub->children[0].transformKind == KX3DReference::Identity &&
            sub->children[0].object)
          child.object = sub->children[0].object;
      }
      if (KX3DGroup* sub = AsGroup(child.object.Get())) {
        if (CompressGeometries(*sub)) return 1;
        if (sub->children.count == 0) {
          group.children.Remove(i);
          continue;
        }
      }
      if (KX3DGeometryUncompressed* leaf = AsLeaf(child.object.Get())) {
        ++buckets[Bucket((leaf->flags & KX3DObject::Solid) != 0, leaf->material.Get())];
        if (child.transformKind == KX3DReference::Identity)
          for (auto const& v : leaf->model.vertices)
            box.Extend(KXPoint3(static_cast<KXFloat>(v.position.x), static_cast<KXFloat>(v.position.y),
                                static_cast<KXFloat>(v.position.z)));
      }
    }
    std::map<Bucket, std::vector<KX3DGeometryUncompressed*>> merged;
    KXInteger const count = group.children.count;
    for (KXInteger i = 0; i < count; ++i) {
      KX3DReference& child = group.children[i];
      KX3DGeometryUncompressed* leaf = AsLeaf(child.object.Get());
      if (!leaf) continue;
      auto done = _converted.find(leaf);
      if (done != _converted.end()) {
        child.object = done->second;
        continue;
      }
      Bucket const bucket((leaf->flags & KX3DObject::Solid) != 0, leaf->material.Get());
      bool const alone = buckets[bucket] == 1;
      if (child.transformKind == KX3DReference::Identity && _counts[leaf] == 1 && !alone) {
        merged[bucket].push_back(leaf);
        continue;
      }
      KX3DGeometry* geometry = Make(leaf->model, alone && !box.IsEmpty() ? &box : nullptr);
      if (!geometry) return 1;
      geometry->material = leaf->material;
      geometry->flags = leaf->flags;
      _converted[leaf] = R<KX3DObject>(geometry);
      child.object = R<KX3DObject>(geometry);
    }
    for (auto const& [bucket, leaves] : merged) {
      KX3DGeometryModel model;
      std::vector<KX3DGeometryModel const*> models;
      for (auto* leaf : leaves) {
        models.push_back(&leaf->model);
        merges.Insert(R<KXObject>(leaf));
      }
      AddGeometryModel(model, models);
      KX3DGeometry* geometry = Make(model, nullptr);
      if (!geometry) return 1;
      geometry->material = leaves.front()->material;
      geometry->flags = leaves.front()->flags;
      group.children.Add(KX3DReference(R<KX3DObject>(geometry)));
    }
    return 0;
  }

  /// The leaves merged into others, whose references are left to remove.
  KXTHashtable<R<KXObject>> merges;

 private:
  KX3DGeometry* Make(KX3DGeometryModel const& model, KXBox const* box) {
    auto* geometry = new KX3DGeometry;
    _made.push_back(R<KX3DObject>(geometry));
    int const failed = box ? geometry->Set(model, box->GetBS()) : geometry->Set(model);
    return failed ? nullptr : geometry;
  }

  std::vector<R<KX3DObject>>& _made;
  std::unordered_map<KX3DObject*, int> _counts;
  std::unordered_map<KX3DObject*, R<KX3DObject>> _converted;
  std::unordered_set<KX3DGroup*> _done;
  std::unordered_map<KX3DObject*, long long> _walked;
};

/// Adds every object below the object (itself included) to the set.
void Reachable(KX3DObject* object, std::unordered_set<KX3DObject*>& seen) {
  if (!object || !seen.insert(object).second) return;
  if (KX3DGroup* group = AsGroup(object))
    for (KX3DReference const& child : group->children) Reachable(child.object.Get(), seen);
}

/// Deletes what the reader made and the group does not hold.
void DeleteUnreachable(KX3DGroup& group, VRMLNodes& nodes) {
  std::unordered_set<KX3DObject*> objects;
  for (KX3DReference const& child : group.children) Reachable(child.object.Get(), objects);
  std::unordered_set<KX3DMaterial*> materials;
  std::unordered_set<KX3DTexture*> textures;
  for (KX3DObject* object : objects)
    if (KX3DMaterial* m = object->material.Get()) {
      materials.insert(m);
      for (KX3DTexture* t : {m->texture.Get(), m->normalMap.Get(), m->reflectionMap.Get(), m->lightMap.Get()})
        if (t) textures.insert(t);
    }
  for (R<KX3DObject> const& made : nodes.objects)
    if (made && !objects.count(made.Get())) delete made.Get();
  // A material's textures go with it; those of no material are deleted here.
  for (R<KX3DMaterial> const& made : nodes.materials)
    if (made && !materials.count(made.Get())) {
      // A texture shared with a material kept is not the deleted one's.
      if (textures.count(made->texture.Get())) made->texture = R<KX3DTexture>();
      delete made.Get();
    }
  for (R<KX3DTexture> const& made : nodes.textures)
    if (made && !textures.count(made.Get())) delete made.Get();
}

}  // namespace

int KXVRMLParser::Parse(KXStream& stream, KX3DGroup& group, KXFilePath const& folder) {
  std::string text;
  char block[65536];
  for (unsigned done;;) {
    if (stream.Read(block, sizeof block, done)) return 1;
    if (done == 0) break;
    text.append(block, done);
  }
  VRMLWords words(text.data(), text.size());
  VRMLNodes nodes(words, folder);
  int failed = nodes.ReadFile(group);
  std::vector<R<KX3DObject>> made;
  VRMLCompressor compressor(made);
  if (!failed && compressor.Walked(&group) > kMaxWalk) failed = SyntaxError();
  if (!failed) {
    compressor.CountReferences(&group);
    failed = compressor.CompressGeometries(group);
  }
  if (failed) {
    KXError::GetLastError().Clear();
    KXError::SetNonSystemError(kSource, __LINE__, "Parse.SyntaxError") << words.line << words.column;
  }
  nodes.objects.insert(nodes.objects.end(), made.begin(), made.end());
  if (!failed) {
    failed = KX3DSimplifyServices::CleanupGraph(R<KX3DObject>(&group), compressor.merges) ||
             KX3DSimplifyServices::SimplifyGraph(R<KX3DObject>(&group)) ||
             KX3DSimplifyServices::SimplifyGraph(R<KX3DObject>(&group));
    if (!failed) group.ComputeBS();
  }
  DeleteUnreachable(group, nodes);
  if (!failed) {
    R<KX3DMaterial> material;
    KX3DGroup::ApplyDefaultMaterial(material, R<KX3DObject>(&group));
  }
  return failed;
}
