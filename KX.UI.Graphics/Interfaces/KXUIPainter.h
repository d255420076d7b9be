#pragma once
// KXUIPainter: the interface through which every 2D surface is drawn:
// painted widgets, the plan and its presenters, printed pages and exported
// PDF plans. It keeps a stack of drawing states (a transform into device
// coordinates and a device-space clip rectangle per state) and leaves the
// primitives to back ends: the raster painter (KXUIPainterGDI_Quartz, on Cairo
// and Pango) and the PDF painter (KXUIPainterPDF). On top of the primitives it
// composes shaded buttons, haloed and shadowed text, circles, band-stretched
// images and a visibility test for culling.
//
// Coordinates: y points down from the top-left corner; a rectangle runs from
// (left, top) to (right, bottom) and is empty when inverted. Callers nest
// PushTransform / PushClipping with Pop strictly.

#include "KXObject.h"
#include "KXPoint2.h"
#include "KXRect.h"
#include "KXTList.h"
#include "KXTransform2.h"
#include "KXType.h"
#include "KXUIColor.h"
#include "KXUIFont.h"
#include "KXUIFontMeasurer.h"

class KXUIImage;

class KXUIPainter : public KXUIFontMeasurer {
  KX_DECLARE_TYPE()

 public:
  /// One drawing state: the transform of painter coordinates into device
  /// coordinates, and the device-space clip unless unclipped.
  struct StackItem {
    KXTransform2 matrix;
    KXRect clip{1, 1, -1, -1};
    int unclipped = 1;
  };
  /// One band of a band-stretched image: its extent in source pixels and its
  /// share of the space left over.
  struct Stretch {
    KXFloat size;
    KXFloat weight;
  };
  enum ScaleMode : int { ScalePlain = 0, ScaleSmooth = 1 };
  enum TextRenderingMethod : int { RenderingDefault = 0, RenderingPrint = 1 };

  KXUIPainter();
  ~KXUIPainter() override;

  using KXUIFontMeasurer::GetTextSize;

  // The back end's primitives.
  /// The colour of later strokes, fills and text.
  virtual void SetColor(KXUIColor const& color) = 0;
  /// A gradient request; no back end paints gradients this way.
  virtual void SetGradient(KXRect const& rect, KXUIColor const& first, KXUIColor const& second) = 0;
  virtual void SetFont(KXUIFont const& font) = 0;
  virtual void FillRect(KXRect const& rect) = 0;
  /// Strokes the rectangle's outline.
  virtual void DrawRect(KXRect const& rect) = 0;
  /// Text in the current font and colour inside the rectangle, placed by the
  /// attachment flags of KXRect::Layout (left and right together justify);
  /// wrap non-zero breaks lines at the rectangle's width.
  virtual void DrawText(KXString const& text, KXRect const& rect, int attachment, int wrap) = 0;
  /// Measures with the current font.
  virtual void GetTextSize(KXString const& text, KXVector2& size) = 0;
  /// The whole image at its natural size, its top-left corner at the point.
  virtual void DrawImage(R<KXUIImage> const& image, KXPoint2 const& point) = 0;
  /// The source rectangle (image pixels from the top left) into the target.
  virtual void DrawImage(R<KXUIImage> const& image, KXRect const& source, KXRect const& target,
                         ScaleMode mode) = 0;
  /// Draws nothing in every back end.
  virtual void DrawImage(R<KXUIImage> const& image, KXRect const& rect, KXPoint2 const* points) = 0;
  virtual void DrawLine(KXPoint2 const& from, KXPoint2 const& to, KXFloat width) = 0;
  /// An open stroked polyline of count points (at least 1).
  virtual void DrawPolyline(KXPoint2 const* points, int count, KXFloat width) = 0;
  /// A closed filled polygon of count points (at least 1).
  virtual void FillPolyline(KXPoint2 const* points, int count) = 0;
  /// count filled triangles, three point indices each.
  virtual void FillTriangles(KXPoint2 const* points, int const* indices, int count) = 0;
  /// Vertical shading between two colours.
  virtual void FillGrandientVertical(KXRect const& rect, KXUIColor const& top, KXUIColor const& bottom) = 0;
  virtual void SetRenderingMethod(TextRenderingMethod method) = 0;
  /// Fills the whole surface.
  virtual void Clear(KXUIColor const& color) = 0;
  /// The length in painter units of one device unit along each axis; the
  /// point is not used.
  virtual KXVector2 GetPixelRatio(KXPoint2 const& point);
  /// The matrix of every later primitive: 0, or 1 when refused.
  [[nodiscard]] virtual int ApplyMatrix(KXTransform2 const& matrix) = 0;
  /// Clips to the device-space rectangle (an empty one hides everything): 0,
  /// or 1 when refused.
  [[nodiscard]] virtual int ApplyClipping(KXRect const& clip) = 0;
  /// Removes the clipping: 0, or 1 when refused.
  [[nodiscard]] virtual int ApplyClippingNone() = 0;
  /// 1: sizes of band-stretched images are rounded to whole units.
  virtual int IsRaster();

