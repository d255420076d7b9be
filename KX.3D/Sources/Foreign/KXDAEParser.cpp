#include "KXDAEParser.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "KX3DGeometry.h"
#include "KX3DGroup.h"
#include "KX3DTexture.h"
#include "KXError.h"
#include "KXKey.h"
#include "KXXmlParser.h"

KX_DEFINE_TYPE(KX3DTemporarlyGeometry, KX3DObject)
KX_DEFINE_TYPE(KXDAEParser, KXObject)

namespace {

char const kSource[] = "KX.3D/Sources/KXDAEParser";

// Reader states: the index of the innermost recognised element.
enum State : int {
  kOutside = 0,
  kLibraryImages = 9,
  kImage = 10,
  kImageInitFrom = 11,
  kLibraryEffects = 12,
  kEffect = 13,
  kAmbient = 14,
  kDiffuse = 16,
  kSpecular = 18,
  kEmission = 20,
  kReflective = 22,
  kTransparency = 24,
  kFloat = 25,
  kLibraryMaterials = 28,
  kMaterial = 29,
  kInstanceEffect = 30,
  kLibraryGeometries = 31,
  kGeometry = 32,
  kMesh = 33,
  kSource_ = 34,
  kFloatArray = 35,
  kVertices = 36,
  kVerticesInput = 37,
  kTriangles = 38,
  kInput = 39,
  kP = 40,
  kLibraryVisualScenes = 44,
  kVisualScene = 45,
  kNode = 46,
  kMatrix = 47,
  kInstanceGeometry = 48,
  kBindMaterial = 49,
  kTechniqueCommon = 50,
  kInstanceMaterial = 51,
  kSurfaceInitFrom = 53,
  kSamplerSource = 54,
  kNewparam = 55,
  kTranslate = 56,
  kRotate = 57,
  kScale = 58,
  kAsset = 59,
  kUnit = 60,
  kLibraryNodes = 64,
  kDoubleSided = 68,
  // Elements beyond the table: polygon lists, their corner counts, the up axis.
  kVcount = 70,
  kUpAxis = 72,
};

bool Is(KXXmlString const& s, char16_t const* literal) {
  KXInteger i = 0;
  for (; i < s.length; ++i)
    if (!literal[i] || s.text[i] != literal[i]) return false;
  return !literal[i];
}

/// The reference without its first character ("#id" gives "id").
KXString Ref(KXXmlString const& value) { return value.length ? KXString(value.text + 1, value.length - 1) : KXString(); }

/// The largest count or stride read; larger ones are read as this.
constexpr KXInteger kLargestUnsigned = KXInteger(1) << 29;

/// An unsigned decimal (at most kLargestUnsigned), 0 for anything else.
KXInteger Unsigned(KXXmlString const& value) {
  KXInteger n = 0;
  for (KXInteger i = 0; i < value.length; ++i) {
    char16_t const c = value.text[i];
    if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') continue;
    if (c < u'0' || c > u'9') break;
    if (n >= kLargestUnsigned / 10) return kLargestUnsigned;
    n = n * 10 + (c - u'0');
  }
  return n;
}

/// A decimal integer with an optional sign, -1 for anything else.
int Integer(KXXmlString const& value) {
  std::string text;
  for (KXInteger i = 0; i < value.length && i < 32; ++i) text += static_cast<char>(value.text[i] & 0x7F);
  int n = -1;
  char const* at = text.c_str();
  while (*at == ' ') ++at;
  if (*at == '+') ++at;
  if (std::from_chars(at, text.c_str() + text.size(), n).ec != std::errc()) return -1;
  return n;
}

int Channel(KXXmlString const& value) {
  static char16_t const kChannel[] = u"CHANNEL";
  for (KXInteger i = 0; i + 7 <= value.length; ++i) {
    if (std::memcmp(value.text + i, kChannel, 7 * sizeof(char16_t))) continue;
    int n = 0;
    for (KXInteger j = i + 7; j < value.length && value.text[j] >= u'0' && value.text[j] <= u'9' && n < 100000; ++j)
      n = n * 10 + (value.text[j] - u'0');
    return n;
  }
  return 0;
}

KXUIColor Pack(KXTList<double> const& n) {
  auto c = [&](KXInteger i) -> KXUInteger {
    double const v = i < n.GetCount() ? n[i] : (i == 3 ? 1.0 : 0.0);
    double const b = v * 255;
    return b >= 0 && b <= 255 ? static_cast<KXUInteger>(b) : (b > 255 ? 255u : 0u);
  };
  return KXUIColor(static_cast<uint32_t>(c(3) << 24 | c(0) << 16 | c(1) << 8 | c(2)));
}

bool NumberState(int state) {
  switch (state) {
    case kAmbient + 1: case kDiffuse + 1: case kSpecular + 1: case kEmission + 1: case kReflective + 1:
    case kFloat: case kFloatArray: case kP: case kMatrix: case kTranslate: case kRotate: case kScale:
    case kDoubleSided: case kVcount:
      return true;
    default:
      return false;
  }
}

bool TextState(int state) {
  return state == kImageInitFrom || state == kSurfaceInitFrom || state == kSamplerSource || state == kUpAxis;
}

/// The index tuples of one primitive, welded into vertex numbers through an
/// open-addressing table.
class Welder {
 public:
  Welder(int width, KXInteger expected) : _width(width) {
    KXInteger size = 16;
    while (size < expected * 2) size <<= 1;
    _slots.assign(static_cast<size_t>(size), -1);
  }
  /// The vertex number of the tuple, a new one on its first appearance.
  KXInteger Find(KXInteger const* key) {
    uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < _width; ++i) h = (h ^ static_cast<uint64_t>(key[i])) * 1099511628211ull;
    size_t mask = _slots.size() - 1, at = static_cast<size_t>(h ^ (h >> 29)) & mask;
    for (;; at = (at + 1) & mask) {
      KXInteger const v = _slots[at];
      if (v < 0) break;
      KXInteger const* stored = &keys[static_cast<size_t>(v) * _width];
      int i = 0;
      while (i < _width && stored[i] == key[i]) ++i;
      if (i == _width) return v;
    }
    KXInteger const v = static_cast<KXInteger>(keys.size() / _width);
    keys.insert(keys.end(), key, key + _width);
    _slots[at] = v;
    if (static_cast<size_t>(v + 1) * 2 > _slots.size()) _Grow();
    return v;
  }
  KXInteger Count() const { return static_cast<KXInteger>(keys.size() / _width); }
  std::vector<KXInteger> keys;

