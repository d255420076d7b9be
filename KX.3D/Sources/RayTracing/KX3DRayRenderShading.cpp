// The ray tracer's shading: the surface at a hit (shading normal, texture
// colour through the mip-map level of the ray's footprint, cut-out holes,
// reflection map, indirect light), the sun with its soft shadows, the
// transparent and reflected child rays, the sky behind everything, and the
// indirect light gathered from the photons and point lights.

#include <algorithm>
#include <cmath>

#include "KX3DRayRender.h"
#include "KXUIColor.h"
#include "KXUIImageData.h"
#include "KXUIImageMipmap.h"

namespace {

// How far from a surface the rays that leave it start, and how far beyond a
// cut-out hole a ray goes on, so that they do not hit that surface again.
constexpr float kSurfaceOffset = 0.1f;
// Rougher than this, a reflection is glossy: rays spread around the mirror
// direction, at most kGlossyRays of them, bent by up to kGlossySpread times
// the roughness.
constexpr float kMirrorRoughness = 0.05f;
constexpr float kGlossyRays = 30;
constexpr float kGlossySpread = 0.25f;

// The light a surface sends back on its diffuse colour: the ambient light,
// the sun, the indirect light and its own glow.
void DirectLight(KX3DRayRender::Material const& m, KXUIFColor const& texture, KXUIFColor const& indirect,
                 float const* ambient, float const* sunColour, float sun, float* colour) {
  float const diffuse[3] = {m.red * texture.r, m.green * texture.g, m.blue * texture.b};
  float const glow[3] = {m.glowRed, m.glowGreen, m.glowBlue};
  float const indirectLight[3] = {indirect.r, indirect.g, indirect.b};
  for (int c = 0; c < 3; ++c)
    colour[c] = diffuse[c] * ambient[c] + diffuse[c] * sunColour[c] * sun + diffuse[c] * indirectLight[c] +
                diffuse[c] * glow[c];
}

}  // namespace

// A hit that child rays leave from: the ray with its hit and direction, the
// point hit, the budget of the ray and the sample counter it shares.
struct KX3DRayRender::Bounce {
  TraceRayArgs const& args;
  Ray const& ray;
  IntersectResult const& hit;
  KXVector3 direction;
  KXPoint3 point;
  int budget;
  unsigned& counter;
};

int KX3DRayRender::_Texel(int id, Ray const& ray, IntersectResult const& hit, float fu, float fv, KXUIColor& texel) {
  KXUIImageMipmap* mipmap = GetTexture(id);
  if (!mipmap || mipmap->levels.count == 0 || !mipmap->levels[0].Get()) return 1;
  Triangle const& t = octree.triangles[size_t(hit.triangle)];
  KXUIImageData const* level = mipmap->levels[0].Get();
  float const w = float(level->GetWidth()), h = float(level->GetHeight());
  // The footprint: texels per unit of length across the ray, along the
  // larger of the triangle's two edges.
  KXVector3 const d(ray.direction[0], ray.direction[1], ray.direction[2]);
  float m = 0;
  for (int e = 0; e < 2; ++e) {
    int const other = e == 0 ? t.j : t.k;
    KXVector3 const edge = octree.vertices[size_t(other)] - octree.vertices[size_t(t.i)];
    float const across = (edge - d * edge.Dot(d)).GetLength();
    float const du = (octree.uvs[size_t(2 * other)] - octree.uvs[size_t(2 * t.i)]) * w;
    float const dv = (octree.uvs[size_t(2 * other + 1)] - octree.uvs[size_t(2 * t.i + 1)]) * h;
    float const texels = std::sqrt(du * du + dv * dv);
    if (across > 0) m = std::max(m, texels / across);
  }
  int x = int(w * fu), y = int(h * fv);
  float limit = 2 / ((ray.distance + hit.t) * ray.spread);
  KXInteger index = 0;
  while (m > limit && index + 1 < mipmap->levels.count && mipmap->levels[index + 1].Get()) {
    limit *= 2;
    x /= 2;
    y /= 2;
    ++index;
  }
  level = mipmap->levels[index].Get();
  x = std::clamp(x, 0, int(level->GetWidth()) - 1);
  y = std::clamp(y, 0, int(level->GetHeight()) - 1);
  texel = level->At(x, y);
  return 0;
}

