#pragma once
// KX3DOverlay: the root of painted widgets drawn over the 3D view. Its
// rectangle in view pixels is GetPos (x0, y0, x1, y1); it paints itself
// with Paint. Its repaint flag asks whoever caches its picture (the
// software painter, the OpenGL resource cache) to paint it again: set when
// it is made and by Draw, cleared by the cache before it repaints.

#include "KXObject.h"
#include "KXRect.h"
#include "KXType.h"

class KXUIPainter;

class KX3DOverlay : public KXObject {
  KX_DECLARE_TYPE()

 public:
  KX3DOverlay() = default;
  ~KX3DOverlay() override;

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
