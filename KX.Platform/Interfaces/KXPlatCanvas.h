#pragma once
// KXPlatCanvas: draws on a KXPlatBitmap or on a printed page. Coordinates are
// pixels (points on a page) with the origin at the top-left corner and y
// downwards, taken through the canvas's matrix (the identity at first).
// Drawing composes "over" the existing pixels, except Clear, which replaces
// them. The state (matrix, clip, colour, line width, fill rule) is saved and
// restored in a stack. Backed by Cairo.

#include <cstdint>

class KXPlatBitmap;

/// A rectangle in pixels: left, top, right, bottom.
struct KXPlatRect {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
};

class KXPlatCanvas {
 public:
  /// How a scaled bitmap is sampled: None takes the nearest pixel, Low
  /// interpolates bilinearly.
  enum class Filter { None, Low };
  /// Which parts of a self-crossing path a fill covers.
  enum class FillRule { NonZero, EvenOdd };

  /// A canvas on the target bitmap's pixels, which stay alive with the canvas.
  explicit KXPlatCanvas(KXPlatBitmap& target);
  /// A canvas on a Cairo context (a printed page), which it references.
  explicit KXPlatCanvas(void* cairoContext);
  ~KXPlatCanvas();
  KXPlatCanvas(KXPlatCanvas const&) = delete;
  KXPlatCanvas& operator=(KXPlatCanvas const&) = delete;

  /// Pushes and pops the state.
  void Save();
  void Restore();
  /// The matrix from canvas coordinates to pixels: x' = a·x + c·y + tx,
  /// y' = b·x + d·y + ty.
  void SetMatrix(double a, double b, double c, double d, double tx, double ty);
  /// Narrows the clip to the rectangle (under the matrix).
  void ClipRect(KXPlatRect const& rect);
  /// The colour of later fills, strokes and text, each channel 0 to 1, not
  /// premultiplied.
  void SetRGBA(double red, double green, double blue, double alpha);
  void SetLineWidth(double width);
  void SetFillRule(FillRule rule);

  void FillRect(KXPlatRect const& rect);
  void StrokeRect(KXPlatRect const& rect);
  /// Strokes separate segments: points 0 to 1, 2 to 3, and so on (xy holds
  /// 2 × count numbers).
  void StrokeSegments(double const* xy, int count);
  // A path, then Fill or Stroke, which consume it.
  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void Close();
  void Fill();
  void Stroke();
  /// Fills the rectangle with a linear gradient from colour0 (0xAARRGGBB, not
  /// premultiplied) at (x0, y0) to colour1 at (x1, y1), the end colours
  /// extended beyond both ends.
  void FillLinearGradient(KXPlatRect const& rect, double x0, double y0, uint32_t colour0, double x1, double y1,
                          uint32_t colour1);

  /// Draws the part src of the source bitmap stretched onto dst. Pixels
  /// outside src are never sampled. Returns 0, or 1 with KXPlatError set
  /// (a source rectangle outside the bitmap, or a drawing failure).
  int DrawBitmap(KXPlatBitmap& source, KXPlatRect const& src, KXPlatRect const& dst, Filter filter);
  /// Replaces every pixel within the clip by the colour 0xAARRGGBB (not
  /// premultiplied), whatever the matrix. Returns 0, or 1 with KXPlatError
  /// set.
  int Clear(uint32_t argb);
  /// 0, or 1 with KXPlatError set when drawing has failed.
  int Status() { return _Status(); }

  /// The Cairo context, for the text and print areas of the layer.
  void* _Context() const { return _cr; }

 private:
  int _Status();
  void* _cr;
};