int KX3DRayRender::GetNormalAndTexture(Ray const& ray, IntersectResult const& hit, KXVector3& normal,
                                       KXUIFColor& colour, KXUIFColor* indirect, float& transparency,
                                       float& reflectivity, KXVector2& uv, TraceRayArgs* args) {
  Triangle const& t = octree.triangles[size_t(hit.triangle)];
  float const w0 = 1 - hit.u - hit.v;
  if (t.word & Flat) {
    normal = t.normal;
  } else {
    normal = octree.normals[size_t(t.i)] * w0 + octree.normals[size_t(t.j)] * hit.u +
             octree.normals[size_t(t.k)] * hit.v;
    if (normal.GetLength() > 0) normal.Normalize();
    else normal = t.normal;
  }
  uv = KXVector2(octree.uvs[size_t(2 * t.i)] * w0 + octree.uvs[size_t(2 * t.j)] * hit.u +
                     octree.uvs[size_t(2 * t.k)] * hit.v,
                 octree.uvs[size_t(2 * t.i + 1)] * w0 + octree.uvs[size_t(2 * t.j + 1)] * hit.u +
                     octree.uvs[size_t(2 * t.k + 1)] * hit.v);
  float const fu = uv.x - std::floor(uv.x), fv = uv.y - std::floor(uv.y);
  Material const& m = materials[t.word & MaterialMask];
  colour = KXUIFColor(1, 1, 1);
  transparency = 1;
  reflectivity = 1;
  if (m.texture >= 0) {
    KXUIColor texel;
    if (_Texel(m.texture, ray, hit, fu, fv, texel)) {
      colour = KXUIFColor();
    } else {
      uint32_t const a = (texel.value >> 24) & 255;
      if (a < 255) {
        if (m.opacity == 1 && a < 128) return 0;
        transparency = float(a) / 255;
      }
      colour = KXUIFColor(float((texel.value >> 16) & 255) / 255, float((texel.value >> 8) & 255) / 255,
                          float(texel.value & 255) / 255);
    }
  }
  if (m.reflectionMap >= 0) {
    KXUIColor texel;
    if (_Texel(m.reflectionMap, ray, hit, fu, fv, texel) == 0) reflectivity = float(texel.value & 255) / 255;
  }
  if (indirect) {
    if (!args || args->cachedTriangle != hit.triangle) {
      KXPoint3 const p(ray.origin[0] + hit.t * ray.direction[0], ray.origin[1] + hit.t * ray.direction[1],
                       ray.origin[2] + hit.t * ray.direction[2]);
      KXUIFColor gathered;
      ComputeRadiosity(p, normal, gathered);
      if (!args) {
        *indirect = gathered;
        return 1;
      }
      args->cachedTriangle = hit.triangle;
      args->cachedIndirect[0] = gathered.r;
      args->cachedIndirect[1] = gathered.g;
      args->cachedIndirect[2] = gathered.b;
    }
    *indirect = KXUIFColor(args->cachedIndirect[0], args->cachedIndirect[1], args->cachedIndirect[2]);
  }
  return 1;
}

void KX3DRayRender::_Environment(KXVector3 const& direction, int depth, float* colour) const {
  // Secondary rays would see the interior environment in scenes that ask
  // for it; scenes carry no such choice yet, so every ray sees the sky.
  (void)depth;
  KX3DCubeMap const& map = outsideSky;
  int face;
  float u, v;
  KX3DCubeMap::GetOnFace(direction, face, u, v);
  KXUIImageData const& image = map.faces[face];
  if (image.GetWidth() <= 0 || image.GetHeight() <= 0) {
    colour[0] = colour[1] = colour[2] = 1;
    return;
  }
  int const w = int(image.GetWidth()), h = int(image.GetHeight());
  float const x = (u * 0.5f + 0.5f) * float(w - 1), y = (v * 0.5f + 0.5f) * float(h - 1);
  int const x0 = std::clamp(int(std::floor(x)), 0, w - 1), y0 = std::clamp(int(std::floor(y)), 0, h - 1);
  int const x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
  float const fx = std::clamp(x - float(x0), 0.0f, 1.0f), fy = std::clamp(y - float(y0), 0.0f, 1.0f);
  for (int c = 0; c < 3; ++c) {
    int const shift = 16 - 8 * c;
    auto byte = [&](int px, int py) { return float((image.At(px, py).value >> shift) & 255) / 255; };
    float const top = byte(x0, y0) * (1 - fx) + byte(x1, y0) * fx;
    float const bottom = byte(x0, y1) * (1 - fx) + byte(x1, y1) * fx;
    colour[c] = top * (1 - fy) + bottom * fy;
  }
}

