#include "KX3DRasterizer.h"

#include <algorithm>

#include "KX3DCubeMap.h"
#include "KXUIImageMipmap.h"

KX3DRasterizer::KX3DRasterizer(R<KXUIImageData> const& colour, R<KXUIImageData> const& depth)
    : colourBuffer(colour), depthBuffer(depth) {
  SetContrastColorRamp(1);
}

KX3DRasterizer::~KX3DRasterizer() = default;

int KX3DRasterizer::Create(int w, int h) {
  width = w;
  height = h;
  if (KXUIImageData* colour = colourBuffer.Get()) {
    if (colour->GetWidth() != w || colour->GetHeight() != h) {
      if (colour->Create(w, h)) return 1;
    }
  }
  if (KXUIImageData* depth = depthBuffer.Get()) {
    if (depth->GetWidth() != w || depth->GetHeight() != h) {
      if (depth->Create(w, h)) return 1;
    }
    (void)depth->Fill(KXUIColor(0));
  }
  clipXMax = float(w);
  clipYMax = float(h);
  return 0;
}

void KX3DRasterizer::SetContrastColorRamp(float exponent) {
  for (int i = 0; i < 256; ++i)
    colourRamp[i] = static_cast<unsigned char>(int(powf(float(i) / 255.0f, exponent) * 255.0f));
}

uint32_t KX3DRasterizer::ColorAddMultiply(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t const v = ((a >> shift) & 0xFF) + ((((b >> shift) & 0xFF) * ((c >> shift) & 0xFF)) >> 8);
    out |= std::min(v, 255u) << shift;
  }
  return out;
}

uint32_t KX3DRasterizer::Interpol(uint32_t a, uint32_t b, int w) {
  uint32_t const wb = uint32_t(w), wa = 256u - wb;
  // Two bytes at a time: each product stays below 2^16 within its lane.
  uint32_t const lo = (((a & 0x00FF00FFu) * wa + (b & 0x00FF00FFu) * wb) >> 8) & 0x00FF00FFu;
  uint32_t const hi = (((a >> 8) & 0x00FF00FFu) * wa + ((b >> 8) & 0x00FF00FFu) * wb) & 0xFF00FF00u;
  return lo | hi;
}

uint32_t KX3DRasterizer::Interpol(uint32_t a, uint32_t b, float x0, float x1, float x) {
  float const w = (x - x0) * 256.0f / (x1 - x0);
  // Only weights within 0..256 are meaningful; a position outside the
  // segment (or a zero-length one) is kept at its nearer end.
  int const iw = w >= 256.0f ? 256 : w > 0.0f ? int(w) : 0;
  return Interpol(a, b, iw);
}

uint32_t KX3DRasterizer::Blend(uint32_t dst, uint32_t src) {
  uint32_t const s = src >> 24, d = dst >> 24;
  uint32_t out = ((d + s - (d * s) / 255u) & 0xFF) << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t const v = (((dst >> shift) & 0xFF) * (256u - s) + ((src >> shift) & 0xFF) * s) >> 8;
    out |= (v & 0xFF) << shift;
  }
  return out;
}

uint32_t KX3DRasterizer::Modulate(uint32_t texel, uint32_t colour) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8)
    out |= ((((texel >> shift) & 0xFF) * ((colour >> shift) & 0xFF)) >> 8) << shift;
  return out;
}

void KX3DRasterizer::GetOnFace(KXVector3 const& r, int& face, float& s, float& t) {
  KX3DCubeMap::GetOnFace(r, face, s, t);
}

int KX3DRasterizer::ChooseMipLevel(int levels, float d) {
  int i = levels - 1, j = levels - 1;
  while (d < 1.68f && j >= 0) {
    d *= 2;
    i = j;
    --j;
  }
  return i < 0 ? 0 : i;
}

