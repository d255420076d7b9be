#pragma once
// KXUIPainterNull: a painter that paints nothing. Code that walks a drawing
// through a painter without an image (a recorder of what is drawn, a check
// of the calls) derives from it and overrides only the calls it watches.

#include "KXUIPainter.h"

class KXUIPainterNull : public KXUIPainter {
 public:
  using KXUIPainter::DrawImage;
  using KXUIPainter::GetTextSize;
  void SetColor(KXUIColor const&) override {}
  void DrawLine(KXPoint2 const&, KXPoint2 const&, KXFloat) override {}
  void DrawPolyline(KXPoint2 const*, int, KXFloat) override {}
  void GetTextSize(KXUIFont const&, KXString const&, KXVector2&) override {}
  void SetGradient(KXRect const&, KXUIColor const&, KXUIColor const&) override {}
  void SetFont(KXUIFont const&) override {}
  void FillRect(KXRect const&) override {}
  void DrawRect(KXRect const&) override {}
  void DrawText(KXString const&, KXRect const&, int, int) override {}
  void GetTextSize(KXString const&, KXVector2&) override {}
  void DrawImage(R<KXUIImage> const&, KXPoint2 const&) override {}
  void DrawImage(R<KXUIImage> const&, KXRect const&, KXRect const&, ScaleMode) override {}
  void DrawImage(R<KXUIImage> const&, KXRect const&, KXPoint2 const*) override {}
  void FillPolyline(KXPoint2 const*, int) override {}
  void FillTriangles(KXPoint2 const*, int const*, int) override {}
  void FillGrandientVertical(KXRect const&, KXUIColor const&, KXUIColor const&) override {}
  void SetRenderingMethod(TextRenderingMethod) override {}
  void Clear(KXUIColor const&) override {}
  int ApplyMatrix(KXTransform2 const&) override { return 0; }
  int ApplyClipping(KXRect const&) override { return 0; }
  int ApplyClippingNone() override { return 0; }
};
