#include "KXOutdoorGround.h"

#include <cmath>

#include "KX3DDevResource.h"
#include "KX3DPainter.h"
#include "KX3DTexture.h"
#include "KXXmlDom.h"

KX_DEFINE_TYPE(KXOutdoorGround, KX3DObjectPainted)

namespace {

constexpr int kSegments = 32;
constexpr KXFloat kStep = 0.19634955f;  // 2π / 32
constexpr KXFloat kTile = 2000;

void Setup(KX3DMaterial& material, KXFloat opacity) {
  material.diffusion = 1;
  material.emissive = 0;
  material.opacity = opacity;
  material.textureOperator.scaleX = 1;
  material.textureOperator.scaleY = 1;
}

void Replace(KX3DMaterial& material, KXString const& url) {
  delete material.texture.Get();
  material.texture = new KX3DTexture(url);
}

}  // namespace

KXOutdoorGround::KXOutdoorGround(KXString const& url) : _url(url) {
  if (KX3DDevResource::Lookup(_url)) _fileMode = 1;
  groundMaterial = new KX3DMaterial;
  horizonMaterial = new KX3DMaterial;
  Setup(*groundMaterial, 1);
  Setup(*horizonMaterial, 0.99f);
}

KXOutdoorGround::~KXOutdoorGround() {
  delete groundMaterial.Get();
  delete horizonMaterial.Get();
}

int KXOutdoorGround::Init(KXString const& url) {
  KXXmlDom dom;
  if (KX3DDevResource::Read(url, _fileMode, dom)) return 1;
  for (KXXmlDom const& day : dom.children) {
    if (day.name != u"day") continue;
    Replace(*groundMaterial, day.GetChildAttr(KXString(u"texture")));
    Replace(*horizonMaterial, day.GetChildAttr(KXString(u"horizon")));
  }
  return 0;
}

int KXOutdoorGround::Paint(KX3DPainter& painter) {
  if (painter.GetPerformanceFilter() > 99) return 0;
  if (_fileMode) {
    int64_t const time = KX3DDevResource::ModificationTime(_url);
    if (!_initialised || time > _fileTime) {
      (void)Init(_url);
      _fileTime = time;
      _initialised = 1;
    }
  } else if (!_initialised) {
    _initialised = 1;
    (void)Init(_url);
  }
  R<KX3DMaterial> const kept = painter.GetMaterial();
  KX3DPainter::ZMode const previous = painter.SetZMode(KX3DPainter::ZNone);
  painter.SetLightningMode(KX3DPainter::Unlit);

  KXPoint3 const centre = sphere.centre;
  KXFloat const radius = sphere.radius;
  KX3DPainter::TexturedVertex fan[kSegments + 2];
  fan[0] = {centre.x, centre.y, centre.z, 0, 0, 1, 0, 0};
  for (int i = 0; i <= kSegments; ++i) {
    KXFloat const theta = static_cast<KXFloat>(i) * kStep;
    KXFloat const x = radius * std::cos(theta), y = radius * std::sin(theta);
    fan[i + 1] = {centre.x + x, centre.y + y, centre.z, 0, 0, 1, x / kTile, y / kTile};
  }
  int failed = painter.SetMaterial(groundMaterial) | painter.Draw3DFan(fan, kSegments, nullptr);

  fan[0].u = fan[0].v = 0.5f;
  for (int i = 0; i <= kSegments; ++i) {
    KXFloat const theta = static_cast<KXFloat>(i) * kStep;
    fan[i + 1].u = 0.5f + 0.5f * std::cos(theta);
    fan[i + 1].v = 0.5f + 0.5f * std::sin(theta);
  }
  failed |= painter.SetMaterial(horizonMaterial) | painter.Draw3DFan(fan, kSegments, nullptr);
  failed |= painter.SetMaterial(kept);
  painter.SetZMode(previous);
  return failed;
}
