#include "KX3DLightSource.h"

#include "KX3DGeometry.h"
#include "KX3DGeometryVisu.h"
#include "KX3DMaterial.h"
#include "KXError.h"
#include "KXMath.h"
#include "KXUnits.h"
#include "KXXmlDom.h"

KX_DEFINE_TYPE(KX3DLightSource, KX3DGroup)
KX_DEFINE_TYPE(KX3DLightSourcePoint, KX3DLightSource)
KX_DEFINE_TYPE(KX3DLightSourceRectangle, KX3DLightSource)

namespace {

char const kSourceRectangle[] = "KX.3D/Sources/Scene/KX3DLightSourceRectangle";

// Rectangle samples are repeatable: every call reseeds with this.
constexpr KXUInteger kRectangleSeed = 271173;
constexpr KXFloat kPointPower = 1000000.0f;

void AddChild(KXXmlDom& element, char16_t const* name, KXFloat value) {
  KXXmlDom* child = element.children.Add();
  child->name = name;
  child->text = KXString::FormatShortest(value);
}

// The marker material of a kind: made on first use, kept to process exit,
// reset to a cyan marker at every use.
R<KX3DMaterial> Marker(KX3DMaterial*& material) {
  if (!material) material = new KX3DMaterial;
  material->hue = 180;
  material->saturation = 1;
  material->diffusion = 0.5f;
  return R<KX3DMaterial>(material);
}
KX3DMaterial* gPointMarker = nullptr;
KX3DMaterial* gRectangleMarker = nullptr;

int MakeRep(KX3DGeometryVisu const& mesh, R<KX3DMaterial> const& marker, R<KX3DObject>& object) {
  auto* geometry = new KX3DGeometry;
  geometry->flags &= ~KX3DObject::Solid;
  if (geometry->Set(mesh)) {
    delete geometry;
    return 1;
  }
  geometry->material = marker;
  object = R<KX3DObject>(geometry);
  return 0;
}

void AddSample(KXTList<KX3DLightSource::EmmitingPoint>& points, KXPoint3 const& at, KXUIFColor const& light,
               KXFloat factor) {
  KX3DLightSource::EmmitingPoint* sample = points.Add();
  sample->x = at.x;
  sample->y = at.y;
  sample->z = at.z;
  sample->r = light.r * factor;
  sample->g = light.g * factor;
  sample->b = light.b * factor;
}

}  // namespace

KX3DLightSource::~KX3DLightSource() = default;

int KX3DLightSource::GetBox(KXBox&) { return 0; }

int KX3DLightSource::Fill() { return 0; }

int KX3DLightSource::Stream(KXXmlDom& element) {
  element.name = u"Light";
  element.attributes.Set(KXString(u"R"), KXString::FormatShortest(_light.r));
  element.attributes.Set(KXString(u"G"), KXString::FormatShortest(_light.g));
  element.attributes.Set(KXString(u"B"), KXString::FormatShortest(_light.b));
  return 0;
}

int KX3DLightSource::Unstream(KX3Format&, KXXmlDom const& element) {
  _light.r = element.GetAttribute(KXString(u"R")).ToFloat();
  _light.g = element.GetAttribute(KXString(u"G")).ToFloat();
  _light.b = element.GetAttribute(KXString(u"B")).ToFloat();
  return 0;
}

int KX3DLightSource::XMLStreaming() { return 1; }

int KX3DLightSource::EnumLightSources(R<KX3DObject> const& root, KXTList<KX3DOccurence>& list) {
  KX3DOccurence occurence = KX3DOccurence::Get(root);
  return EnumLightSources(root, list, occurence);
}

int KX3DLightSource::EnumLightSources(R<KX3DObject> const& root, KXTList<KX3DOccurence>& list,
                                      KX3DOccurence& occurence) {
  KX3DObject* object = occurence.GetLeaf();
  if (!object) return 0;
  if (object->GetType().Is(KX3DGroup::GetClassType())) {
    auto* group = static_cast<KX3DGroup*>(object);
    for (KXInteger i = 0; i < group->children.count; ++i) {
      // A path deeper than an occurrence holds is not walked further.
      if (occurence.Push(i)) break;
      (void)EnumLightSources(root, list, occurence);
      occurence.Pop();
    }
  }
  if (object->GetType().Is(KX3DLightSource::GetClassType())) list.Add(occurence);
  return 0;
}

