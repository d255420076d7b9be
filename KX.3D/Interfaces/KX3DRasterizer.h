#pragma once
// KX3DRasterizer: the base of the software triangle rasterizers. It owns no
// pixels: it writes 0xAARRGGBB words into a colour buffer and reads and
// writes one float per pixel in a depth buffer, both handed in by its owner.
// It fixes the screen vertex, the scan-conversion scheme every derived class
// follows (sort by height, split at the middle vertex, walk rows, walk
// spans), the depth convention (1 at the near plane, 0 at the far plane and
// in a cleared buffer; a pixel passes when its depth is strictly greater)
// and the per-pixel services the spans share: colour arithmetic on the
// word's value, the contrast ramp, blend modes, perspective correction, the
// mip-level choice and the cube-map lookup.
//
// Pixel centres lie at integer coordinates; a pixel belongs to a span when
// its centre lies in [start, end) and to a band of rows when its row lies
// in [top, bottom), so triangles that share an edge never draw a pixel
// twice.

#include <bit>
#include <cmath>
#include <cstdint>

#include "KXObject.h"
#include "KXTypes.h"
#include "KXUIColor.h"
#include "KXUIImageData.h"
#include "KXVector3.h"

class KXUIImageMipmap;
class KX3DCubeMap;

class KX3DRasterizer : public KXObject {
 public:
  /// The screen vertex: position in pixels (rows grow downward), depth z
  /// (1 near, 0 far), colour 0xAARRGGBB, lighting term 0..255, texture
  /// coordinates divided by the eye depth, reflection direction.
  struct Vertex {
    float x = 0, y = 0, z = 0;
    uint32_t colour = 0;
    float light = 0;
    float s1 = 0, t1 = 0;
    float s2 = 0, t2 = 0;
    float rx = 0, ry = 0, rz = 0;
  };
  static_assert(sizeof(Vertex) == 48, "twelve 4-byte fields");

  /// Keeps both references (either may be null); z mode 0, blend mode 0,
  /// no textures, reflection colour 0xFFFFFFFF, size 0 x 0, identity ramp.
  KX3DRasterizer(R<KXUIImageData> const& colour, R<KXUIImageData> const& depth);
  ~KX3DRasterizer() override;
  KX3DRasterizer(KX3DRasterizer const&) = delete;
  KX3DRasterizer& operator=(KX3DRasterizer const&) = delete;

  /// Draws one triangle with the state current at the call.
  virtual void Triangle(Vertex const& a, Vertex const& b, Vertex const& c) = 0;

  /// Records the size, re-creates each existing buffer whose size differs,
  /// clears the whole depth buffer to 0 (on every call) and sets the clip
  /// maximum to the size. 0, or 1 with the buffer's error. The colour
  /// buffer is not cleared.
  [[nodiscard]] int Create(int width, int height);
  /// ramp[i] = int(powf(i / 255, exponent) * 255).
  void SetContrastColorRamp(float exponent);

  /// Per byte, all four: min(255, a + (b * c >> 8)).
  static uint32_t ColorAddMultiply(uint32_t a, uint32_t b, uint32_t c);
  /// Per byte, all four: (a * (256 - w) + b * w) >> 8, w in 0..256.
  static uint32_t Interpol(uint32_t a, uint32_t b, int w);
  /// The same with w = int((x - x0) * 256 / (x1 - x0)), kept in 0..256.
  static uint32_t Interpol(uint32_t a, uint32_t b, float x0, float x1, float x);
  /// src over dst by src's alpha s: colour bytes (dst * (256 - s) + src * s)
  /// >> 8; alpha dst + s - dst * s / 255.
  static uint32_t Blend(uint32_t dst, uint32_t src);
  /// Per byte, all four: (t * c) >> 8 (a texel modulating a colour).
  static uint32_t Modulate(uint32_t texel, uint32_t colour);
  /// The cube face of direction r and its coordinates s, t in -1..1; |x|
  /// (then |y|) must be strictly the largest to win.
  static void GetOnFace(KXVector3 const& r, int& face, float& s, float& t);
  /// The level of an n-level chain for a change D of the texture
  /// coordinate per pixel: the level where a pixel covers 0.84 to 1.68
  /// texels, 0 when even level 0 is coarser, n - 1 for n = 1.
  static int ChooseMipLevel(int levels, float d);
  /// The column (or row) of a texel coordinate with repeat: its integer
  /// part toward zero, taken into 0..size - 1.
  static int WrapTexel(float v, int size);

