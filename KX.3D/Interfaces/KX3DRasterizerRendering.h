#pragma once
// KX3DRasterizerRendering: the rasterizer of the interactive image. It
// favours speed: textures are sampled at the nearest texel with repeat, and
// a span's colour is fixed at its first pixel (colours change from row to
// row only).

#include "KX3DRasterizer.h"

class KX3DRasterizerRendering : public KX3DRasterizer {
 public:
  using KX3DRasterizer::KX3DRasterizer;
  void Triangle(Vertex const& a, Vertex const& b, Vertex const& c) override;

 private:
  void Line(Vertex const& a, Vertex const& b);
};