  /// Asks back ends that render text into pixels for sub-pixel smoothing.
  KXUIPainter& SetClearTypeEnable(int enable) {
    _clearTypeEnable = enable;
    return *this;
  }
  int GetClearTypeEnable() const { return _clearTypeEnable; }

  // The stack of drawing states. Each push and pop answers 0, or 1 when the
  // back end refused the state it applied (the state stays on the stack).
  /// Appends a copy of the current state (a default one on an empty stack)
  /// without telling the back end. Always 0.
  int Push();
  /// Removes the current state and applies the one below (the identity and no
  /// clip when none is left). 0 on an empty stack.
  [[nodiscard]] int Pop();
  /// Pushes a state whose matrix is transform × the current one (the
  /// transform acts first).
  [[nodiscard]] int PushTransform(KXTransform2 const& transform);
  /// Pushes a translation by the vector.
  [[nodiscard]] int PushTransform(KXVector2 const& translation);
  /// Pushes a state clipped to the device bounds of the rectangle, within
  /// the current clip (an empty intersection hides everything).
  [[nodiscard]] int PushClipping(KXRect const& rect);
  /// Applies the current state to the back end.
  [[nodiscard]] int ApplyStack();
  /// 1 when the rectangle may show: always without a clip (or with an empty
  /// one, or no state); else when its device bounds meet the clip, touching
  /// edges included.
  int IsVisible(KXRect const& rect) const;
  KXInteger GetStackDepth() const { return _stack.count; }

  // Composed operations.
  /// The image cut into column and row bands, each drawn with the plain scale
  /// mode: bands keep their source size plus their weight's share of the
  /// space left over (rounded down on raster back ends).
  void DrawImage(R<KXUIImage> const& image, KXRect const& rect, Stretch const* columns, int columnCount,
                 Stretch const* rows, int rowCount);
  /// A 32-segment circle, stroked 1 unit wide in the circle's own scale.
  void DrawCircle(KXPoint2 const& centre, KXFloat radius);
  void FillCircle(KXPoint2 const& centre, KXFloat radius);
  /// A top line in the first colour, a shading from 3/4 to 1/4 of the second
  /// over the upper half, and the lower half in the first colour (current
  /// afterwards).
  void FillGrandientRect(KXRect const& rect, KXUIColor const& first, KXUIColor const& second);
  /// A shaded button face of the colour.
  void DrawButton(KXRect const& rect, KXUIColor const& color);
  /// The highlight face when highlighted, else the shaded face when shaded,
  /// else nothing.
  void DrawButton(KXUIColor const& color, KXRect const& rect, int highlighted, int shaded);
  /// The text four times one unit off each way: a halo to draw the text over.
  void DrawTextBackground(KXString const& text, KXRect const& rect, int attachment);
  /// The text in the shadow colour one unit right and down, then in the colour
  /// (current afterwards).
  void DrawTextShadow(KXString const& text, KXRect const& rect, KXUIColor const& color, KXUIColor const& shadow,
                      int attachment);

 protected:
  int _clearTypeEnable;
  KXTList<StackItem> _stack;
  KXVector2 _pixelRatio;
};