 private:
  void _Grow() {
    std::vector<KXInteger> slots(_slots.size() * 2, -1);
    size_t const mask = slots.size() - 1;
    for (KXInteger v = 0; v < Count(); ++v) {
      uint64_t h = 1469598103934665603ull;
      for (int i = 0; i < _width; ++i) h = (h ^ static_cast<uint64_t>(keys[static_cast<size_t>(v) * _width + i])) * 1099511628211ull;
      size_t at = static_cast<size_t>(h ^ (h >> 29)) & mask;
      while (slots[at] >= 0) at = (at + 1) & mask;
      slots[at] = v;
    }
    _slots.swap(slots);
  }
  int _width;
  std::vector<KXInteger> _slots;
};

}  // namespace

/// What the finishing pass carries down the graph.
struct Finish {
  KXBox box;
  KXSphere sphere;
  /// Groups whose references were already scaled to millimetres.
  KXTHashtable<R<KXObject>> scaled;
  KXInteger placements = 0;
};

KX3DTemporarlyGeometry::~KX3DTemporarlyGeometry() = default;

KXDAEParser::Effect::Effect() {
  ambient.color = KXUIColor(0xFFFFFFFFu);
  diffuse.color = KXUIColor(0xFFFFFFFFu);
  specular.color = emission.color = reflective.color = KXUIColor(0xFF000000u);
}

KXDAEParser::KXDAEParser() = default;
KXDAEParser::~KXDAEParser() = default;

void KXDAEParser::_Fail(int line, char const* key) {
  KXError::SetNonSystemError(kSource, line, key);
  errorKeys.Add(KXString::ConvertCP(key, KXCP_UTF8));
}

