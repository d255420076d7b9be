#include "KX3DEnvironmentCube.h"

#include <cmath>
#include <vector>

#include "KX3DDevResource.h"
#include "KX3DPainter.h"
#include "KXError.h"
#include "KXUIImageData.h"
#include "KXUnits.h"
#include "KXXmlDom.h"

KX_DEFINE_TYPE(KX3DEnvironmentCube, KX3DObjectPainted)

namespace {

constexpr double kEarth = 6500;
constexpr double kHorizon = 9000;
constexpr int kSegments = 32;

// The values of one variant of the description.
struct Variant {
  KXUIColor colorTop, colorBottom, fogTop, fogBottom;
  KXFloat clouds = 0;
};

KXUIColor ReadColour(KXXmlDom const& variant, char16_t const* name) {
  KXUIColor colour;
  // A malformed colour reads as 0; the parser has recorded why.
  if (colour.FromString(variant.GetChildAttr(KXString(name)))) colour = KXUIColor();
  return colour;
}

Variant ReadVariant(KXXmlDom const* element) {
  Variant v;
  if (!element) return v;
  v.colorTop = ReadColour(*element, u"color-top");
  v.colorBottom = ReadColour(*element, u"color-bottom");
  v.fogTop = ReadColour(*element, u"fog-top");
  v.fogBottom = ReadColour(*element, u"fog-bottom");
  v.clouds = element->GetChildAttr(KXString(u"clouds")).ToFloat();
  return v;
}

// Midpoint displacement over a w x h float field that wraps around, so that
// the texture tiles.
void Displace(std::vector<float>& field, KXInteger w, KXInteger h, KXFloat roughness) {
  auto at = [&](KXInteger x, KXInteger y) -> float& { return field[static_cast<size_t>(y) * w + x]; };
  auto noise = [&](KXInteger f) {
    double const u = static_cast<double>(KXUIntegerRandom()) * 0x1p-32;
    return static_cast<float>((u - 0.5) * 2 * roughness * f);
  };
  for (KXInteger f = w / 8; f > 1; f /= 2) {
    KXInteger const half = f / 2;
    for (KXInteger x = 0; x + half < w; x += f)
      for (KXInteger y = 0; y + half < h; y += f)
        at(x + half, y + half) =
            (at(x, y) + at((x + f) % w, y) + at(x, (y + f) % h) + at((x + f) % w, (y + f) % h)) / 4 + noise(f);
    for (KXInteger x = 0; x < w; x += f)
      for (KXInteger y = half; y < h; y += f) at(x, y) = (at(x, y - half) + at(x, (y + half) % h)) / 2 + noise(f);
    for (KXInteger x = half; x < w; x += f)
      for (KXInteger y = 0; y < h; y += f) at(x, y) = (at(x - half, y) + at((x + half) % w, y)) / 2 + noise(f);
  }
}

// A texture over a new memory stream holding the bytes of make.
template <class Make>
R<KX3DTexture> StreamTexture(Make const& make) {
  auto* stream = new KXStreamBufferMemory;
  if (make(*stream) || stream->SetPos64(0)) {
    delete stream;
    return nullptr;
  }
  return R<KX3DTexture>(new KX3DTexture(R<KXStreamCursor>(stream)));
}

void SetTexture(KX3DMaterial& material, R<KX3DTexture> const& texture) {
  delete material.texture.Get();
  material.texture = texture;
}

void PlainPass(KX3DMaterial& material) {
  material.saturation = 0;
  material.diffusion = 1;
  material.opacity = 1;
  material.textureOperator.scaleX = 1;
  material.textureOperator.scaleY = 1;
}

}  // namespace

