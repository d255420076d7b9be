#include "KX3DDocStreamerDEBUGKX3.h"

#include "KX3DDoc.h"
#include "KX3DGroup.h"
#include "KX3DGroupLoader.h"
#include "KX3DMaterial.h"
#include "KX3DObject.h"
#include "KX3DScene.h"
#include "KX3DTexture.h"
#include "KXError.h"
#include "KXFactories.h"
#include "KXStreamAccess.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamCursor.h"
#include "KXUIImageData.h"
#include "KXXmlDom.h"
#include "KXXmlParser.h"

KX_DEFINE_TYPE(KX3DDocStreamerDEBUGKX3, KX3DDocStreamer)

namespace {

char const kSource[] = "KX.3D/Sources/Documents/KX3DDocStreamerDEBUGKX3";


KXString Vector(KXFloat x, KXFloat y, KXFloat z) {
  return KXString::Format(x) + u" " + KXString::Format(y) + u" " + KXString::Format(z);
}

void Set(KXXmlDom& element, char16_t const* name, KXString const& value) {
  element.attributes.Set(KXString(name), value);
}

}  // namespace

KX3DDocStreamerDEBUGKX3::~KX3DDocStreamerDEBUGKX3() = default;

int KX3DDocStreamerDEBUGKX3::Load(KXString const&, KXStream&, R<KX3DDoc>&) {
  KXError::SetNonSystemError(kSource, __LINE__, "Load.NotSupported");
  return 1;
}

int KX3DDocStreamerDEBUGKX3::TestSave(R<KX3DDoc> const&) {
  KXError::SetNonSystemError(kSource, __LINE__, "TestSave.NotSupported");
  return 1;
}

int KX3DDocStreamerDEBUGKX3::TestOpen() {
  KXError::SetNonSystemError(kSource, __LINE__, "TestOpen.NotSupported");
  return 1;
}

KXString KX3DDocStreamerDEBUGKX3::GetID(R<KXObject> const& object, KXTDictionary<R<KXObject>, KXString>& ids) {
  if (!object) return KXString(u"Null");
  int found = 0;
  KXString* id = ids.GetCreate(object, found);
  if (!found) *id = object->GetType().GetName() + KXString::Format(static_cast<int>(ids.GetCount()));
  return *id;
}

int KX3DDocStreamerDEBUGKX3::Save(R<KX3DDoc> const& doc, KXStream& stream) {
  R<KX3DScene> const scene = doc ? doc->Get3DScene() : R<KX3DScene>();
  if (!scene || !scene->GetObject()) {
    KXError::SetNonSystemError(kSource, __LINE__, "Save.NoScene");
    return 1;
  }
  KXString const& uri = doc->GetURI();
  KXInteger slash = -1;
  for (KXInteger i = uri.Find(u'/'); i >= 0; i = uri.Find(u'/', i + 1)) slash = i;
  folder = slash < 0 ? uri : uri.SubKXString(0, slash);
  KXTDictionary<R<KXObject>, KXString> ids;
  KXXmlDom root;
  if (Stream(R<KXObject>(scene->GetObject()), root, ids)) return 1;
  return KXXmlParser::Stream(root, stream, 1, 1);
}