  /// The eye depth of a depth value: far at 0, near at 1.
  float EyeDepth(float z) const { return -nearTimesFar / ((1 - z) * (farMinusNear) - far); }
  /// The cube-map texel of a reflection direction (0 without a face).
  uint32_t CubeTexel(float rx, float ry, float rz) const;
  /// The red, green and blue bytes through the colour ramp.
  uint32_t Ramp(uint32_t c) const {
    return (c & 0xFF000000u) | uint32_t(colourRamp[(c >> 16) & 0xFF]) << 16 |
           uint32_t(colourRamp[(c >> 8) & 0xFF]) << 8 | colourRamp[c & 0xFF];
  }
  /// The blend mode on colour over dst: false when the pixel is discarded
  /// (mode 2, alpha below 128); modes 0 and 1 mix a non-opaque colour.
  bool ApplyBlend(uint32_t& colour, uint32_t dst) const;

  int zMode = 0;
  int blendMode = 0;
  KXUIImageMipmap* mipmapTexture1 = nullptr;
  KXUIImageMipmap* mipmapTexture2 = nullptr;
  KXUIImageData* texture1 = nullptr;
  KXUIImageData* texture2 = nullptr;
  KX3DCubeMap* cubeMap = nullptr;
  uint32_t reflectionColour = 0xFFFFFFFFu;
  unsigned char colourRamp[256] = {};
  R<KXUIImageData> colourBuffer;
  R<KXUIImageData> depthBuffer;
  int width = 0, height = 0;
  float near = 0, far = 0;
  float nearTimesFar = 0, farMinusNear = 0;
  float clipXMin = 0, clipXMax = 0, clipYMin = 0, clipYMax = 0;

 protected:
  /// Attributes interpolated along edges besides x and z.
  enum Attribute : unsigned { kColour = 1, kLight = 2, kTexture1 = 4, kTexture2 = 8, kReflection = 16 };
  /// The texture and reflection attributes the current state needs.
  unsigned TextureAttributes() const;
  /// a + (b - a) * t on x, z and the chosen attributes (others 0).
  static Vertex Lerp(Vertex const& a, Vertex const& b, float t, unsigned attributes);

  /// The pixels of a span: x in [first, end), its row, k = 1 / (b.x - a.x)
  /// and t0 = (first - a.x) * k.
  struct Span {
    int first, end, row;
    float k, t0;
  };
  /// Span bounds within the clip rectangle and the buffers: false when
  /// the span has no pixel.
  bool BeginSpan(Vertex const& a, Vertex const& b, Span& span) const;

  /// The scheme: orders the vertices by height, splits at the middle one
  /// and calls line(start, end) for every row within the clip rectangle.
  /// Each side's row point is interpolated along its own edge (the same, in
  /// exact arithmetic, as stepping from the point the middle height cuts on
  /// the long edge), which keeps shared edges exact in floats.
  template <class Line>
  void ScanTriangle(Vertex const& a, Vertex const& b, Vertex const& c, unsigned attributes, Line&& line) const;

  /// The image a span samples: the level of the mip-mapped texture chosen
  /// from the change per pixel of the true coordinates (s, t times the eye
  /// depths da, db at the span's ends, k = 1 / span length), else the plain
  /// texture; null when it has no pixels.
  static KXUIImageData const* SpanImage(KXUIImageMipmap const* mipmap, KXUIImageData const* plain, float da,
                                        float db, float sa, float sb, float ta, float tb, float k);

