#pragma once
// KX3DRasterizerDepth: writes depth only (the scene seen from the sun into
// the shadow map). Interpolates x and z; never touches the colour buffer,
// which may be null. z mode 0 tests and writes, 1 only tests, 2 draws
// nothing.

#include "KX3DRasterizer.h"

class KX3DRasterizerDepth : public KX3DRasterizer {
 public:
  using KX3DRasterizer::KX3DRasterizer;
  void Triangle(Vertex const& a, Vertex const& b, Vertex const& c) override;

 private:
  void Line(Vertex const& a, Vertex const& b);
};