int KXDAEParser::Parse(KXStream& stream, R<KX3DScene>& scene, KXTList<R<KXObject>>& objects) {
  _scene = new KX3DScene;
  scene = _scene;
  held = &objects;
  _Hold(_scene.Get());
  int const failed = KXXmlParser::ParseSAX(
      stream, R<KXObject>(this), KXXmlCallback<KXXmlOnStart>(&KXDAEParser::_OnStartSAXElement),
      KXXmlCallback<KXXmlOnAttribute>(&KXDAEParser::_OnSAXAttribute),
      KXXmlCallback<KXXmlOnText>(&KXDAEParser::_OnSAXText), KXXmlCallback<KXXmlOnEnd>(&KXDAEParser::_OnEndSAXElement),
      nullptr, nullptr);
  if (failed) {
    held = nullptr;
    return 1;
  }
  if (!errorKeys.GetCount() && _scene->GetObject()) _CalculateSphereForCompression(_scene);
  held = nullptr;
  if (errorKeys.GetCount()) {
    // The scene's graph is left to the held objects, which the caller deletes.
    delete _scene.Get();
    scene = nullptr;
    KXError::Display();
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------- elements

void KXDAEParser::_OnStartSAXElement(KXXmlString const& name) {
  if (errorKeys.GetCount()) return;
  if (NumberState(_state) || TextState(_state)) return;  // these hold text only
  switch (_state) {
    case kOutside:
      if (Is(name, u"library_images")) _state = kLibraryImages;
      else if (Is(name, u"library_effects")) _state = kLibraryEffects;
      else if (Is(name, u"library_materials")) _state = kLibraryMaterials;
      else if (Is(name, u"library_geometries")) _state = kLibraryGeometries;
      else if (Is(name, u"library_visual_scenes")) _state = kLibraryVisualScenes;
      else if (Is(name, u"asset")) _state = kAsset;
      else if (Is(name, u"library_nodes")) _state = kLibraryNodes;
      break;
    case kLibraryImages:
      if (Is(name, u"image")) _state = kImage, _image = Image();
      break;
    case kImage:
      if (Is(name, u"init_from")) _state = kImageInitFrom, _text = KXString();
      break;
    case kLibraryEffects:
      if (Is(name, u"effect")) _state = kEffect, _effect = Effect();
      break;
    case kEffect:
      if (Is(name, u"ambient")) _state = kAmbient;
      else if (Is(name, u"diffuse")) _state = kDiffuse;
      else if (Is(name, u"specular")) _state = kSpecular;
      else if (Is(name, u"emission")) _state = kEmission;
      else if (Is(name, u"reflective")) _state = kReflective;
      else if (Is(name, u"transparency")) _state = kTransparency;
      else if (Is(name, u"newparam")) _state = kNewparam;
      else if (Is(name, u"double_sided")) _state = kDoubleSided, _numbers.RemoveAll();
      break;
    case kAmbient: case kDiffuse: case kSpecular: case kEmission: case kReflective:
      if (Is(name, u"color")) _state = _state + 1, _numbers.RemoveAll();
      break;
    case kTransparency:
      if (Is(name, u"float")) _state = kFloat, _numbers.RemoveAll();
      break;
    case kLibraryMaterials:
      if (Is(name, u"material")) _state = kMaterial, _material = Material();
      break;
    case kMaterial:
      if (Is(name, u"instance_effect")) _state = kInstanceEffect;
      break;
    case kLibraryGeometries:
      if (Is(name, u"geometry")) _state = kGeometry, _geometry = Geometry();
      break;
    case kGeometry:
      if (Is(name, u"mesh")) _state = kMesh;
      break;
    case kMesh:
      if (Is(name, u"source")) {
        _state = kSource_, _source = Source();
      } else if (Is(name, u"vertices")) {
        _state = kVertices;
      } else if (Is(name, u"triangles") || Is(name, u"polylist") || Is(name, u"polygons")) {
        _state = kTriangles, _triangles = Triangles(), _count = 0;
        _polygons = Is(name, u"polygons");
      }
      break;
    case kSource_:
      if (Is(name, u"float_array")) _state = kFloatArray, _count = 0;
      break;
    case kVertices:
      if (Is(name, u"input")) _state = kVerticesInput;
      break;
    case kTriangles:
      if (Is(name, u"input")) _state = kInput, _input = TriangleInput();
      else if (Is(name, u"p")) _state = kP;
      else if (Is(name, u"vcount")) _state = kVcount;
      break;
    case kLibraryVisualScenes:
      if (Is(name, u"visual_scene")) {
        _state = kVisualScene;
        _node = Node();
        _node.serial = ++_nextSerial;
        _node.id = KXKey::Create().ToString();
        // A scene without an id is still the scene: its own key names it.
        _visualScene = _node.id;
      }
      break;
    case kVisualScene: case kNode:
      if (Is(name, u"node")) {
        _BeginChildNode();
        _state = kNode;
      } else if (_state == kNode) {
        if (Is(name, u"matrix")) _state = kMatrix, _numbers.RemoveAll();
        else if (Is(name, u"instance_geometry")) _state = kInstanceGeometry;
        else if (Is(name, u"translate")) _state = kTranslate, _numbers.RemoveAll();
        else if (Is(name, u"rotate")) _state = kRotate, _numbers.RemoveAll();
        else if (Is(name, u"scale")) _state = kScale, _numbers.RemoveAll();
      }
      break;
    case kInstanceGeometry:
      if (Is(name, u"bind_material")) _state = kBindMaterial;
      break;
    case kBindMaterial:
      if (Is(name, u"technique_common")) _state = kTechniqueCommon;
      break;
    case kTechniqueCommon:
      if (Is(name, u"instance_material")) _state = kInstanceMaterial, _node.instanceMaterials.Add(InstanceMaterial());
      break;
    case kNewparam:
      if (Is(name, u"init_from")) _state = kSurfaceInitFrom, _text = KXString();
      else if (Is(name, u"source")) _state = kSamplerSource, _text = KXString();
      break;
    case kAsset:
      if (Is(name, u"unit")) _state = kUnit;
      else if (Is(name, u"up_axis")) _state = kUpAxis, _text = KXString();
      break;
    case kLibraryNodes:
      if (Is(name, u"node")) {
        _node = Node();
        _node.serial = ++_nextSerial;
        _node.id = KXKey::Create().ToString();
        _parentId = KXString();
        _state = kNode;
      }
      break;
    default:
      break;
  }
}

void KXDAEParser::_OnSAXAttribute(KXXmlString const& element, KXXmlString const& attribute, KXXmlString const& value) {
  if (errorKeys.GetCount()) return;
  bool const id = Is(attribute, u"id");
  switch (_state) {
    case kImage:
      if (id) _image.id = value.ToString();
      break;
    case kEffect:
      if (id) _effect.id = value.ToString();
      break;
    case kAmbient: case kDiffuse: case kSpecular: case kEmission: case kReflective: {
      if (!Is(element, u"texture")) break;
      EffectProperty& p = _state == kAmbient   ? _effect.ambient
                          : _state == kDiffuse ? _effect.diffuse
                          : _state == kSpecular ? _effect.specular
                          : _state == kEmission ? _effect.emission
                                                : _effect.reflective;
      if (Is(attribute, u"texture")) p.texture = value.ToString(), p.isColor = false;
      else if (Is(attribute, u"texcoord")) p.channel = Channel(value);
      break;
    }
    case kMaterial:
      if (id) _material.id = value.ToString();
      break;
    case kInstanceEffect:
      if (Is(element, u"instance_effect") && Is(attribute, u"url")) _material.effect = Ref(value);
      break;
    case kGeometry:
      if (id) _geometry.id = value.ToString();
      break;
    case kSource_:
      if (Is(element, u"source") && id) _source.id = value.ToString();
      else if (Is(element, u"accessor") && Is(attribute, u"stride"))
        _source.stride = static_cast<int>(std::min<KXInteger>(Unsigned(value), 1 << 20));
      break;
    case kFloatArray:
      if (Is(element, u"float_array") && Is(attribute, u"count")) _count = Unsigned(value);
      break;
    case kVerticesInput:
      if (Is(element, u"input") && Is(attribute, u"source")) _geometry.vertices = Ref(value);
      break;
    case kTriangles:
      if (Is(attribute, u"material")) _triangles.material = value.ToString();
      else if (Is(attribute, u"count")) _count = Unsigned(value);
      break;
    case kInput:
      if (!Is(element, u"input")) break;
      if (Is(attribute, u"semantic")) _input.semantic = value.ToString();
      else if (Is(attribute, u"source")) _input.source = Ref(value);
      else if (Is(attribute, u"set")) _input.set = Integer(value);
      else if (Is(attribute, u"offset")) _input.offset = Integer(value);
      break;
    case kVisualScene:
      if (Is(element, u"visual_scene") && id) _node.id = _visualScene = value.ToString();
      break;
    case kNode:
      if (Is(element, u"node") && id) _node.id = value.ToString();
      else if (Is(element, u"instance_node") && Is(attribute, u"url")) _node.instanceNode = Ref(value);
      break;
    case kInstanceGeometry:
      if (Is(element, u"instance_geometry") && Is(attribute, u"url")) _node.instanceGeometry = Ref(value);
      break;
    case kInstanceMaterial:
      if (!Is(element, u"instance_material") || !_node.instanceMaterials.GetCount()) break;
      if (Is(attribute, u"target")) _node.instanceMaterials[_node.instanceMaterials.GetCount() - 1].target = Ref(value);
      else if (Is(attribute, u"symbol"))
        _node.instanceMaterials[_node.instanceMaterials.GetCount() - 1].symbol = value.ToString();
      break;
    case kNewparam:
      if (Is(element, u"newparam") && Is(attribute, u"sid")) _effect.newparam = value.ToString();
      break;
    case kUnit:
      if (Is(attribute, u"meter")) {
        float const meter = static_cast<float>(value.ToDouble());
        // A unit that is no length keeps the metre.
        if (std::isfinite(meter) && meter > 0 && std::isfinite(meter * 1000.0f)) unitScale = meter * 1000.0f;
      }
      break;
    default:
      break;
  }
}

// ------------------------------------------------------------------- texts

void KXDAEParser::_Number(double value, bool integer) {
  switch (_state) {
    case kFloatArray:
      // Only the numbers present, up to the declared count.
      if (_source.values.GetCount() < _count) _source.values.Add(static_cast<double>(static_cast<float>(value)));
      break;
    case kP:
      _triangles.indices.Add(integer && value >= 0 && value < 2147483647.0 ? static_cast<KXInteger>(value) : -1);
      break;
    case kVcount:
      _triangles.vcounts.Add(integer && value >= 0 && value < 2147483647.0 ? static_cast<KXInteger>(value) : -1);
      break;
    default:
      if (_numbers.GetCount() < 16) _numbers.Add(value);
      break;
  }
}

namespace {

bool Blank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

}  // namespace

void KXDAEParser::_Read(char const* first, char const* last) {
  if (first == last) return;
  if (*first == '+') ++first;
  // Plain decimal integers, the bulk of index lists, without the general reader.
  if (first != last && last - first <= 9) {
    int n = 0;
    char const* at = first;
    for (; at != last && *at >= '0' && *at <= '9'; ++at) n = n * 10 + (*at - '0');
    if (at == last && at != first) {
      _Number(n, true);
      return;
    }
  }
  double value = 0;
  auto r = std::from_chars(first, last, value);
  bool const whole = r.ec == std::errc() && r.ptr == last;
  bool integer = whole;
  for (char const* at = first; integer && at != last; ++at)
    if (*at == '.' || *at == 'e' || *at == 'E') integer = false;
  _Number(whole ? value : std::nan(""), integer);
}

void KXDAEParser::_Token() {
  if (_pending.empty()) return;
  _Read(_pending.data(), _pending.data() + _pending.size());
  _pending.clear();
}

void KXDAEParser::_OnSAXText(KXXmlString const& text) {
  if (errorKeys.GetCount()) return;
  if (TextState(_state)) {
    _text += text.ToString();
    return;
  }
  if (!NumberState(_state)) return;
  char16_t const* at = text.text;
  char16_t const* const end = at + text.length;
  // The rest of a number cut by the end of the previous text.
  if (!_pending.empty()) {
    for (; at != end && !Blank(*at); ++at)
      if (_pending.size() < 64) _pending += *at < 0x80 ? static_cast<char>(*at) : '?';
    if (at == end) return;
    _Token();
  }
  char token[65];
  while (at != end) {
    while (at != end && Blank(*at)) ++at;
    char16_t const* const start = at;
    int n = 0;
    for (; at != end && !Blank(*at); ++at)
      if (n < 64) token[n++] = *at < 0x80 ? static_cast<char>(*at) : '?';
    if (at == start) break;
    if (at == end) {
      // Perhaps cut: kept until the next text or the element's end.
      _pending.assign(token, static_cast<size_t>(n));
      break;
    }
    _Read(token, token + n);
  }
}

/// Ends the text of the element that closes: its last number, or its name.
void KXDAEParser::_TextDone() {
  _Token();
}

// ------------------------------------------------------------------- nodes

void KXDAEParser::_AddCurrentNodeIFN() {
  int found;
  Node* stored = nodes.Get(_node.id, found);
  if (found) {
    // The node's own record gets what came after its first child node; a
    // record of another element under the same id stays as it was.
    if (stored->serial == _node.serial) {
      stored->matrix = _node.matrix;
      stored->instanceGeometry = _node.instanceGeometry;
      stored->instanceNode = _node.instanceNode;
      stored->instanceMaterials = _node.instanceMaterials;
    }
    return;
  }
  Node* parent = _node.parent.Length() ? nodes.Get(_node.parent, found) : nullptr;
  if (parent && found) {
    if (!parent->firstChild.Length()) {
      parent->firstChild = _node.id;
    } else {
      Node* last = nodes.Get(parent->lastChild, found);
      if (found) last->nextSibling = _node.id;
    }
    parent->lastChild = _node.id;
  }
  nodes.Set(_node.id, _node);
}

void KXDAEParser::_BeginChildNode() {
  _AddCurrentNodeIFN();
  _parentId = _node.id;
  _node = Node();
  _node.parent = _parentId;
  _node.serial = ++_nextSerial;
  _node.id = KXKey::Create().ToString();
}

void KXDAEParser::_EndNode() {
  _AddCurrentNodeIFN();
  if (!_node.parent.Length()) {
    _state = kLibraryNodes;
    return;
  }
  _state = _node.parent == _visualScene ? kVisualScene : kNode;
  int found;
  Node const* parent = nodes.Get(_node.parent, found);
  _node = found ? *parent : Node();
  _parentId = _node.parent;
}

void KXDAEParser::_SplitPolygons(Triangles& t) {
  int stride = 0;
  for (TriangleInput const& input : t.inputs) stride = std::max(stride, input.offset + 1);
  if (stride <= 0) return;  // refused when the mesh is built
  KXTList<KXInteger> indices;
  KXInteger at = 0;
  KXInteger const total = t.indices.GetCount() / stride;
  for (KXInteger n : t.vcounts) {
    if (n < 0 || n > total - at) break;
    for (KXInteger k = 1; k + 1 < n; ++k)
      for (KXInteger corner : {at, at + k, at + k + 1})
        for (int i = 0; i < stride; ++i) indices.Add(t.indices[corner * stride + i]);
    at += n;
  }
  t.indices = static_cast<KXTList<KXInteger>&&>(indices);
  t.vcounts.RemoveAll();
}

void KXDAEParser::_OnEndSAXElement(KXXmlString const& name) {
  if (errorKeys.GetCount()) return;
  if (NumberState(_state)) _TextDone();
  switch (_state) {
    case kLibraryImages: case kLibraryEffects: case kLibraryMaterials: case kLibraryGeometries:
      if (Is(name, u"library_images") || Is(name, u"library_effects") || Is(name, u"library_materials") ||
          Is(name, u"library_geometries"))
        _state = kOutside;
      break;
    case kImage:
      if (!Is(name, u"image")) break;
      if (_image.id.Length() && _image.file.Length()) images.Set(_image.id, _image);
      _state = kLibraryImages;
      break;
    case kImageInitFrom:
      if (Is(name, u"init_from")) _image.file = _text, _state = kImage;
      break;
    case kEffect:
      if (Is(name, u"effect")) effects.Set(_effect.id, _effect), _state = kLibraryEffects;
      break;
    case kAmbient: case kDiffuse: case kSpecular: case kEmission: case kReflective: case kTransparency:
      if (Is(name, u"ambient") || Is(name, u"diffuse") || Is(name, u"specular") || Is(name, u"emission") ||
          Is(name, u"reflective") || Is(name, u"transparency"))
        _state = kEffect;
      break;
    case kAmbient + 1: case kDiffuse + 1: case kSpecular + 1: case kEmission + 1: case kReflective + 1: {
      EffectProperty& p = _state == kAmbient + 1   ? _effect.ambient
                          : _state == kDiffuse + 1 ? _effect.diffuse
                          : _state == kSpecular + 1 ? _effect.specular
                          : _state == kEmission + 1 ? _effect.emission
                                                    : _effect.reflective;
      p.color = Pack(_numbers);
      _numbers.RemoveAll();
      _state = _state - 1;
      break;
    }
    case kFloat:
      if (_numbers.GetCount() && std::isfinite(_numbers[0])) _effect.transparency = _numbers[0];
      _numbers.RemoveAll();
      _state = kTransparency;
      break;
    case kMaterial:
      if (Is(name, u"material")) materials.Set(_material.id, _material), _state = kLibraryMaterials;
      break;
    case kInstanceEffect:
      if (Is(name, u"instance_effect")) _state = kMaterial;
      break;
    case kGeometry:
      if (Is(name, u"geometry")) {
        int found;
        *geometries.GetCreate(_geometry.id, found) = static_cast<Geometry&&>(_geometry);
        _geometry = Geometry();
        _state = kLibraryGeometries;
      }
      break;
    case kMesh:
      if (Is(name, u"mesh")) _state = kGeometry;
      break;
    case kSource_:
      if (Is(name, u"source")) _geometry.sources.Add(static_cast<Source&&>(_source)), _state = kMesh;
      break;
    case kFloatArray:
      if (Is(name, u"float_array")) _state = kSource_;
      break;
    case kVertices:
      if (Is(name, u"vertices")) _state = kMesh;
      break;
    case kVerticesInput:
      if (Is(name, u"input")) _state = kVertices;
      break;
    case kTriangles:
      if (Is(name, u"triangles") || Is(name, u"polylist") || Is(name, u"polygons")) {
        if (!Is(name, u"triangles")) _SplitPolygons(_triangles);
        _geometry.triangles.Add(static_cast<Triangles&&>(_triangles));
        _triangles = Triangles();
        _state = kMesh;
      }
      break;
    case kInput:
      if (Is(name, u"input")) _triangles.inputs.Add(_input), _state = kTriangles;
      break;
    case kP:
      if (!Is(name, u"p")) break;
      if (_polygons) {
        // One polygon per p: its corners are what this p added.
        int stride = 0;
        for (TriangleInput const& input : _triangles.inputs) stride = std::max(stride, input.offset + 1);
        KXInteger before = 0;
        for (KXInteger n : _triangles.vcounts) before += n;
        _triangles.vcounts.Add(stride > 0 ? _triangles.indices.GetCount() / stride - before : 0);
      }
      _state = kTriangles;
      break;
    case kVcount:
      if (Is(name, u"vcount")) _state = kTriangles;
      break;
    case kLibraryVisualScenes:
      if (Is(name, u"library_visual_scenes")) {
        _state = kOutside;
        (void)_LoadScene(_scene);
      }
      break;
    case kVisualScene:
      if (Is(name, u"visual_scene")) _AddCurrentNodeIFN(), _state = kLibraryVisualScenes;
      break;
    case kNode:
      if (Is(name, u"node")) _EndNode();
      break;
    case kMatrix:
      if (_numbers.GetCount() == 16) {
        // Rows first in the text; the translation lands in 12, 13 and 14.
        for (int r = 0; r < 4; ++r)
          for (int c = 0; c < 4; ++c) _node.matrix.m[r + 4 * c] = static_cast<KXFloat>(_numbers[4 * r + c]);
      }
      _state = kNode;
      break;
    case kTranslate: case kRotate: case kScale: {
      KXTransform3 t;
      KXInteger const n = _numbers.GetCount();
      auto v = [&](KXInteger i) { return static_cast<KXFloat>(_numbers[i]); };
      if (_state == kTranslate && n >= 3) KXTransform3::GetTranslation(KXVector3(v(0), v(1), v(2)), t);
      if (_state == kScale && n >= 3) KXTransform3::GetScaling(KXVector3(v(0), v(1), v(2)), t);
      if (_state == kRotate && n >= 4 && KXVector3(v(0), v(1), v(2)).GetSquareLength() > 0)
        (void)KXTransform3::GetRotation(KXVector3(v(0), v(1), v(2)), v(3) * 3.1415927f / 180.0f, t);
      // The new transform carries a point first, then what came before.
      _node.matrix = t * _node.matrix;
      _numbers.RemoveAll();
      _state = kNode;
      break;
    }
    case kInstanceGeometry:
      if (Is(name, u"instance_geometry")) _state = kNode;
      break;
    case kBindMaterial:
      if (Is(name, u"bind_material")) _state = kInstanceGeometry;
      break;
    case kTechniqueCommon:
      if (Is(name, u"technique_common")) _state = kBindMaterial;
      break;
    case kInstanceMaterial:
      if (Is(name, u"instance_material")) _state = kTechniqueCommon;
      break;
    case kSurfaceInitFrom:
      if (Is(name, u"init_from")) _effect.surfaces.Set(_effect.newparam, _text), _state = kNewparam;
      break;
    case kSamplerSource:
      if (Is(name, u"source")) _effect.samplers.Set(_effect.newparam, _text), _state = kNewparam;
      break;
    case kNewparam:
      if (Is(name, u"newparam")) _state = kEffect;
      break;
    case kAsset:
      if (Is(name, u"asset")) _state = kOutside;
      break;
    case kUnit:
      if (Is(name, u"unit")) _state = kAsset;
      break;
    case kUpAxis:
      if (Is(name, u"up_axis")) {
        KXString axis = _text;
        axis.Trim();
        if (axis == u"X_UP") upAxis = 0;
        else if (axis == u"Y_UP") upAxis = 1;
        else if (axis == u"Z_UP") upAxis = 2;
        _state = kAsset;
      }
      break;
    case kLibraryNodes:
      if (Is(name, u"library_nodes")) _state = kOutside;
      break;
    case kDoubleSided:
      _effect.doubleSided = _numbers.GetCount() && _numbers[0] == 1;
      _numbers.RemoveAll();
      _state = kEffect;
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- assembly

int KXDAEParser::_LoadScene(R<KX3DScene>& scene) {
  auto* root = new KX3DGroup;
  _Hold(root);
  scene->SetObject(R<KX3DObject>(root));
  auto* top = new KX3DGroup;
  _Hold(top);
  root->children.Add(KX3DReference(R<KX3DObject>(top)));
  int found;
  Node const* visual = nodes.Get(_visualScene, found);
  if (found && visual->firstChild.Length()) {
    KXString const first = visual->firstChild;
    Node const* node = nodes.Get(first, found);
    if (found) {
      Node const copy = *node;
      if (_MakeGroup(copy, *top, root->children[0], 1)) return 0;
      if (copy.nextSibling.Length() && _MakeSiblings(copy.nextSibling, *root, 1)) return 0;
    }
  }
  // The document's up axis becomes z: each top-level placement is followed
  // by the turn.
  if (upAxis != 2) {
    KXTransform3 turn;
    KXFloat* m = turn.m;
    for (int i = 0; i < 16; ++i) m[i] = 0;
    m[15] = 1;
    if (upAxis == 1) {  // (x, y, z) -> (x, -z, y)
      m[0] = 1, m[6] = 1, m[9] = -1;
    } else {  // (x, y, z) -> (-y, -z, x)
      m[2] = 1, m[4] = -1, m[9] = -1;
    }
    for (KX3DReference& reference : root->children) reference.SetTransfo(reference.transform * turn);
  }
  return 0;
}

int KXDAEParser::_MakeSiblings(KXString id, KX3DGroup& group, int depth) {
  // Siblings in a loop: long lists of nodes cost no stack.
  while (id.Length() && !errorKeys.GetCount()) {
    int found;
    Node const* stored = nodes.Get(id, found);
    Node const node = found ? *stored : Node();
    auto* own = new KX3DGroup;
    _Hold(own);
    KX3DReference* reference = group.children.Add(KX3DReference(R<KX3DObject>(own)));
    if (_MakeGroup(node, *own, *reference, depth)) return 1;
    // The reference may have moved with the list; it is not used after.
    id = node.nextSibling;
  }
  return errorKeys.GetCount() ? 1 : 0;
}

int KXDAEParser::_MakeGroup(Node const& node, KX3DGroup& ownGroup, KX3DReference& reference, int depth) {
  if (depth > kMaxDepth) {
    _Fail(__LINE__, "MakeGroup.TooDeep");
    return 1;
  }
  int found;
  // Meshes.
  if (node.instanceGeometry.Length()) {
    Geometry const* geometry = geometries.Get(node.instanceGeometry, found);
    if (found) {
      for (InstanceMaterial const& bound : node.instanceMaterials) {
        Triangles const* chosen = nullptr;
        for (Triangles const& t : geometry->triangles)
          if (t.material == bound.symbol) chosen = &t;
        if (!chosen) continue;
        Material const* stored = materials.Get(bound.target, found);
        Material const material = found ? *stored : Material();
        R<KX3DMaterial> converted = _Get3DMaterial(material);
        R<KX3DObject> const mesh = _MakeGeometry(node.id, *geometry, *chosen, material, converted);
        if (errorKeys.GetCount()) return 1;
        if (mesh) ownGroup.children.Add(KX3DReference(mesh));
      }
    }
  }
  reference.SetTransfo(node.matrix);
  KX3DReference* const placed = &reference;
  (void)placed;

  _building.Insert(node.id);
  int failed = 0;
  // The instanced node: one group shared by all its instances.
  if (node.instanceNode.Length()) {
    R<KX3DGroup>* cached = _instanceGroups.Get(node.instanceNode, found);
    Node const* stored = nodes.Get(node.instanceNode, found);
    Node const instanced = found ? *stored : Node();
    if (_building.Contains(node.instanceNode)) {
      KXError::SetNonSystemError(kSource, __LINE__, "MakeGroup.InstanceCycle") << node.instanceNode;
      errorKeys.Add(KXString(u"MakeGroup.InstanceCycle"));
      failed = 1;
    } else if (cached && cached->Get()) {
      ownGroup.children.Add(KX3DReference(R<KX3DObject>(cached->Get()), instanced.matrix));
    } else {
      auto* group = new KX3DGroup;
      _Hold(group);
      KX3DReference* ref = ownGroup.children.Add(KX3DReference(R<KX3DObject>(group)));
      KX3DReference made = *ref;
      failed = _MakeGroup(instanced, *group, made, depth + 1);
      ownGroup.children[ownGroup.children.GetCount() - 1].SetTransfo(made.transform);
      _instanceGroups.Set(node.instanceNode, R<KX3DGroup>(group));
    }
  }
  // The children, the first one and its siblings.
  if (!failed && node.firstChild.Length()) failed = _MakeSiblings(node.firstChild, ownGroup, depth + 1);
  _building.Remove(node.id);
  return failed;
}

KXStreamBufferMemory* KXDAEParser::_TextureBuffer(Effect const& effect, EffectProperty const& property) {
  int found;
  KXString const* sampler = effect.samplers.Get(property.texture, found);
  KXString const surface = found ? *sampler : KXString();
  KXString const* image = effect.surfaces.Get(surface, found);
  KXString const imageId = found ? *image : KXString();
  Image const* record = images.Get(imageId, found);
  KXString const file = found ? record->file : KXString();
  R<KXStreamBufferMemory>* buffer = textureBuffers.GetCreate(file, found);
  if (!found || !buffer->Get()) *buffer = new KXStreamBufferMemory;
  _Hold(buffer->Get());
  return buffer->Get();
}

R<KX3DMaterial> KXDAEParser::_Get3DMaterial(Material const& material) {
  int found;
  R<KX3DMaterial>* cached = materialCache.GetCreate(material.id, found);
  if (found && cached->Get()) return *cached;
  auto* converted = new KX3DMaterial;
  _Hold(converted);
  *cached = converted;
  Effect const* stored = effects.Get(material.effect, found);
  Effect const effect = found ? *stored : Effect();
  KXFloat alpha, lightness;
  if (effect.diffuse.isColor) {
    effect.diffuse.color.GetHSL(alpha, converted->hue, converted->saturation, converted->diffusion);
  } else {
    auto* texture = new KX3DTexture(R<KXStreamCursor>(_TextureBuffer(effect, effect.diffuse)));
    _Hold(texture);
    converted->texture = texture;
    KXUIColor(0xFFFFFFFFu).GetHSL(alpha, converted->hue, converted->saturation, converted->diffusion);
    converted->textureOperator.scaleX = converted->textureOperator.scaleY = 1;
    converted->textureOperator.mode = KX3DTextureOperator::Plane;
  }
  if (!effect.ambient.isColor) {
    auto* texture = new KX3DTexture(R<KXStreamCursor>(_TextureBuffer(effect, effect.ambient)));
    _Hold(texture);
    converted->lightMap = texture;
    converted->lightMapOperator.scaleX = converted->lightMapOperator.scaleY = 1;
    converted->lightMapOperator.mode = KX3DTextureOperator::Plane;
  }
  KXFloat h, s;
  if (effect.emission.isColor) effect.emission.color.GetHSL(alpha, h, s, lightness), converted->emissive = lightness;
  if (effect.reflective.isColor)
    effect.reflective.color.GetHSL(alpha, h, s, lightness), converted->reflection = lightness;
  converted->opacity = static_cast<KXFloat>(effect.transparency);
  return *cached;
}

// ------------------------------------------------------------------ meshes

namespace {

KXDAEParser::TriangleInput const* LastInput(KXDAEParser::Triangles const& t, char16_t const* semantic, int set,
                                            bool anySet) {
  KXDAEParser::TriangleInput const* found = nullptr;
  for (KXDAEParser::TriangleInput const& input : t.inputs)
    if (input.semantic == semantic && (anySet || input.set == set)) found = &input;
  return found;
}

KXDAEParser::Source const* LastSource(KXDAEParser::Geometry const& g, KXString const& id) {
  KXDAEParser::Source const* found = nullptr;
  for (KXDAEParser::Source const& source : g.sources)
    if (source.id == id) found = &source;
  return found;
}

void Warn(int line, char const* key, KXString const& nodeId) {
  KXError::SetNonSystemError(kSource, line, key) << nodeId;
  KXError::Display();
  KXError::GetLastError().Clear();
}

}  // namespace

R<KX3DObject> KXDAEParser::_MakeGeometry(KXString const& nodeId, Geometry const& geometry, Triangles const& triangles,
                                         Material const& material, R<KX3DMaterial>& converted) {
  // 1. The width of a corner: inputs sharing an offset share its index.
  int stride = 0;
  for (TriangleInput const& input : triangles.inputs) {
    if (input.offset < 0) {
      _Fail(__LINE__, "KXDAEParser.AddGeometry.Failed");
      return nullptr;
    }
    stride = std::max(stride, input.offset + 1);
  }
  if (!stride) {
    _Fail(__LINE__, "KXDAEParser.AddGeometry.Failed");
    return nullptr;
  }
  if (stride > kMaxOffsets) {
    _Fail(__LINE__, "MakeGeometry.TooManyOffsets");
    return nullptr;
  }
  // 2. The triangles.
  KXInteger const triangleCount = triangles.indices.GetCount() / (stride * 3);
  if (!triangleCount) return nullptr;
  // 3. Welding by index tuple.
  KXInteger const corners = triangleCount * 3;
  Welder welder(stride, corners / 2 + 1);
  auto* model = new KX3DGeometryModel;
  _Hold(model);
  model->triangleCount = triangleCount;
  model->indices.AddSet(corners);
  for (KXInteger k = 0; k < corners; ++k) model->indices[k] = welder.Find(&triangles.indices[k * stride]);
  KXInteger const vertices = welder.Count();
  model->vertices.AddSet(vertices);
  auto entry = [&](KXInteger vertex, int offset) { return welder.keys[static_cast<size_t>(vertex) * stride + offset]; };

  // 4. The effect.
  int found;
  Effect const* stored = effects.Get(material.effect, found);
  Effect const effect = found ? *stored : Effect();

  // 5, 6. The texture coordinate sources of the textures.
  auto check = [&](EffectProperty const& p, char const* invalid, char const* notFound, KXTList<KXDPoint2>& set) {
    if (p.isColor) return 0;
    TriangleInput const* input = nullptr;
    for (TriangleInput const& i : triangles.inputs)
      if (i.set == p.channel) input = &i;
    if (!input) {
      Warn(__LINE__, "MakeGeometry.InvalidAmbientTexCoord.AutomaticAssign", nodeId);
      for (TriangleInput const& i : triangles.inputs)
        if (i.semantic == u"TEXCOORD") {
          input = &i;
          break;
        }
    }
    if (!input) {
      _Fail(__LINE__, invalid);
      return 1;
    }
    if (!LastSource(geometry, input->source)) {
      _Fail(__LINE__, notFound);
      return 1;
    }
    set.AddSet(vertices);
    return 0;
  };
  if (check(effect.ambient, "MakeGeometry.InvalidAmbientTexCoord", "MakeGeometry.AmbientSourceNotFound", model->uv2))
    return nullptr;
  if (check(effect.diffuse, "MakeGeometry.InvalidDiffuseTexCoord", "MakeGeometry.DiffuseSourceNotFound", model->uv1))
    return nullptr;

  // Reads width values of the source at index N of each vertex; every index
  // is checked against the source.
  auto read = [&](Source const& source, TriangleInput const& input, int width, auto store) {
    if (source.stride <= 0) {
      _Fail(__LINE__, "MakeGeometry.InvalidStride");
      return 1;
    }
    KXInteger const count = source.values.GetCount();
    for (KXInteger v = 0; v < vertices; ++v) {
      KXInteger const n = entry(v, input.offset);
      if (n < 0 || n > (count - width) / source.stride || n * source.stride + width > count) {
        KXError::SetNonSystemError(kSource, __LINE__, "MakeGeometry.IndexOutOfRange") << n << source.id;
        errorKeys.Add(KXString(u"MakeGeometry.IndexOutOfRange"));
        return 1;
      }
      store(v, &source.values[n * source.stride]);
    }
    return 0;
  };

  // 7. Positions.
  TriangleInput const* position = LastInput(triangles, u"VERTEX", 0, true);
  if (!position) return _Fail(__LINE__, "MakeGeometry.PositionInputNotFound"), nullptr;
  Source const* positions = LastSource(geometry, geometry.vertices);
  if (!positions) return _Fail(__LINE__, "MakeGeometry.PositionSourceNotFound"), nullptr;
  if (read(*positions, *position, 3, [&](KXInteger v, double const* x) {
        model->vertices[v].position = KXDPoint3(x[0], x[1], x[2]);
      }))
    return nullptr;
  // 8. Normals.
  TriangleInput const* normal = LastInput(triangles, u"NORMAL", 0, true);
  if (!normal) return _Fail(__LINE__, "MakeGeometry.NormalInputNotFound"), nullptr;
  Source const* normals = LastSource(geometry, normal->source);
  if (!normals) return _Fail(__LINE__, "MakeGeometry.NormalSourceNotFound"), nullptr;
  if (read(*normals, *normal, 3, [&](KXInteger v, double const* x) {
        model->vertices[v].normal = KXDVector3(x[0], x[1], x[2]);
      }))
    return nullptr;
  // 9, 10. Texture coordinates, v turned downwards.
  auto coordinates = [&](EffectProperty const& p, KXTList<KXDPoint2>& set) {
    if (p.isColor || p.channel == -1) return 0;
    TriangleInput const* input = LastInput(triangles, u"TEXCOORD", p.channel, false);
    if (!input) {
      Warn(__LINE__, "MakeGeometry.TextureInputNotFound.AutomaticAssign", nodeId);
      input = LastInput(triangles, u"TEXCOORD", 0, true);
    }
    if (!input) return _Fail(__LINE__, "MakeGeometry.TextureInputNotFound"), 1;
    Source const* source = LastSource(geometry, input->source);
    if (!source) return _Fail(__LINE__, "MakeGeometry.TextureSourceNotFound"), 1;
    if (set.GetCount() != vertices) {
      set.RemoveAll();
      set.AddSet(vertices);
    }
    return read(*source, *input, 2, [&](KXInteger v, double const* x) { set[v] = KXDPoint2(x[0], -x[1]); });
  };
  if (coordinates(effect.diffuse, model->uv1) || coordinates(effect.ambient, model->uv2)) return nullptr;

  // 11. The temporary mesh.
  auto* mesh = new KX3DTemporarlyGeometry;
  _Hold(mesh);
  mesh->model = model;
  mesh->converted = converted;
  mesh->singleSided = effect.doubleSided ? 0 : 1;
  ++meshCount;
  return R<KX3DObject>(mesh);
}

// ---------------------------------------------------------------- finishing

namespace {

KX3DTemporarlyGeometry* AsTemporary(KXObject* object) {
  return object && object->GetType().Is(KX3DTemporarlyGeometry::GetClassType())
             ? static_cast<KX3DTemporarlyGeometry*>(object)
             : nullptr;
}

}  // namespace

int KXDAEParser::_Place(KX3DGroup& group, KXTransform3 const& parent, Finish& finish, int replace, int depth) {
  if (depth > 2 * kMaxDepth + 2) return 0;
  bool const scale = !replace && !finish.scaled.Contains(R<KXObject>(&group));
  if (scale) finish.scaled.Insert(R<KXObject>(&group));
  for (KXInteger i = 0; i < group.children.GetCount(); ++i) {
    if (++finish.placements > kMaxPlacements) {
      _Fail(__LINE__, "MakeGroup.TooManyInstances");
      return 1;
    }
    KX3DReference& reference = group.children[i];
    if (scale) {
      // The translation in millimetres, once per reference.
      KXTransform3 t = reference.transform;
      t.m[12] *= unitScale, t.m[13] *= unitScale, t.m[14] *= unitScale;
      reference.SetTransfo(t);
    }
    KXTransform3 m = parent;
    reference.AddTransfo(m);
    KXObject* object = reference.object.Get();
    if (KX3DTemporarlyGeometry* temporary = AsTemporary(object)) {
      KX3DGeometryModel* model = temporary->model.Get();
      if (!replace) {
        for (KX3DGeometryModel::Vertex const& v : model->vertices) {
          KXPoint3 const p(static_cast<KXFloat>(v.position.x) * unitScale, static_cast<KXFloat>(v.position.y) * unitScale,
                           static_cast<KXFloat>(v.position.z) * unitScale);
          finish.box.Extend(m * p);
        }
        continue;
      }
      auto* geometry = new KX3DGeometry;
      _Hold(geometry);
      reference.object = R<KX3DObject>(geometry);
      if (!_scaledModels.Contains(R<KX3DGeometryModel>(model))) {
        for (KX3DGeometryModel::Vertex& v : model->vertices) v.position = KXDPoint3(v.position.x * unitScale, v.position.y * unitScale, v.position.z * unitScale);
        _scaledModels.Insert(R<KX3DGeometryModel>(model));
      }
      KXTransform3 inverse;
      KXSphere local = finish.sphere;
      if (m.GetInverse3(inverse) == 0) local = inverse * finish.sphere;
      if (geometry->Set(*model, local)) {
        errorKeys.Add(KXString(u"Finish.Compression"));
        return 1;
      }
      geometry->material = temporary->converted;
      if (temporary->singleSided == 1)
        geometry->flags |= KX3DObject::Solid;
      else
        geometry->flags &= ~KXUInteger(KX3DObject::Solid);
      delete model;
      delete temporary;
      continue;
    }
    if (object && object->GetType().Is(KX3DGroup::GetClassType())) {
      auto* child = static_cast<KX3DGroup*>(object);
      if (replace) child->sphere = finish.sphere;
      if (_Place(*child, m, finish, replace, depth + 1)) return 1;
    }
  }
  return 0;
}

void KXDAEParser::_CalculateSphereForCompression(R<KX3DScene>& scene) {
  auto* root = static_cast<KX3DGroup*>(scene->GetObject().Get());
  Finish finish;
  if (_Place(*root, KXTransform3(), finish, 0, 0)) return;
  finish.sphere = finish.box.GetBS();
  root->sphere = finish.sphere;
  finish.placements = 0;
  if (_Place(*root, KXTransform3(), finish, 1, 0)) return;
  root->ComputeBS();
}