  /// The pixels of a buffer that has the rasterizer's size, else null.
  static KXUIColor* PixelsOf(KXUIImageData const* buffer, int w, int h) {
    return buffer && buffer->GetWidth() == w && buffer->GetHeight() == h ? buffer->GetPixels() : nullptr;
  }
  KXUIColor* ColourPixels() const { return PixelsOf(colourBuffer.Get(), width, height); }
  KXUIColor* DepthPixels() const { return PixelsOf(depthBuffer.Get(), width, height); }

  static float LoadDepth(KXUIColor const* p) { return std::bit_cast<float>(p->value); }
  static void StoreDepth(KXUIColor* p, float z) { p->value = std::bit_cast<uint32_t>(z); }

 private:
  // The rows between upper.y and lower.y, the short edge upper-lower on
  // one side and the long edge top-bottom on the other.
  template <class Line>
  void FlatTriangle(Vertex const& top, Vertex const& mid, Vertex const& bottom, Vertex const& upper,
                    Vertex const& lower, bool longLeft, unsigned attributes, Line& line) const;
  // The point of an edge at row y, always interpolated from its upper end
  // so that the two triangles sharing an edge find the same x on every row.
  static Vertex EdgeAt(Vertex const& upper, Vertex const& lower, float y, unsigned attributes) {
    Vertex v = Lerp(upper, lower, (y - upper.y) / (lower.y - upper.y), attributes);
    v.y = y;
    return v;
  }
};

template <class Line>
void KX3DRasterizer::ScanTriangle(Vertex const& a, Vertex const& b, Vertex const& c, unsigned attributes,
                                  Line&& line) const {
  Vertex const *top, *mid, *bottom;
  if (a.y <= b.y && a.y <= c.y) {
    if (b.y < c.y) top = &a, mid = &b, bottom = &c;
    else top = &a, mid = &c, bottom = &b;
  } else if (b.y <= c.y && a.y >= b.y) {
    if (a.y < c.y) top = &b, mid = &a, bottom = &c;
    else top = &b, mid = &c, bottom = &a;
  } else {
    if (a.y < b.y) top = &c, mid = &a, bottom = &b;
    else top = &c, mid = &b, bottom = &a;
  }
  // No height (or a position that is not a number): no rows.
  if (!(bottom->y > top->y)) return;
  // The long edge's point at the middle height decides which side it is.
  float const t = (mid->y - top->y) / (bottom->y - top->y);
  bool const longLeft = !((1 - t) * top->x + t * bottom->x > mid->x);
  FlatTriangle(*top, *mid, *bottom, *top, *mid, longLeft, attributes, line);
  FlatTriangle(*top, *mid, *bottom, *mid, *bottom, longLeft, attributes, line);
}

template <class Line>
void KX3DRasterizer::FlatTriangle(Vertex const& top, Vertex const& mid, Vertex const& bottom, Vertex const& upper,
                                  Vertex const& lower, bool longLeft, unsigned attributes, Line& line) const {
  float y = std::fmax(std::fmax(clipYMin, std::ceil(upper.y)), 0.0f);
  float const limit = std::fmin(std::fmin(clipYMax, lower.y), float(height));
  bool const sameColour = top.colour == mid.colour && top.colour == bottom.colour;
  for (; y < limit; y += 1) {
    Vertex on = EdgeAt(top, bottom, y, attributes);
    Vertex off = EdgeAt(upper, lower, y, attributes);
    if (attributes & kColour) {
      if (sameColour) {
        on.colour = off.colour = top.colour;
      } else {
        on.colour = Interpol(top.colour, bottom.colour, top.y, bottom.y, y);
        off.colour = Interpol(upper.colour, lower.colour, upper.y, lower.y, y);
      }
    }
    if (longLeft) line(on, off);
    else line(off, on);
  }
}
