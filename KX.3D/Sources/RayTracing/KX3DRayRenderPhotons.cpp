// The ray tracer's photons: the virtual point lights of the scene's light
// sources, and, for an eye inside a visibility cell by day, the sunlight
// (a grid of sun rays over each opening) and the skylight (photons spread
// over each opening) that enter the cell through its openings.

#include <cmath>

#include "KX3DCellManager.h"
#include "KX3DGeometryVisu.h"
#include "KX3DLightSource.h"
#include "KX3DOccurence.h"
#include "KX3DRTRadiosity.h"
#include "KX3DRayRender.h"
#include "KX3DScene.h"
#include "KXError.h"
#include "KXMainThreadSection.h"

namespace {

char const kSource[] = "KX.3D/Sources/RayTracing/KX3DRayRender";

// The wanted distance between the samples of a light source's surfaces.
constexpr float kLightSampleSpacing = 100.0f;
// The smallest squared distance the falloff of a light source's photon uses.
constexpr float kSourcePhotonClamp = 10000;
// The shares of the sun's power the sunlight and the skylight through an
// opening carry, and the gain both are given.
constexpr float kSunlightShare = 0.4f;
constexpr float kSkylightShare = 0.25f;
constexpr float kOpeningLightGain = 1.6f;
// How far back along the sun the sun rays start: beyond the whole scene.
constexpr float kSunRayStart = 100000.0f;
// Sun rays per photon of the tracer's count: the grid is sqrt(8 n) rays a side.
constexpr double kSunRaysPerPhoton = 8.0;
// Sky photons: the tracer's count per this area of opening, lifted this far
// off the opening into the room.
constexpr float kSkyPhotonArea = 1000000.0f;
constexpr float kSkyPhotonLift = 50.0f;
// Mixed into the tracer's seed for the sky photons' own generator.
constexpr uint64_t kSkySeedSalt = 12872u;

}  // namespace

int KX3DRayRender::SendPhotons() {
  KXMainThreadUnsafeScope section;
  if (!scene.Get()) return 0;
  eyeCell = nullptr;
  KX3DCellManager* const cells = scene->cellManager.Get();
  if (cells) (void)cells->GetCell(viewpoint.eye, eyeCell, R<KX3DMaterialShader>());
  photons.clear();
  pointLights.clear();
  openingSunPoints.clear();
  if (_LightSourcePhotons()) return 1;

  // Sunlight and skylight enter only through the openings of the eye's
  // cell to the outside, and only by day.
  KXVector3 const s = sunDirections[0];
  if (!cells || !eyeCell.GetObject() || !(s.z < 0)) return 0;
  std::vector<KX3DGeometryVisu const*> openings;
  _EyeCellOpenings(*cells, openings);
  for (KX3DGeometryVisu const* opening : openings) _SunPhotons(*opening, s);
  return _SkyPhotons(openings);
}

int KX3DRayRender::_LightSourcePhotons() {
  // The light sources: their surfaces become photons, their points point lights.
  KXTList<KX3DOccurence> sources;
  if (KX3DLightSource::EnumLightSources(scene->GetObject(), sources)) return 1;
  for (KX3DOccurence const& occurrence : sources) {
    R<KX3DObject> const leaf = occurrence.GetLeaf();
    if (!leaf || !leaf->GetType().Is(KX3DLightSource::GetClassType())) continue;
    KX3DLightSource* light = static_cast<KX3DLightSource*>(leaf.Get());
    KXTransform3 transform;
    occurrence.GetTransfo(transform);
    KXTList<KX3DLightSource::EmmitingSurface> surfaces;
    KXTList<KX3DLightSource::EmmitingPoint> points;
    if (light->BuildRayTrace(surfaces, points, kLightSampleSpacing)) return 1;
    for (KX3DLightSource::EmmitingSurface const& surface : surfaces) {
      KXVector3 const direction =
          transform * KXVector3(surface.direction[0], surface.direction[1], surface.direction[2]);
      KXPoint3 const position = transform * KXPoint3(surface.point[0], surface.point[1], surface.point[2]) + direction;
      Photon p;
      for (int c = 0; c < 3; ++c) p.colour[c] = surface.power[c];
      p.position[0] = position.x, p.position[1] = position.y, p.position[2] = position.z;
      p.direction[0] = direction.x, p.direction[1] = direction.y, p.direction[2] = direction.z;
      p.clamp = kSourcePhotonClamp;
      photons.push_back(p);
    }
    for (KX3DLightSource::EmmitingPoint const& point : points) {
      KXPoint3 const position = transform * KXPoint3(point.x, point.y, point.z);
      PointLight l;
      l.colour[0] = point.r, l.colour[1] = point.g, l.colour[2] = point.b;
      l.position[0] = position.x, l.position[1] = position.y, l.position[2] = position.z;
      pointLights.push_back(l);
    }
  }
  return 0;
}

void KX3DRayRender::_EyeCellOpenings(KX3DCellManager& cells, std::vector<KX3DGeometryVisu const*>& openings) const {
  // The open gates between the eye's cell and the outside.
  R<KX3DGeometryVisu> key;
  key.SafeSet(eyeCell);
  int found = 0;
  KX3DCellManager::Cell const* cell = key ? cells.cells.Get(key, found) : nullptr;
  if (!cell || !found) return;
  for (R<KX3DGeometryVisu> const& gateKey : cell->gateKeys) {
    if (!gateKey) continue;
    KX3DCellManager::Gate const& gate = cells.gates.Get(gateKey);
    if (gate.cell1 && gate.cell2) continue;
    if (gate.cell1.GetObject() != eyeCell.GetObject() && gate.cell2.GetObject() != eyeCell.GetObject()) continue;
    if (gate.closed == 1) continue;
    openings.push_back(gateKey.Get());
  }
}

