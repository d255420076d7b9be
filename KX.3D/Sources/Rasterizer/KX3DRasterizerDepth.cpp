#include "KX3DRasterizerDepth.h"

void KX3DRasterizerDepth::Triangle(Vertex const& a, Vertex const& b, Vertex const& c) {
  if (zMode == 2) return;
  ScanTriangle(a, b, c, 0, [this](Vertex const& s, Vertex const& e) { Line(s, e); });
}

void KX3DRasterizerDepth::Line(Vertex const& a, Vertex const& b) {
  Span span;
  if (!BeginSpan(a, b, span)) return;
  KXUIColor* depth = DepthPixels();
  if (!depth) return;
  float const dz = (b.z - a.z) * span.k;
  float z = (1 - span.t0) * a.z + span.t0 * b.z;
  KXUIColor* p = depth + span.row * width + span.first;
  for (int x = span.first; x < span.end; ++x, ++p, z += dz) {
    if (LoadDepth(p) >= z) continue;
    if (zMode == 0) StoreDepth(p, z);
  }
}