bool KX3DRayRender::_SeesSun(KXPoint3 const& from, KXVector3 const& direction) const {
  Ray shadow;
  shadow.Set(from, -direction);
  IntersectResult blocked;
  blocked.anyHit = 1;
  return Intersect(shadow, blocked, 1) != 0;
}

float KX3DRayRender::_SunLight(KXPoint3 const& p, KXVector3 const& normal, int depth, unsigned& counter) const {
  KXVector3 const s = sunDirections[0];
  // In a visibility cell the sun shines in only through its openings.
  if (!(s.z < 0) || (eyeCell.GetObject() && !_SunThroughOpenings(p - s * kSurfaceOffset, s))) return 0;
  KXPoint3 const towards = p - s * kSurfaceOffset;
  if (softShadowSamples == 0 || depth > 0) {
    ++counter;
    float const j = -normal.Dot(s);
    return j > 0 && _SeesSun(towards, s) ? j : 0;
  }
  // Soft shadows: rays towards points of the sun's disc, taken in turn.
  float sum = 0;
  for (int i = 0; i < softShadowSamples; ++i) {
    KXVector3 const& direction = sunDirections[counter & 255];
    ++counter;
    float const j = -normal.Dot(direction);
    if (j > 0 && _SeesSun(towards, direction)) sum += j;
  }
  return sum / float(softShadowSamples);
}

int KX3DRayRender::_TraceChild(Bounce const& bounce, KXVector3 const& direction, TraceRayArgs& sub) {
  Ray subRay;
  subRay.Set(bounce.point + direction * kSurfaceOffset, direction);
  subRay.spread = bounce.ray.spread;
  subRay.distance = bounce.ray.distance + bounce.hit.t;
  sub.ray = &subRay;
  sub.depth = bounce.args.depth + 1;
  sub.budget = bounce.budget - 1;
  sub.sampleCounter = &bounce.counter;
  sub.random = bounce.args.random;
  int const result = TraceRay(sub);
  sub.ray = nullptr;
  return result;
}

void KX3DRayRender::_Reflect(Bounce const& bounce, Material const& m, KXVector3 const& normal, float rho,
                             float* colour) {
  float const r = m.reflection * rho;
  if (!(r > 0)) return;
  KXVector3 const& d = bounce.direction;
  if (m.roughness < kMirrorRoughness) {
    KXVector3 const mirror = d - normal * (2 * normal.Dot(d));
    TraceRayArgs sub;
    if (_TraceChild(bounce, mirror, sub) == 0)
      for (int c = 0; c < 3; ++c) colour[c] += m.opacity * r * sub.colour[c];
    return;
  }
  int const count = std::max(1, int(r * m.opacity * m.roughness * kGlossyRays));
  float const weight = r * m.opacity / float(count);
  std::mt19937_64 own(seed ^ (uint64_t(bounce.hit.triangle) << 20) ^ bounce.counter);
  std::mt19937_64& random = bounce.args.random ? *bounce.args.random : own;
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int i = 0; i < count; ++i) {
    float const a = unit(random), b = unit(random), c = unit(random);
    KXVector3 n = normal + KXVector3(2 * c - 1, 2 * b - 1, 2 * a - 1) * (m.roughness * kGlossySpread);
    n.Normalize();
    KXVector3 const glossy = d - n * (2 * n.Dot(d));
    TraceRayArgs sub;
    if (_TraceChild(bounce, glossy, sub) == 0)
      for (int k = 0; k < 3; ++k) colour[k] += weight * sub.colour[k];
  }
}

