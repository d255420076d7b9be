#include "KX3DMaterial.h"

#include "KX3DEvents.h"
#include "KXXmlDom.h"

KX_DEFINE_TYPE(KX3DMaterial, KXObject)

namespace {

/// The record's attributes, in their order.
struct Attribute {
  char16_t const* name;
  KXFloat KX3DMaterial::*field;
};
constexpr Attribute kAttributes[] = {
    {u"_hue", &KX3DMaterial::hue},
    {u"_saturation", &KX3DMaterial::saturation},
    {u"_diffusion", &KX3DMaterial::diffusion},
    {u"_reflection", &KX3DMaterial::reflection},
    {u"_opacity", &KX3DMaterial::opacity},
    {u"_roughness", &KX3DMaterial::roughness},
    {u"_emissive", &KX3DMaterial::emissive},
    {u"_bumpIntensity", &KX3DMaterial::bumpIntensity},
};

/// The four texture slots of a material, in their order.
constexpr R<KX3DTexture> KX3DMaterial::*kSlots[] = {&KX3DMaterial::texture, &KX3DMaterial::normalMap,
                                                    &KX3DMaterial::reflectionMap, &KX3DMaterial::lightMap};

KX3DMaterial* AsMaterial(R<KXObject> const& object) {
  KX_CHECK(object.Get() && object->GetType().Is(KX3DMaterial::GetClassType()), ==, true);
  return static_cast<KX3DMaterial*>(object.Get());
}

}  // namespace

KX3DMaterial::~KX3DMaterial() {
  for (auto slot : kSlots) delete (this->*slot).Get();
}

void KX3DMaterial::Copy(R<KX3DMaterial> const& target) const {
  KX3DMaterial* to = target.Get();
  if (!to || to == this) return;  // onto itself it would delete the textures it copies
  to->flags = flags;
  to->hue = hue;
  to->saturation = saturation;
  to->diffusion = diffusion;
  to->reflection = reflection;
  to->opacity = opacity;
  to->roughness = roughness;
  to->emissive = emissive;
  to->bumpIntensity = bumpIntensity;
  for (auto slot : kSlots) {
    delete (to->*slot).Get();
    KX3DTexture const* mine = (this->*slot).Get();
    to->*slot = mine ? mine->Duplicate() : R<KX3DTexture>();
  }
  to->textureOperator = textureOperator;
  to->lightMapOperator = lightMapOperator;
}

R<KX3DMaterial> KX3DMaterial::Duplicate() const {
  R<KX3DMaterial> copy(new KX3DMaterial);
  Copy(copy);
  return copy;
}

int KX3DMaterial_CL::SaveXML(R<KXObject> const& object, KXXmlDom& element) {
  KX3DMaterial const* material = AsMaterial(object);
  element.name = u"Material";
  for (Attribute const& a : kAttributes)
    if (Stream(element, KXString(a.name), material->*a.field)) return 1;
  return 0;
}

int KX3DMaterial_CL::RollbackXML(KXXmlDom const& element, R<KXObject> const& object) {
  KX3DMaterial* material = AsMaterial(object);
  for (Attribute const& a : kAttributes)
    if (Unstream(element, KXString(a.name), material->*a.field)) return 1;
  KX3DEvents::ModifiedMaterial(R<KX3DMaterial>(material));
  return 0;
}

int KX3DMaterial_CL::Instanciate(KXObject*& object) {
  object = new KX3DMaterial;
  return 0;
}