int KX3DDocStreamerDEBUGKX3::Stream(R<KXObject> const& object, KXXmlDom& element,
                                    KXTDictionary<R<KXObject>, KXString>& ids) {
  if (!object) {
    element.name = KXString(u"Null");
    return 0;
  }
  bool const known = ids.Contains(object);
  KXType const& type = object->GetType();
  element.name = type.GetName();
  Set(element, u"id", GetID(object, ids));
  if (known) return 0;

  if (type.Is(KX3DObject::GetClassType())) {
    auto* o = static_cast<KX3DObject*>(object.Get());
    auto flag = [o](KXUInteger bit) { return KXString(o->flags & bit ? u"true" : u"false"); };
    Set(element, u"visible", flag(KX3DObject::Visible));
    Set(element, u"solid", flag(KX3DObject::Solid));
    Set(element, u"pick", flag(KX3DObject::Pick));
    if (o->sphere.radius >= 0) {
      Set(element, u"sphere-center", Vector(o->sphere.centre.x, o->sphere.centre.y, o->sphere.centre.z));
      Set(element, u"sphere-radius", KXString::Format(o->sphere.radius));
    } else {
      Set(element, u"sphere", KXString(u"Null"));
    }
    KXXmlDom* child = element.children.Add();
    if (Stream(R<KXObject>(o->material), *child, ids)) return 1;
  }

  if (type.Is(KX3DMaterial::GetClassType())) {
    auto* m = static_cast<KX3DMaterial*>(object.Get());
    struct {
      char16_t const* name;
      KXFloat value;
    } const values[] = {{u"hue", m->hue},           {u"saturation", m->saturation}, {u"diffusion", m->diffusion},
                        {u"emmissive", m->emissive}, {u"reflection", m->reflection}, {u"opacity", m->opacity},
                        {u"roughness", m->roughness}, {u"bumpIntensity", m->bumpIntensity}};
    for (auto const& v : values) Set(element, v.name, KXString::Format(v.value));
    struct {
      R<KX3DTexture> texture;
      char16_t const* usage;
    } const slots[] = {{m->texture, u"texture"},
                       {m->lightMap, u"light-map"},
                       {m->normalMap, u"normal-map"},
                       {m->reflectionMap, u"reflection-map"}};
    for (auto const& slot : slots) {
      if (!slot.texture) continue;
      KXXmlDom* child = element.children.Add();
      if (Stream(R<KXObject>(slot.texture), *child, ids)) return 1;
      Set(*child, u"usage", KXString(slot.usage));
    }
  } else if (type.Is(KX3DTexture::GetClassType())) {
    auto* t = static_cast<KX3DTexture*>(object.Get());
    if (t->stream) {
      KXXmlDom* child = element.children.Add();
      if (Stream(R<KXObject>(t->stream), *child, ids)) return 1;
      Set(element, u"texture", GetID(R<KXObject>(t->stream), ids));
    } else {
      Set(element, u"url", t->url);
    }
  } else if (type.Is(KXStreamCursor::GetClassType())) {
    auto* data = static_cast<KXStreamCursor*>(object.Get());
    KXString path = folder + u"/maps/" + GetID(object, ids);
    KXInteger codec = 0;
    if (data->SetPos64(0) || KXUIImageData::GetCodec(*data, codec)) return 1;
    path += codec == KXUIImageData::PNG ? KXString(u".png") : KXString(u".jpg");
    if (data->SetPos64(0) || KXStreamAccess::Write(path, *data)) return 1;
  } else if (type.Is(KX3DGroupLoader::GetClassType())) {
    Set(element, u"url", static_cast<KX3DGroupLoader*>(object.Get())->GetURL());
  } else if (type.Is(KX3DGroup::GetClassType())) {
    for (KX3DReference const& reference : static_cast<KX3DGroup*>(object.Get())->children) {
      KXXmlDom* child = element.children.Add();
      child->name = KXString(u"KX3DReference");
      KXTransform3 const& t = reference.transform;
      if (reference.transformKind != KX3DReference::Identity) {
        if (reference.transformKind != KX3DReference::Translation) {
          Set(*child, u"u", Vector(t(0, 0), t(0, 1), t(0, 2)));
          Set(*child, u"v", Vector(t(1, 0), t(1, 1), t(1, 2)));
          Set(*child, u"w", Vector(t(2, 0), t(2, 1), t(2, 2)));
        }
        Set(*child, u"t", Vector(t(3, 0), t(3, 1), t(3, 2)));
      }
      R<KXObject> const target(reference.object);
      if (target && !ids.Contains(target)) {
        KXXmlDom* nested = child->children.Add();
        if (Stream(target, *nested, ids)) return 1;
      }
      Set(*child, u"target", GetID(target, ids));
    }
  }
  return 0;
}