void KX3DRayRender::_SunPhotons(KX3DGeometryVisu const& gate, KXVector3 const& s) {
  KXBox box;
  for (KX3DGeometryVisu::Vertex const& v : gate.vertices) box.Extend(v.position);
  if (box.IsEmpty()) return;
  KXSphere const sphere = box.GetBS();
  KXPoint3 const c = sphere.centre;
  float const r = sphere.radius;
  openingSunPoints.push_back(c - s * (r / sunRadius[0]));
  // A square grid of sun rays over the opening's sphere, (n + 1) x (n + 1)
  // rays m apart; each carries the sunlight of its m x m patch.
  int const n = int(std::floor(std::sqrt(kSunRaysPerPhoton * double(photonCount))));
  if (n < 1 || !(r > 0)) return;
  float const m = 2 * r / float(n);
  float const energy = m * m * sunPower * kSunlightShare * kOpeningLightGain;
  KXVector3 axis = s;
  axis.Normalize();
  KXVector3 const h = std::fabs(axis.z) > 0.1f ? KXVector3(1, 0, 0) : KXVector3(0, 0, 1);
  KXVector3 a1 = axis.Cross(h);
  a1.Normalize();
  KXVector3 a2 = a1.Cross(axis);
  a2.Normalize();
  KXPoint3 const base = c - axis * kSunRayStart;
  for (int i = 0; i <= n; ++i) {
    float const f = -r + float(i) * m;
    for (int j = 0; j <= n; ++j) {
      float const g = -r + float(j) * m;
      KXPoint3 const start = base + a2 * f + a1 * g;
      Ray ray;
      ray.Set(start, axis);
      IntersectResult hit;
      if (Intersect(ray, hit, 1) || !(hit.t > 0)) continue;
      KXVector3 normal;
      KXUIFColor texture;
      float alpha, rho;
      KXVector2 uv;
      // A ray that falls into a cut-out hole lights nothing there.
      if (!GetNormalAndTexture(ray, hit, normal, texture, nullptr, alpha, rho, uv, nullptr)) continue;
      normal.Normalize();
      KXPoint3 const position = start + axis * hit.t + normal;
      if (!KX3DCellManager::IsInCell(position, eyeCell)) continue;
      Photon p;
      p.colour[0] = sunColour[0] * texture.r * energy;
      p.colour[1] = sunColour[1] * texture.g * energy;
      p.colour[2] = sunColour[2] * texture.b * energy;
      p.position[0] = position.x, p.position[1] = position.y, p.position[2] = position.z;
      p.direction[0] = normal.x, p.direction[1] = normal.y, p.direction[2] = normal.z;
      p.clamp = 4 * m * m;
      photons.push_back(p);
    }
  }
}

int KX3DRayRender::_SkyPhotons(std::vector<KX3DGeometryVisu const*> const& openings) {
  // Their own generator, derived from the tracer's seed: the same seed gives
  // the same sky photons every time.
  std::mt19937_64 generator(seed ^ kSkySeedSalt);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (KX3DGeometryVisu const* opening : openings) {
    KXTransform3 rectangle;
    if (KX3DRTRadiosity::GetRectangle(*opening, KXTransform3(), rectangle)) {
      KXError::SetNonSystemError(kSource, __LINE__, "SendPhotons.NoRectangle");
      return 1;
    }
    KXVector3 const e1(rectangle(0, 0), rectangle(0, 1), rectangle(0, 2));
    KXVector3 const e2(rectangle(1, 0), rectangle(1, 1), rectangle(1, 2));
    KXVector3 n(rectangle(2, 0), rectangle(2, 1), rectangle(2, 2));
    KXPoint3 const o(rectangle(3, 0), rectangle(3, 1), rectangle(3, 2));
    n.Normalize();
    if (n.Dot(o - viewpoint.eye) > 0) n = n * -1.0f;  // towards the eye's side
    float const area = e1.GetLength() * e2.GetLength();
    int const count = int(area * float(photonCount) / kSkyPhotonArea);
    if (count < 1) continue;
    float const spacing2 = area / float(count);
    float const energy = area * (sunPower * kSkylightShare) / float(count) * kOpeningLightGain;
    for (int k = 0; k < count; ++k) {
      float const a = unit(generator), b = unit(generator);
      KXPoint3 const position = o + e1 * a + e2 * b + n * kSkyPhotonLift;
      Photon p;
      p.colour[0] = p.colour[1] = p.colour[2] = energy;
      p.position[0] = position.x, p.position[1] = position.y, p.position[2] = position.z;
      p.direction[0] = n.x, p.direction[1] = n.y, p.direction[2] = n.z;
      p.clamp = 4 * spacing2;
      photons.push_back(p);
    }
  }
  return 0;
}

bool KX3DRayRender::_SunThroughOpenings(KXPoint3 const& from, KXVector3 const& s) const {
  for (KXPoint3 const& q : openingSunPoints) {
    KXVector3 towards = q - from;
    if (!(towards.GetLength() > 0)) continue;
    towards.Normalize();
    if (-s.Dot(towards) > sunRadius[1]) return true;
  }
  return false;
}