KX3DLightSourcePoint::~KX3DLightSourcePoint() = default;

int KX3DLightSourcePoint::Stream(KXXmlDom& element) {
  if (KX3DLightSource::Stream(element)) return 1;
  AddChild(element, u"x", position.x);
  AddChild(element, u"y", position.y);
  AddChild(element, u"z", position.z);
  return 0;
}

int KX3DLightSourcePoint::Unstream(KX3Format& format, KXXmlDom const& element) {
  if (KX3DLightSource::Unstream(format, element)) return 1;
  for (KXXmlDom const& child : element.children) {
    if (child.name == u"x")
      position.x = child.text.ToFloat();
    else if (child.name == u"y")
      position.y = child.text.ToFloat();
    else if (child.name == u"z")
      position.z = child.text.ToFloat();
  }
  return 0;
}

int KX3DLightSourcePoint::BuildRayTrace(KXTList<EmmitingSurface>&, KXTList<EmmitingPoint>& points, KXFloat) {
  AddSample(points, position, _light, kPointPower);
  return 0;
}

int KX3DLightSourcePoint::BuildRealTime(KXTList<KX3DLight>&) { return 0; }

int KX3DLightSourcePoint::BuildRep(R<KX3DObject>& object) {
  return MakeRep(KX3DGeometryVisu(), Marker(gPointMarker), object);
}

KX3DLightSourceRectangle::~KX3DLightSourceRectangle() = default;

int KX3DLightSourceRectangle::Stream(KXXmlDom& element) {
  if (KX3DLightSource::Stream(element)) return 1;
  for (KXFloat value : transform.m) AddChild(element, u"m", value);
  return 0;
}

int KX3DLightSourceRectangle::Unstream(KX3Format& format, KXXmlDom const& element) {
  if (KX3DLightSource::Unstream(format, element)) return 1;
  KXInteger k = 0;
  for (KXXmlDom const& child : element.children) {
    if (child.name != u"m") {
      KXError::SetNonSystemError(kSourceRectangle, __LINE__, "Unstream.Malformed") << child.name;
      return 1;
    }
    // The transform holds sixteen values; further children are ignored.
    if (k < 16) transform.m[k] = child.text.ToFloat();
    ++k;
  }
  return 0;
}

int KX3DLightSourceRectangle::BuildRayTrace(KXTList<EmmitingSurface>&, KXTList<EmmitingPoint>& points,
                                            KXFloat spacing) {
  KXVector3 const u(transform.m[0], transform.m[1], transform.m[2]);
  KXVector3 const v(transform.m[4], transform.m[5], transform.m[6]);
  KXPoint3 const origin(transform.m[12], transform.m[13], transform.m[14]);
  KXFloat const area = u.GetLength() * v.GetLength();
  KXFloat const cells = area / (spacing * spacing);
  // Truncated towards zero; a count the float cannot express as int (an
  // infinite or NaN area, a zero spacing) takes a single sample.
  int count = (cells >= 1 && cells < 2147483647.0f) ? static_cast<int>(cells) : 1;
  KXFloat const share = area / static_cast<KXFloat>(count);
  KXUIntegerRandomSeed(kRectangleSeed);
  for (int i = 0; i < count; ++i) {
    KXFloat const a = KXMath::Random();
    KXFloat const b = KXMath::Random();
    AddSample(points, origin + u * a + v * b, _light, share);
  }
  return 0;
}

int KX3DLightSourceRectangle::BuildRealTime(KXTList<KX3DLight>&) { return 0; }

int KX3DLightSourceRectangle::BuildRep(R<KX3DObject>& object) {
  KXVector3 const u(transform.m[0], transform.m[1], transform.m[2]);
  KXVector3 const v(transform.m[4], transform.m[5], transform.m[6]);
  KXVector3 normal(transform.m[8], transform.m[9], transform.m[10]);
  if (normal.GetLength() > 0) normal.Normalize();
  KXPoint3 const origin(transform.m[12], transform.m[13], transform.m[14]);
  KX3DGeometryVisu mesh;
  for (KXPoint3 const& p : {origin, origin + u, origin + v, origin + u + v})
    mesh.vertices.Add(KX3DGeometryVisu::Vertex{p, normal});
  for (int i : {0, 1, 2, 3}) mesh.indices.Add(i);
  mesh.stripLengths.Add(4);
  return MakeRep(mesh, Marker(gRectangleMarker), object);
}
