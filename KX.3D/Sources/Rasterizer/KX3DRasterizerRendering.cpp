#include "KX3DRasterizerRendering.h"

#include "KX3DCubeMap.h"

void KX3DRasterizerRendering::Triangle(Vertex const& a, Vertex const& b, Vertex const& c) {
  ScanTriangle(a, b, c, kColour | TextureAttributes(), [this](Vertex const& s, Vertex const& e) { Line(s, e); });
}

void KX3DRasterizerRendering::Line(Vertex const& a, Vertex const& b) {
  Span span;
  if (!BeginSpan(a, b, span)) return;
  KXUIColor* colours = ColourPixels();
  if (!colours) return;
  KXUIColor* depths = zMode == 2 ? nullptr : DepthPixels();
  float const k = span.k, t0 = span.t0, u0 = 1 - t0;
  uint32_t const spanColour = a.colour == b.colour ? a.colour : Interpol(a.colour, b.colour, int(t0 * 256));

  float const da = EyeDepth(a.z), db = EyeDepth(b.z);
  KXUIImageData const* const image1 = SpanImage(mipmapTexture1, texture1, da, db, a.s1, b.s1, a.t1, b.t1, k);
  KXUIImageData const* const image2 = SpanImage(mipmapTexture2, texture2, da, db, a.s2, b.s2, a.t2, b.t2, k);
  // Coordinates in texels of the span's images.
  float const w1 = image1 ? float(image1->GetWidth()) : 0, h1 = image1 ? float(image1->GetHeight()) : 0;
  float const w2 = image2 ? float(image2->GetWidth()) : 0, h2 = image2 ? float(image2->GetHeight()) : 0;
  float s1 = (u0 * a.s1 + t0 * b.s1) * w1, ds1 = (b.s1 - a.s1) * k * w1;
  float t1 = (u0 * a.t1 + t0 * b.t1) * h1, dt1 = (b.t1 - a.t1) * k * h1;
  float s2 = (u0 * a.s2 + t0 * b.s2) * w2, ds2 = (b.s2 - a.s2) * k * w2;
  float t2 = (u0 * a.t2 + t0 * b.t2) * h2, dt2 = (b.t2 - a.t2) * k * h2;
  bool const cube = cubeMap != nullptr;
  float rx = u0 * a.rx + t0 * b.rx, drx = (b.rx - a.rx) * k;
  float ry = u0 * a.ry + t0 * b.ry, dry = (b.ry - a.ry) * k;
  float rz = u0 * a.rz + t0 * b.rz, drz = (b.rz - a.rz) * k;
  float z = u0 * a.z + t0 * b.z, dz = (b.z - a.z) * k;

  long const offset = long(span.row) * width + span.first;
  KXUIColor* p = colours + offset;
  KXUIColor* zp = depths ? depths + offset : nullptr;
  for (int x = span.first; x < span.end;
       ++x, ++p, zp = zp ? zp + 1 : nullptr, z += dz, s1 += ds1, t1 += dt1, s2 += ds2, t2 += dt2, rx += drx,
           ry += dry, rz += drz) {
    if (zp && LoadDepth(zp) >= z) continue;
    uint32_t colour = spanColour;
    if (image1 || image2) {
      float const d = EyeDepth(z);
      if (image1) {
        int const w = image1->GetWidth(), h = image1->GetHeight();
        colour = Modulate(image1->At(WrapTexel(s1 * d, w), WrapTexel(t1 * d, h)).value, colour);
      }
      if (image2) {
        int const w = image2->GetWidth(), h = image2->GetHeight();
        colour = Modulate(image2->At(WrapTexel(s2 * d, w), WrapTexel(t2 * d, h)).value, colour);
      }
    }
    if (!ApplyBlend(colour, p->value)) continue;
    if (cube) colour = ColorAddMultiply(colour, reflectionColour, CubeTexel(rx, ry, rz));
    p->value = Ramp(colour);
    if (zp && zMode == 0) StoreDepth(zp, z);
  }
}