KX3DEnvironmentCube::KX3DEnvironmentCube(KXString const& url) : _url(url) {
  if (KX3DDevResource::Lookup(_url)) _fileMode = 1;
  sphere = KXSphere(10000, KXPoint3(0, 0, 0));
  _clouds = StreamTexture([](KXStream& out) { return CreateClouds(out, 256, 1); });
  cloudMaterial = new KX3DMaterial;
  fogMaterial = new KX3DMaterial;
  gradientMaterial = new KX3DMaterial;
  KX3DGeometryModel gradient, cloud;
  CreateSkyDome(20, gradient, 0);
  CreateSkyDome(20, cloud, 1);
  gradientDome = new KX3DGeometry;
  cloudDome = new KX3DGeometry;
  (void)gradientDome->Set(gradient);
  (void)cloudDome->Set(cloud);
}

KX3DEnvironmentCube::~KX3DEnvironmentCube() {
  // The materials delete their textures; the last texture over a stream
  // deletes the stream.
  delete cloudMaterial.Get();
  delete fogMaterial.Get();
  delete gradientMaterial.Get();
  delete _clouds.Get();
  delete gradientDome.Get();
  delete cloudDome.Get();
}

KXFloat KX3DEnvironmentCube::NightFactor(KXFloat z) {
  KXFloat const n = (0.1f + z) * 6;
  return n < 0 ? 0 : n > 1 ? 1 : n;
}

void KX3DEnvironmentCube::CreateSkyDome(KXFloat radius, KX3DGeometryModel& model, int cloudMapping) {
  double const r = radius;
  double const b = std::sqrt((kEarth + r) * (kEarth + r) - kEarth * kEarth);
  // Every dome of the process takes the scale of the first one.
  static double const s = kHorizon / b;
  double const low = r < b ? r : b, high = r < b ? b : r;
  KXInteger const base = model.vertices.count;
  model.vertices.Add(KX3DGeometryModel::Vertex{KXDPoint3(0, 0, r * s), KXDVector3(0, 0, 1)});
  model.uv1.Add(cloudMapping ? KXDPoint2(0, 0) : KXDPoint2(0.5, 0.25));
  for (int k = 1; k <= 3; ++k) {
    double const c = r * std::cos(k * 1.5707964f / 3);
    double const d = std::sqrt((kEarth + r) * (kEarth + r) - (kEarth + c) * (kEarth + c));
    double const v = 0.25 + 0.5 * (std::sqrt(c * c + d * d) - low) / (high - low);
    for (int j = 0; j < kSegments; ++j) {
      double const theta = 2 * M_PI * j / kSegments;
      double const sn = std::sin(theta), cs = std::cos(theta);
      KXDVector3 normal(sn, cs, 1);
      normal.Normalize();
      model.vertices.Add(KX3DGeometryModel::Vertex{KXDPoint3(sn * d * s, cs * d * s, c * s), normal});
      model.uv1.Add(cloudMapping ? KXDPoint2(sn * d * 0.01, cs * d * 0.01) : KXDPoint2(0.5, v));
    }
  }
  auto ring = [&](int k, int j) { return base + 1 + (k - 1) * kSegments + j; };
  model.indices.Add(base);
  for (int j = 0; j < kSegments; ++j) model.indices.Add(ring(1, j));
  model.indices.Add(ring(1, 0));
  model.fanLengths.Add(kSegments + 2);
  for (int k = 1; k <= 2; ++k) {
    for (int j = 0; j < kSegments; ++j) {
      model.indices.Add(ring(k, j));
      model.indices.Add(ring(k + 1, j));
    }
    model.indices.Add(ring(k, 0));
    model.indices.Add(ring(k + 1, 0));
    model.stripLengths.Add(2 * kSegments + 2);
  }
}

