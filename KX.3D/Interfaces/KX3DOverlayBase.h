#pragma once
// KX3DOverlayBase: what a painter needs of a picture drawn over the 3D view
// (the view's overlays derive from it): its rectangle in view pixels
// (x0, y0, x1, y1), the paint call, and the repaint flag that asks whoever
// caches its picture (the software painter, the OpenGL resource cache) to
// paint it again: set when it is made and by Draw, cleared by the cache
// before it repaints.

#include "KXObject.h"
#include "KXRect.h"
#include "KXType.h"

class KXUIPainter;

class KX3DOverlayBase : public KXObject {
  KX_DECLARE_TYPE()

 public:
  KX3DOverlayBase() = default;
  ~KX3DOverlayBase() override;

  /// The rectangle over the view, in pixels.
  virtual KXRect GetPos() const = 0;
  /// Paints the widgets into the painter, whose origin is the rectangle's
  /// top-left corner.
  virtual void Paint(KXUIPainter& painter) = 0;

  /// Asks for a repaint of the cached picture.
  void Draw() { _needsPaint = 1; }
  int GetNeedsPaint() const { return _needsPaint; }
  void SetNeedsPaint(int needsPaint) { _needsPaint = needsPaint; }

 private:
  int _needsPaint = 1;
};