int KX3DRayRender::TraceRay(TraceRayArgs& args) {
  args.colour[0] = args.colour[1] = args.colour[2] = 0;
  args.hitDistance = 0;
  Ray ray = *args.ray;
  unsigned localCounter = 0;
  unsigned& counter = args.sampleCounter ? *args.sampleCounter : localCounter;
  KXVector3 const d(ray.direction[0], ray.direction[1], ray.direction[2]);
  int const budget = args.budget;
  while (budget > 0) {
    IntersectResult hit;
    if (Intersect(ray, hit, 0)) break;
    args.hitDistance += hit.t;
    KXVector3 normal;
    KXUIFColor texture, indirect;
    float alpha, rho;
    KXVector2 uv;
    if (!GetNormalAndTexture(ray, hit, normal, texture, args.depth == 0 ? &indirect : nullptr, alpha, rho, uv,
                             &args)) {
      // A cut-out hole: go on behind it without using up the budget.
      for (int a = 0; a < 3; ++a) ray.origin[a] += (hit.t + kSurfaceOffset) * ray.direction[a];
      ray.distance += hit.t + kSurfaceOffset;
      continue;
    }
    Material const& m = materials[octree.triangles[size_t(hit.triangle)].word & MaterialMask];
    KXPoint3 const p(ray.origin[0] + hit.t * d.x, ray.origin[1] + hit.t * d.y, ray.origin[2] + hit.t * d.z);
    float const sun = _SunLight(p, normal, args.depth, counter);
    DirectLight(m, texture, indirect, ambient, sunColour, sun, args.colour);
    Bounce const bounce{args, ray, hit, d, p, budget, counter};
    // A translucent surface lets through what lies behind it.
    alpha *= m.opacity;
    if (alpha < 1) {
      TraceRayArgs sub;
      if (_TraceChild(bounce, d, sub) == 0)
        for (int c = 0; c < 3; ++c) args.colour[c] = args.colour[c] * alpha + sub.colour[c] * (1 - alpha);
    }
    _Reflect(bounce, m, normal, rho, args.colour);
    return 0;
  }
  if (background == BackgroundTransparent && args.depth == 0) return 1;
  if (sunDirections[0].z >= 0) return 0;
  _Environment(d, args.depth, args.colour);
  return 0;
}

void KX3DRayRender::ComputeRadiosity(KXPoint3 const& point, KXVector3 const& normal, KXUIFColor& colour) {
  ComputeRadiosity(point, normal, colour, radiosity);
}

void KX3DRayRender::ComputeRadiosity(KXPoint3 const& point, KXVector3 const& normal, KXUIFColor& colour,
                                     RadiosityMode mode) const {
  colour = KXUIFColor();
  if (mode != RadiosityNormal && mode != RadiosityPartial) return;
  KXPoint3 const q = point + normal;
  // Mode normal: the light counts only when nothing opaque lies between;
  // the ray runs along L unnormalised, so t below 1 stays before the light.
  auto hidden = [&](KXVector3 const& l) {
    if (mode != RadiosityNormal) return false;
    Ray ray;
    ray.Set(q, l);
    IntersectResult blocked;
    blocked.t = 0.999f;
    blocked.anyHit = 1;
    return Intersect(ray, blocked, 1) == 0;
  };
  float sum[3] = {0, 0, 0};
  for (Photon const& p : photons) {
    KXVector3 const l(p.position[0] - q.x, p.position[1] - q.y, p.position[2] - q.z);
    float const a = l.Dot(normal);
    if (a < 0.01f) continue;
    float const b = l.x * p.direction[0] + l.y * p.direction[1] + l.z * p.direction[2];
    if (b > -0.001f) continue;  // the photon faces away
    if (hidden(l)) continue;
    float const d = std::max(p.clamp, l.Dot(l));
    float const f = -(a * b) / (d * d);
    for (int c = 0; c < 3; ++c) sum[c] += f * p.colour[c];
  }
  for (PointLight const& light : pointLights) {
    KXVector3 const l(light.position[0] - q.x, light.position[1] - q.y, light.position[2] - q.z);
    float const a = l.Dot(normal);
    if (a < 0.01f) continue;
    if (hidden(l)) continue;
    float const length = l.GetLength();
    float const f = a / (length * length * length);
    for (int c = 0; c < 3; ++c) sum[c] += f * light.colour[c];
  }
  colour = KXUIFColor(sum[0], sum[1], sum[2]);
}