int KX3DEnvironmentCube::CreateClouds(KXStream& stream, KXInteger size, KXFloat roughness) {
  if (size < 1) size = 1;
  std::vector<float> field(static_cast<size_t>(size) * size, 0.5f);
  Displace(field, size, size, roughness);
  float smallest = 1000000, largest = -1000000;
  for (float v : field) {
    if (v < smallest) smallest = v;
    if (v > largest) largest = v;
  }
  KXUIImageData image;
  if (image.Create(size, size)) return 1;
  KXUIColor* pixels = image.GetPixels();
  // A flat field (largest = smallest) is transparent everywhere.
  float const range = largest - smallest;
  for (size_t i = 0; i < field.size(); ++i) {
    KXUInteger const alpha = range > 0 ? static_cast<KXUInteger>((field[i] - smallest) / range * 255) : 0;
    pixels[i] = KXUIColor::FromARGB(alpha, 255, 255, 255);
  }
  return image.SavePNG(stream);
}

int KX3DEnvironmentCube::CreateImage(KXStream& stream, KXUIColor first, KXUIColor second) {
  KXUIImageData image;
  if (image.Create(2, 2)) return 1;
  image.At(0, 0) = image.At(1, 0) = first;
  image.At(0, 1) = image.At(1, 1) = second;
  return image.SavePNG(stream);
}

int KX3DEnvironmentCube::Init(KXString const& url, KXFloat night) {
  ++initCount;
  KXXmlDom dom;
  // The materials change only once the description is read, so that a bad
  // description leaves the sky as it was.
  if (KX3DDevResource::Read(url, _fileMode, dom)) return 1;
  KXXmlDom const* dayElement = dom.GetChild(KXString(u"day"));
  KXXmlDom const* nightElement = dom.GetChild(KXString(u"night"));
  // A description with only one variant uses it for both.
  if (!dayElement) dayElement = nightElement;
  if (!nightElement) nightElement = dayElement;
  Variant const day = ReadVariant(dayElement), dark = ReadVariant(nightElement);
  auto mix = [&](KXUIColor a, KXUIColor b) { return a.Mix(b, night); };
  KXUIColor const top = mix(day.colorTop, dark.colorTop), bottom = mix(day.colorBottom, dark.colorBottom);
  KXUIColor const fogTop = mix(day.fogTop, dark.fogTop), fogBottom = mix(day.fogBottom, dark.fogBottom);

  cloudMaterial->saturation = 0;
  cloudMaterial->diffusion = 1;
  cloudMaterial->opacity = (1 - night) * day.clouds + night * dark.clouds;
  cloudMaterial->textureOperator.scaleX = 1;
  cloudMaterial->textureOperator.scaleY = 1;
  SetTexture(*cloudMaterial, _clouds ? _clouds->Duplicate() : nullptr);

  PlainPass(*gradientMaterial);
  SetTexture(*gradientMaterial, StreamTexture([&](KXStream& out) { return CreateImage(out, top, bottom); }));
  PlainPass(*fogMaterial);
  SetTexture(*fogMaterial, StreamTexture([&](KXStream& out) { return CreateImage(out, fogTop, fogBottom); }));
  return 0;
}

int KX3DEnvironmentCube::Paint(KX3DPainter& painter) {
  if (painter.GetPerformanceFilter() > 99) return 0;
  KXFloat const night = NightFactor(painter.GetSunLight().z);
  if (_fileMode) {
    int64_t const time = KX3DDevResource::ModificationTime(_url);
    if (night != _lastNight || time > _fileTime) {
      _lastNight = night;
      // Painting goes on with the previous materials when it fails.
      (void)Init(_url, night);
      _fileTime = time;
    }
  } else if (night != _lastNight) {
    _lastNight = night;
    (void)Init(_url, night);
  }
  KX3DPainter::ZMode const previous = painter.SetZMode(KX3DPainter::ZNone);
  painter.SetLightningMode(KX3DPainter::Unlit);
  int failed = painter.SetMaterial(gradientMaterial) | painter.Draw3DGeometry(gradientDome, nullptr);
  failed |= painter.SetMaterial(cloudMaterial) | painter.Draw3DGeometry(cloudDome, nullptr);
  failed |= painter.SetMaterial(fogMaterial) | painter.Draw3DGeometry(gradientDome, nullptr);
  painter.SetZMode(previous);
  return failed;
}
