#include "KXSVGParser.h"

#include "KX3DGeometry.h"
#include "KX3DNumberText.h"
#include "KXXmlParser.h"

KX_DEFINE_TYPE(KXSVGParser, KXObject)

namespace {

bool Is(KXXmlString const& s, char16_t const* word) { return s == KXXmlString(word); }

double Value(KXXmlString const& s) {
  char16_t const* p = s.text;
  return KX3DNumberText::ScanDouble(p, s.text + s.length);
}

/// A number at p (blanks first skipped), p moved past it: whether one was
/// there.
bool Number(char16_t const*& p, char16_t const* end, double& value) {
  KX3DNumberText::SkipBlanks(p, end);
  if (!KX3DNumberText::NumberLength(p, end)) return false;
  value = KX3DNumberText::ScanDouble(p, end);
  return true;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

int KXSVGParser::Parse(KXStream& stream, KX3DGroup& group, KXTList<R<KXObject>>& objects) {
  KXSVGParser parser(objects);
  parser._root = &group;
  // A material of the drawing's own, which no object uses.
  auto* material = new KX3DMaterial;
  material->hue = 83.0f;
  material->saturation = 0.5f;
  material->diffusion = 0.4f;
  material->opacity = 1.0f;
  parser._Add(material);
  if (KXXmlParser::ParseSAX(stream, R<KXObject>(&parser), KXXmlCallback<KXXmlOnStart>(&KXSVGParser::OnElement),
                            KXXmlCallback<KXXmlOnAttribute>(&KXSVGParser::OnAttribute), nullptr,
                            KXXmlCallback<KXXmlOnEnd>(&KXSVGParser::OnEnd), nullptr, nullptr)) {
    parser.EndLine();
    return 1;
  }
  parser.EndLine();
  parser.EndTriangles();
  group.ComputeBS();
  return 0;
}

int KXSVGParser::Parse(KXStream& stream, KX3DGroup& group) {
  KXTList<R<KXObject>> objects;
  int const result = Parse(stream, group, objects);
  // Only the first object, the unused material, is reachable from nothing.
  delete objects[0].Get();
  return result;
}

KXUIColor KXSVGParser::ParseColor(KXXmlString const& value) {
  if (Is(value, u"none")) return KXUIColor(0u);
  if (value.length != 7 || value.text[0] != u'#') return KXUIColor::Black;
  KXUInteger rgb = 0;
  for (int i = 1; i < 7; ++i) {
    int const digit = HexDigit(value.text[i]);
    if (digit < 0) return KXUIColor::Black;
    rgb = rgb << 4 | static_cast<KXUInteger>(digit);
  }
  return KXUIColor(0xFF000000u | rgb);
}

KXFloat KXSVGParser::GetFloat(char16_t const*& p, char16_t const* end) {
  while (p < end && (*p <= 32 || *p == u',')) ++p;
  char16_t const* const start = p;
  if (p < end && (*p == u'+' || *p == u'-')) ++p;
  while (p < end && (*p == u'.' || KX3DNumberText::IsDigit(*p))) ++p;
  char16_t const* q = start;
  return static_cast<KXFloat>(KX3DNumberText::ScanDouble(q, end));
}

R<KX3DMaterial> KXSVGParser::GetMaterial(KXUIColor const& colour) {
  int found;
  R<KX3DMaterial>* slot = _materials.GetCreate(colour.value, found);
  if (!found) {
    auto* material = new KX3DMaterial;
    colour.GetHSL(material->opacity, material->hue, material->saturation, material->diffusion);
    _Add(material);
    *slot = R<KX3DMaterial>(material);
  }
  return *slot;
}

void KXSVGParser::StartLine() {
  EndLine();
  _group = new KX3DGroup;
  _Add(_group);
  _root->children.Add(KX3DReference(R<KX3DObject>(_group)));
  _line = new KX3DPolyline;
  _Add(_line);
  _line->material = GetMaterial(_stroke);
  _group->children.Add(KX3DReference(R<KX3DObject>(_line)));
}

void KXSVGParser::EndLine() {
  if (_line) _line->sphere = _box.GetBS();
  _box = KXBox();
  _line = nullptr;
}

void KXSVGParser::EndTriangles() {
  if (!_triangles.vertices.count) return;
  auto* geometry = new KX3DGeometry;
  _Add(geometry);
  geometry->material = GetMaterial(_fill);
  if (geometry->Set(_triangles) == 0 && _group) _group->children.Add(KX3DReference(R<KX3DObject>(geometry)));
  _triangles.Reset();
}

void KXSVGParser::OnElement(KXXmlString const& name) {
  if (Is(name, u"g")) StartLine();
}

void KXSVGParser::OnEnd(KXXmlString const& name) {
  if (Is(name, u"g")) EndLine();
}

void KXSVGParser::AddStrip(KXPoint3 const* points, int count) {
  for (int i = 0; i < count; ++i) {
    _line->points.Add(points[i]);
    _box.Extend(points[i]);
  }
  _line->strips.Add(count);
}

void KXSVGParser::OnAttribute(KXXmlString const& element, KXXmlString const& attribute, KXXmlString const& value) {
  if (Is(attribute, u"stroke")) {
    KXUIColor const colour = ParseColor(value);
    if (colour != _stroke) {
      EndLine();
      _stroke = colour;
    }
  } else if (Is(attribute, u"fill")) {
    KXUIColor const colour = ParseColor(value);
    if (colour != _fill) {
      if (_line) EndTriangles();
      _fill = colour;
    }
  }
  if (Is(element, u"line")) {
    if (Is(attribute, u"x1")) _first.x = static_cast<KXFloat>(-Value(value));
    if (Is(attribute, u"y1")) _first.y = static_cast<KXFloat>(Value(value));
    if (Is(attribute, u"x2")) _second.x = static_cast<KXFloat>(-Value(value));
    if (Is(attribute, u"y2")) {
      _second.y = static_cast<KXFloat>(Value(value));
      if (_line) {
        KXPoint3 const strip[2] = {KXPoint3(_first.x, _first.y, 0), KXPoint3(_second.x, _second.y, 0)};
        AddStrip(strip, 2);
      }
    }
  } else if (Is(element, u"rect")) {
    if (!_line) StartLine();
    if (Is(attribute, u"x")) _first.x = static_cast<KXFloat>(-Value(value));
    if (Is(attribute, u"y")) _first.y = static_cast<KXFloat>(Value(value));
    if (Is(attribute, u"width")) _second.x = _first.x - static_cast<KXFloat>(Value(value));
    if (Is(attribute, u"height")) {
      _second.y = _first.y + static_cast<KXFloat>(Value(value));
      KXPoint3 const strip[5] = {KXPoint3(_first.x, _first.y, 0), KXPoint3(_first.x, _second.y, 0),
                                 KXPoint3(_second.x, _second.y, 0), KXPoint3(_second.x, _first.y, 0),
                                 KXPoint3(_first.x, _first.y, 0)};
      AddStrip(strip, 5);
    }
  } else if (Is(element, u"path")) {
    if (Is(attribute, u"d")) OnPath(value);
  } else if (Is(element, u"polyline") || Is(element, u"polygon")) {
    if (Is(attribute, u"points") && _stroke.GetAlpha() != 0) OnPoints(value, Is(element, u"polygon"));
  }
}

void KXSVGParser::OnPoints(KXXmlString const& value, bool closed) {
  if (!_line) StartLine();
  char16_t const* p = value.text;
  char16_t const* const end = value.text + value.length;
  KXInteger const before = _line->points.count;
  for (;;) {
    double x, y;
    if (!Number(p, end, x)) break;
    if (p >= end || *p != u',') break;
    ++p;
    if (!Number(p, end, y)) break;
    KXPoint3 const point(static_cast<KXFloat>(-x), static_cast<KXFloat>(y), 0);
    _line->points.Add(point);
    _box.Extend(point);
    if (p >= end || *p != u' ') break;
    ++p;
  }
  KXInteger count = _line->points.count - before;
  if (!count) return;
  if (closed) {
    _line->points.Add(KXPoint3(_line->points[before]));
    ++count;
  }
  _line->strips.Add(count);
}

void KXSVGParser::OnPath(KXXmlString const& d) {
  char16_t const* p = d.text;
  char16_t const* const end = d.text + d.length;
  KXPoint3 current(0, 0, 0);
  while (p < end) {
    char16_t const command = *p++;
    KXPoint3 target = current;
    switch (command) {
      case u'M': {
        KXFloat const x = GetFloat(p, end), y = GetFloat(p, end);
        current = KXPoint3(-x, y, 0);
        continue;
      }
      case u'm': {
        KXFloat const dx = GetFloat(p, end), dy = GetFloat(p, end);
        current = KXPoint3(current.x - dx, current.y + dy, 0);
        continue;
      }
      case u'L': {
        KXFloat const x = GetFloat(p, end), y = GetFloat(p, end);
        target = KXPoint3(-x, y, 0);
        break;
      }
      case u'l': {
        KXFloat const dx = GetFloat(p, end), dy = GetFloat(p, end);
        target = KXPoint3(current.x - dx, current.y + dy, 0);
        break;
      }
      case u'H': target.x = -GetFloat(p, end); break;
      case u'h': target.x = current.x - GetFloat(p, end); break;
      case u'V': target.y = GetFloat(p, end); break;
      case u'v': target.y = current.y + GetFloat(p, end); break;
      default: continue;  // Z, z, curves, arcs, separators and their numbers
    }
    if (!_line) StartLine();
    KXPoint3 const strip[2] = {current, target};
    AddStrip(strip, 2);
    current = target;
  }
}
