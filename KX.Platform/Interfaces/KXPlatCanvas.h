#pragma once
// KXPlatCanvas: draws on a KXPlatBitmap. Coordinates are pixels with the
// origin at the top-left corner and y downwards. Drawing composes "over" the
// existing pixels, except Clear, which replaces them. Backed by Cairo.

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

  /// A canvas on the target, which must outlive it.
  explicit KXPlatCanvas(KXPlatBitmap& target);
  ~KXPlatCanvas();
  KXPlatCanvas(KXPlatCanvas const&) = delete;
  KXPlatCanvas& operator=(KXPlatCanvas const&) = delete;

  /// Draws the part src of the source bitmap stretched onto dst. Pixels
  /// outside src are never sampled. Returns 0, or 1 with KXPlatError set
  /// (a source rectangle outside the bitmap, or a drawing failure).
  int DrawBitmap(KXPlatBitmap& source, KXPlatRect const& src, KXPlatRect const& dst, Filter filter);
  /// Replaces every pixel by the colour 0xAARRGGBB (not premultiplied).
  /// Returns 0, or 1 with KXPlatError set.
  int Clear(uint32_t argb);

 private:
  int _Status();
  KXPlatBitmap& _target;
  void* _cr;
};
