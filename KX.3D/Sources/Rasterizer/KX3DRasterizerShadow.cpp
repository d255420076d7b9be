#include "KX3DRasterizerShadow.h"

#include "KX3DCubeMap.h"

void KX3DRasterizerShadow::Triangle(Vertex const& a, Vertex const& b, Vertex const& c) {
  ScanTriangle(a, b, c, kColour | kLight | TextureAttributes(),
               [this](Vertex const& s, Vertex const& e) { Line(s, e); });
}

void KX3DRasterizerShadow::Line(Vertex const& a, Vertex const& b) {
  Span span;
  if (!BeginSpan(a, b, span)) return;
  KXUIColor* colours = ColourPixels();
  if (!colours) return;
  KXUIColor* depths = zMode == 2 ? nullptr : DepthPixels();
  float const k = span.k, t0 = span.t0, u0 = 1 - t0;
  bool const sameColour = a.colour == b.colour;
  float weight = t0 * 256, dweight = 256 * k;
  float light = u0 * a.light + t0 * b.light, dlight = (b.light - a.light) * k;

  float const da = EyeDepth(a.z), db = EyeDepth(b.z);
  KXUIImageData const* const image1 = SpanImage(mipmapTexture1, texture1, da, db, a.s1, b.s1, a.t1, b.t1, k);
  KXUIImageData const* const image2 = SpanImage(mipmapTexture2, texture2, da, db, a.s2, b.s2, a.t2, b.t2, k);
  float s1 = u0 * a.s1 + t0 * b.s1, ds1 = (b.s1 - a.s1) * k;
  float t1 = u0 * a.t1 + t0 * b.t1, dt1 = (b.t1 - a.t1) * k;
  float s2 = u0 * a.s2 + t0 * b.s2, ds2 = (b.s2 - a.s2) * k;
  float t2 = u0 * a.t2 + t0 * b.t2, dt2 = (b.t2 - a.t2) * k;
  bool const cube = cubeMap != nullptr;
  float rx = u0 * a.rx + t0 * b.rx, drx = (b.rx - a.rx) * k;
  float ry = u0 * a.ry + t0 * b.ry, dry = (b.ry - a.ry) * k;
  float rz = u0 * a.rz + t0 * b.rz, drz = (b.rz - a.rz) * k;
  float z = u0 * a.z + t0 * b.z, dz = (b.z - a.z) * k;

  long const offset = long(span.row) * width + span.first;
  KXUIColor* p = colours + offset;
  KXUIColor* zp = depths ? depths + offset : nullptr;
  for (int x = span.first; x < span.end; ++x, ++p, zp = zp ? zp + 1 : nullptr, z += dz, weight += dweight,
           light += dlight, s1 += ds1, t1 += dt1, s2 += ds2, t2 += dt2, rx += drx, ry += dry, rz += drz) {
    if (zp && LoadDepth(zp) >= z) continue;
    uint32_t colour = sameColour ? a.colour : Interpol(a.colour, b.colour, int(std::fmin(std::fmax(weight, 0.f), 256.f)));
    if (image1 || image2) {
      float const d = EyeDepth(z);
      if (image1) colour = Modulate(image1->GetPixelInterpol(s1 * d, t1 * d).value, colour);
      if (image2) colour = Modulate(image2->GetPixelInterpol(s2 * d, t2 * d).value, colour);
    }
    if (!ApplyBlend(colour, p->value)) continue;
    if (cube) colour = ColorAddMultiply(colour, reflectionColour, CubeTexel(rx, ry, rz));
    colour = Ramp(colour);
    // The alpha byte carries the lighting term; a pixel drawn without depth
    // write over a covered pixel keeps the covered one's.
    uint32_t alpha;
    if (zp && zMode == 1 && LoadDepth(zp) != 0)
      alpha = p->value >> 24;
    else
      alpha = uint32_t(int(std::fmin(std::fmax(light, 0.f), 255.f)));
    p->value = (colour & 0x00FFFFFFu) | alpha << 24;
    if (zp && zMode == 0) StoreDepth(zp, z);
  }
}