int KX3DRasterizer::WrapTexel(float v, int size) {
  if (size <= 0) return 0;
  // Far beyond any texture the integer part is out of range; the
  // remainder by the size keeps the repeat there.
  if (!(std::fabs(v) < 1.0e9f)) {
    if (!std::isfinite(v)) return 0;
    v = std::fmod(v, float(size));
  }
  int i = int(v) % size;
  if (i < 0) i += size;
  return i;
}

uint32_t KX3DRasterizer::CubeTexel(float rx, float ry, float rz) const {
  int face = 0;
  float s = 0, t = 0;
  GetOnFace(KXVector3(rx, ry, rz), face, s, t);
  KXUIImageData const& image = cubeMap->faces[face];
  int const w = image.GetWidth(), h = image.GetHeight();
  if (w <= 0 || h <= 0 || !std::isfinite(s) || !std::isfinite(t)) return 0;
  int column = int((1 + s) * (float(w / 2) - 0.5f));
  int row = int((1 + t) * (float(h / 2) - 0.5f));
  column = std::clamp(column, 0, w - 1);
  row = std::clamp(row, 0, h - 1);
  return image.At(column, row).value;
}

bool KX3DRasterizer::ApplyBlend(uint32_t& colour, uint32_t dst) const {
  uint32_t const a = colour >> 24;
  if (blendMode == 2) return a >= 128;
  if (a == 255) return true;
  colour = blendMode == 1 ? Blend(dst, colour) : Interpol(dst, colour, int(a));
  return true;
}

unsigned KX3DRasterizer::TextureAttributes() const {
  unsigned attributes = 0;
  if (mipmapTexture1 || texture1) attributes |= kTexture1;
  if (mipmapTexture2 || texture2) attributes |= kTexture2;
  if (cubeMap) attributes |= kReflection;
  return attributes;
}

KX3DRasterizer::Vertex KX3DRasterizer::Lerp(Vertex const& a, Vertex const& b, float t, unsigned attributes) {
  float const u = 1 - t;
  Vertex v;
  v.x = u * a.x + t * b.x;
  v.z = u * a.z + t * b.z;
  if (attributes & kLight) v.light = u * a.light + t * b.light;
  if (attributes & kTexture1) {
    v.s1 = u * a.s1 + t * b.s1;
    v.t1 = u * a.t1 + t * b.t1;
  }
  if (attributes & kTexture2) {
    v.s2 = u * a.s2 + t * b.s2;
    v.t2 = u * a.t2 + t * b.t2;
  }
  if (attributes & kReflection) {
    v.rx = u * a.rx + t * b.rx;
    v.ry = u * a.ry + t * b.ry;
    v.rz = u * a.rz + t * b.rz;
  }
  return v;
}

bool KX3DRasterizer::BeginSpan(Vertex const& a, Vertex const& b, Span& span) const {
  if (!(b.x > a.x) || !(a.y >= 0) || !(a.y < float(height))) return false;
  float const start = std::fmax(std::fmax(clipXMin, std::ceil(a.x)), 0.0f);
  float const stop = std::fmin(std::fmin(clipXMax, b.x), float(width));
  if (!(start < stop)) return false;
  span.first = int(start);
  // The last pixel is the largest integer below stop.
  span.end = int(std::ceil(stop));
  span.row = int(a.y);
  span.k = 1.0f / (b.x - a.x);
  span.t0 = (start - a.x) * span.k;
  return true;
}

KXUIImageData const* KX3DRasterizer::SpanImage(KXUIImageMipmap const* mipmap, KXUIImageData const* plain, float da,
                                               float db, float sa, float sb, float ta, float tb, float k) {
  KXUIImageData const* image = plain;
  if (mipmap && mipmap->levels.GetCount() > 0) {
    float const slope = std::fmax(std::fabs(db * sb - da * sa), std::fabs(db * tb - da * ta)) * k;
    image = mipmap->levels[ChooseMipLevel(int(mipmap->levels.GetCount()), slope)].Get();
  }
  return image && image->GetPixels() ? image : nullptr;
}
