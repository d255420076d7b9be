#pragma once
// KXUIPainter3D: the 2D painter that draws into a 3D painter while it paints
// a scene (plan symbols, sketches, texts and images in the 3D view). Every
// 2D call becomes 3D draw calls in the plane z = 0: a 2D point (x, y) goes
// through the current 2D transform to (a x + c y + tx, b x + d y + ty, 0),
// with lighting and the depth test off, so that 2D drawings lie over what
// is drawn already, in call order. Text is laid out and rasterised by the
// raster 2D painter (Cairo and Pango) into an image drawn as a textured
// rectangle. It does not clip, and its fills use the current colour only
// (a gradient's rectangle and second colour are kept, not drawn).

#include "KX3DMaterial.h"
#include "KXTransform3.h"
#include "KXUIPainter.h"

class KX3DPainter;

class KXUIPainter3D : public KXUIPainter {
  KX_DECLARE_TYPE()

 public:
  /// Puts the painter in unlit mode without depth test or depth write.
  explicit KXUIPainter3D(KX3DPainter& painter);
  ~KXUIPainter3D() override;
  KXUIPainter3D(KXUIPainter3D const&) = delete;
  KXUIPainter3D& operator=(KXUIPainter3D const&) = delete;

  using KXUIPainter::DrawImage;
  using KXUIPainter::GetTextSize;

  /// Measured by the shared raster painter.
  void GetTextSize(KXUIFont const& font, KXString const& text, KXVector2& size) override;
  /// The colour goes into the colour material, given to the 3D painter after
  /// a blank one so that it sees the change; the gradient rectangle empties.
  void SetColor(KXUIColor const& color) override;
  /// Keeps the rectangle and the second colour; the first becomes current.
  void SetGradient(KXRect const& rect, KXUIColor const& first, KXUIColor const& second) override;
  void SetFont(KXUIFont const& font) override { _font = font; }
  void FillRect(KXRect const& rect) override;
  void DrawRect(KXRect const& rect) override;
  /// The text rasterised by the raster painter into the shared text image
  /// (the rectangle's size, cleared to transparent), drawn at the
  /// rectangle's corner; nothing for an empty text or an inverted rectangle.
  void DrawText(KXString const& text, KXRect const& rect, int attachment, int wrap) override;
  void GetTextSize(KXString const& text, KXVector2& size) override { GetTextSize(_font, text, size); }
  void DrawImage(R<KXUIImage> const& image, KXPoint2 const& point) override;
  /// The source part of the image as a textured rectangle over the target,
  /// the 3D painter's material restored afterwards; the mode is not used.
  void DrawImage(R<KXUIImage> const& image, KXRect const& source, KXRect const& target, ScaleMode mode) override;
  void DrawImage(R<KXUIImage> const&, KXRect const&, KXPoint2 const*) override {}
  void DrawLine(KXPoint2 const& from, KXPoint2 const& to, KXFloat width) override;
  /// Each pair of consecutive points as a separate line in the 3D painter's
  /// current material; the width is not used.
  void DrawPolyline(KXPoint2 const* points, int count, KXFloat width) override;
  /// A fan over the points; nothing below 3 points.
  void FillPolyline(KXPoint2 const* points, int count) override;
  void FillTriangles(KXPoint2 const* points, int const* indices, int count) override;
  /// A 2 x 2 image of the two colours (top row, bottom row) stretched over
  /// the rectangle: the texture filtering makes the shading.
  void FillGrandientVertical(KXRect const& rect, KXUIColor const& top, KXUIColor const& bottom) override;
  void SetRenderingMethod(TextRenderingMethod) override {}
  void Clear(KXUIColor const&) override {}
  /// The 2D lengths of one screen pixel along x and y at the point.
  KXVector2 GetPixelRatio(KXPoint2 const& point) override;
  /// Stores the 2D matrix and lifts it to 3D: 0.
  [[nodiscard]] int ApplyMatrix(KXTransform2 const& matrix) override;
  [[nodiscard]] int ApplyClipping(KXRect const&) override { return 0; }
  [[nodiscard]] int ApplyClippingNone() override { return 0; }

  /// The shared raster painter that measures texts, made on first use.
  static R<KXUIPainter> GetFontRendering();

  /// The 2D point lifted into the plane z = 0 through the current matrix.
  KXPoint3 Lift(KXPoint2 const& point) const;
  KXTransform3 const& GetMatrix3D() const { return _matrix3D; }
  KXRect const& GetGradientRect() const { return _gradientRect; }
  KX3DMaterial const& GetColorMaterial() const { return _colorMaterial; }
  KX3DMaterial const& GetGradientMaterial() const { return _gradientMaterial; }

 private:
  /// A fan of the points with the normal, in the current material.
  void _Fan(KXPoint2 const* points, int count, KXVector3 const& normal);

  KX3DPainter& _painter;
  KX3DMaterial _colorMaterial;
  KX3DMaterial _gradientMaterial;
  KXRect _gradientRect{1, 1, -1, -1};
  KXUIFont _font;
  KXTransform3 _matrix3D;
  KXTransform2 _matrix2D;
};
