#pragma once
// KXUIPainterGDI_Quartz: the raster back end of the 2D painter (its
// registered name is kept, as scripts and factories name it). It draws with
// Cairo into the bitmap of a KXUIImage (every painted widget is drawn into an
// image, and images copy and fill themselves through it) or onto a printed
// page, and lays out, measures and draws text with Pango. Built without a
// target it only measures text, on a shared scratch image.
//
// Device points are the painter's points times its matrix; rectangles map
// their two corners. Lines are stroked in device units, their widths scaled
// by the length of the image of (1, 1) (√2 under the identity). Rectangle
// outlines lie half a unit right of and below their corners, a clip
// (x0, y0, x1, y1) covers x0 to x1 + 1 and y0 − 1 to y1, and text keeps a
// margin of 0.1 × its size on each side and 0.5 × its size below each line
// and the whole: the conventions of the surfaces this painter's drawings
// were made for. The colour before the first SetColor is opaque black.

#include <memory>

#include "KXUIPainter.h"

class KXPlatBitmap;
class KXPlatCanvas;
class KXUIPrintContext;

/// While non-zero, images are drawn without interpolation whatever the scale
/// mode asked (animations set it while they run).
extern int KXUIPainterGDIDisableScaleNice;

class KXUIPainterGDI_Quartz : public KXUIPainter {
  KX_DECLARE_TYPE()

 public:
  /// A measuring painter, on the shared scratch image.
  KXUIPainterGDI_Quartz();
  /// A painter on the image (counted as modified); with a null image it
  /// draws and measures nothing.
  explicit KXUIPainterGDI_Quartz(R<KXUIImage> const& image);
  /// A painter on the print context's current page, in device units of its
  /// resolution; nothing to draw on outside a page.
  explicit KXUIPainterGDI_Quartz(KXUIPrintContext& context);
  ~KXUIPainterGDI_Quartz() override;

  using KXUIPainter::DrawImage;
  using KXUIPainter::GetTextSize;

  /// Lines broken at size.x − 0.2 × the font size: the widest line plus 0.2 ×
  /// the size, and the lines' heights plus 0.5 × the size. Unchanged without
  /// a surface.
  void GetTextSize(KXUIFont const& font, KXString const& text, KXVector2& size) override;
  void SetColor(KXUIColor const& color) override;
  /// Makes the second colour current.
  void SetGradient(KXRect const& rect, KXUIColor const& first, KXUIColor const& second) override;
  void SetFont(KXUIFont const& font) override { _font = font; }
  void FillRect(KXRect const& rect) override;
  void DrawRect(KXRect const& rect) override;
  /// The measured box placed in the rectangle, its lines drawn from the
  /// bottom up.
  void DrawText(KXString const& text, KXRect const& rect, int attachment, int wrap) override;
  void GetTextSize(KXString const& text, KXVector2& size) override { GetTextSize(_font, text, size); }
  /// The whole image at its natural size under the matrix, its corner at the
  /// point taken down to whole units.
  void DrawImage(R<KXUIImage> const& image, KXPoint2 const& point) override;
  void DrawImage(R<KXUIImage> const& image, KXRect const& source, KXRect const& target, ScaleMode mode) override;
  void DrawImage(R<KXUIImage> const&, KXRect const&, KXPoint2 const*) override {}
  void DrawLine(KXPoint2 const& from, KXPoint2 const& to, KXFloat width) override;
  void DrawPolyline(KXPoint2 const* points, int count, KXFloat width) override;
  /// Filled by the non-zero winding rule.
  void FillPolyline(KXPoint2 const* points, int count) override;
  void FillTriangles(KXPoint2 const* points, int const* indices, int count) override;
  /// The upper half in the top colour, the lower half shaded from a quarter
  /// to three quarters of the way to the bottom colour.
  void FillGrandientVertical(KXRect const& rect, KXUIColor const& top, KXUIColor const& bottom) override;
  void SetRenderingMethod(TextRenderingMethod method) override { _renderingMethod = method; }
  /// The whole surface, without the matrix, under the clip (even an empty
  /// one).
  void Clear(KXUIColor const& color) override;
  [[nodiscard]] int ApplyMatrix(KXTransform2 const& matrix) override;
  [[nodiscard]] int ApplyClipping(KXRect const& clip) override;
  [[nodiscard]] int ApplyClippingNone() override;

  TextRenderingMethod GetRenderingMethod() const { return _renderingMethod; }

 private:
  KXPlatCanvas* Canvas();
  KXPlatCanvas* DrawingCanvas();
  KXPoint2 Map(KXPoint2 const& p) const { return _matrix * p; }
  KXFloat LineScale() const;
  void UseColor(KXPlatCanvas& canvas) const;
  void UseMatrix(KXPlatCanvas& canvas) const;
  void PathOf(KXPlatCanvas& canvas, KXPoint2 const* points, int count) const;

  TextRenderingMethod _renderingMethod = RenderingDefault;
  KXTransform2 _matrix;
  R<KXUIImage> _image;
  KXFloat _red = 0, _green = 0, _blue = 0, _alpha = 1;
  KXUIFont _font;
  KXFloat _height = 0;
  KXPlatCanvas* _page = nullptr;
  KXFloat _pageWidth = 0, _pageHeight = 0;
  int _clipNotEmpty = 1;
  // The canvas on the image's bitmap, made again when the image gets a new
  // one; the clip applied last, to apply to it.
  std::unique_ptr<KXPlatCanvas> _canvas;
  void* _canvasSurface = nullptr;
  bool _clipped = false;
  KXRect _clip;
};
