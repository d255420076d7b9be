#pragma once
// KX3DRasterizerShadow: the colour image of the shadowed quality pass. It
// interpolates colours per pixel, samples textures bilinearly and stores
// each pixel's lighting term (the vertices' light field) in the alpha byte,
// where the pass reads it to light the pixel and test it against the sun's
// depth map. Untouched background keeps alpha 0.

#include "KX3DRasterizer.h"

class KX3DRasterizerShadow : public KX3DRasterizer {
 public:
  using KX3DRasterizer::KX3DRasterizer;
  void Triangle(Vertex const& a, Vertex const& b, Vertex const& c) override;

 private:
  void Line(Vertex const& a, Vertex const& b);
};
