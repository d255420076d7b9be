#include "KXUIPainter.h"

#include <algorithm>
#include <cmath>

#include "KXUIImage.h"
#include "KXUITheme.h"

KX_DEFINE_TYPE(KXUIPainter, KXUIFontMeasurer)

namespace {

// Points on the unit circle at k × 2π / 32, k = 0 to 32 (the last repeats
// the first), made once per process.
KXPoint2 const* UnitCircle() {
  static KXPoint2 table[33];
  static bool const made = [] {
    for (int k = 0; k <= 32; ++k) {
      double a = k * 2 * M_PI / 32;
      table[k] = KXPoint2(static_cast<KXFloat>(std::cos(a)), static_cast<KXFloat>(std::sin(a)));
    }
    return true;
  }();
  (void)made;
  return table;
}

// The target extent of each band: its size plus its weight's share of what
// the sizes leave of the extent (none without weights), rounded down when
// whole.
KXTList<KXFloat> BandExtents(KXUIPainter::Stretch const* bands, int count, KXFloat extent, bool whole) {
  KXFloat sizes = 0, weights = 0;
  for (int i = 0; i < count; ++i) {
    sizes += bands[i].size;
    weights += bands[i].weight;
  }
  KXFloat extra = extent - sizes;
  KXTList<KXFloat> out;
  for (int i = 0; i < count; ++i) {
    KXFloat e = (weights != 0 ? extra * bands[i].weight / weights : 0) + bands[i].size;
    out.Add(whole ? std::floor(e) : e);
  }
  return out;
}

// The sum of the colour's red, green and blue, each 0 to 1.
KXFloat Brightness(KXUIColor const& color) {
  KXFloat a, r, g, b;
  color.GetRGBA(a, r, g, b);
  return r + g + b;
}

}  // namespace

KXUIPainter::KXUIPainter() : _clearTypeEnable(1) {}

KXUIPainter::~KXUIPainter() = default;

KXVector2 KXUIPainter::GetPixelRatio(KXPoint2 const&) { return _pixelRatio; }

int KXUIPainter::IsRaster() { return 1; }

int KXUIPainter::Push() {
  _stack.Add(_stack.count ? StackItem(_stack[_stack.count - 1]) : StackItem());
  return 0;
}

int KXUIPainter::Pop() {
  if (_stack.count == 0) return 0;
  _stack.Remove(_stack.count - 1);
  return ApplyStack();
}

int KXUIPainter::PushTransform(KXTransform2 const& transform) {
  Push();
  StackItem& top = _stack[_stack.count - 1];
  top.matrix = transform * top.matrix;
  return ApplyStack();
}

int KXUIPainter::PushTransform(KXVector2 const& translation) {
  KXTransform2 t;
  KXTransform2::GetTranslation(translation, t);
  return PushTransform(t);
}

int KXUIPainter::PushClipping(KXRect const& rect) {
  Push();
  StackItem& top = _stack[_stack.count - 1];
  KXRect b = top.matrix.GetBounding(rect);
  if (top.unclipped) {
    top.clip = b;
  } else {
    top.clip = KXRect(std::max(top.clip.left, b.left), std::max(top.clip.top, b.top),
                      std::min(top.clip.right, b.right), std::min(top.clip.bottom, b.bottom));
  }
  top.unclipped = 0;
  return ApplyStack();
}

int KXUIPainter::ApplyStack() {
  if (_stack.count == 0) {
    if (ApplyMatrix(KXTransform2()) || ApplyClippingNone()) return 1;
    _pixelRatio = KXVector2(1, 1);
    return 0;
  }
  StackItem const& top = _stack[_stack.count - 1];
  if (ApplyMatrix(top.matrix)) return 1;
  if (top.unclipped ? ApplyClippingNone() : ApplyClipping(top.clip)) return 1;
  KXVector2 v = top.matrix * KXVector2(1, 1);
  _pixelRatio = KXVector2(1 / v.x, 1 / v.y);
  return 0;
}

int KXUIPainter::IsVisible(KXRect const& rect) const {
  if (_stack.count == 0) return 1;
  StackItem const& top = _stack[_stack.count - 1];
  KXRect const& clip = top.clip;
  if (clip.IsEmpty()) return 1;
  KXRect b = top.matrix.GetBounding(rect);
  return std::max(b.left, clip.left) <= std::min(b.right, clip.right) &&
         std::max(b.top, clip.top) <= std::min(b.bottom, clip.bottom);
}

void KXUIPainter::DrawImage(R<KXUIImage> const& image, KXRect const& rect, Stretch const* columns, int columnCount,
                            Stretch const* rows, int rowCount) {
  bool whole = IsRaster() != 0;
  KXTList<KXFloat> widths = BandExtents(columns, columnCount, rect.GetWidth(), whole);
  KXTList<KXFloat> heights = BandExtents(rows, rowCount, rect.GetHeight(), whole);
  KXFloat sourceX = 0, targetX = rect.left;
  for (int c = 0; c < columnCount; ++c) {
    KXFloat sourceY = 0, targetY = rect.top;
    for (int r = 0; r < rowCount; ++r) {
      DrawImage(image, KXRect(sourceX, sourceY, sourceX + columns[c].size, sourceY + rows[r].size),
                KXRect(targetX, targetY, targetX + widths[c], targetY + heights[r]), ScalePlain);
      sourceY += rows[r].size;
      targetY += heights[r];
    }
    sourceX += columns[c].size;
    targetX += widths[c];
  }
}

void KXUIPainter::DrawCircle(KXPoint2 const& centre, KXFloat radius) {
  KXTransform2 scale, move;
  KXTransform2::GetScaling(KXVector2(radius, radius), scale);
  KXTransform2::GetTranslation(centre - KXPoint2::Origin, move);
  (void)PushTransform(scale * move);
  DrawPolyline(UnitCircle(), 33, 1.0f);
  (void)Pop();
}

void KXUIPainter::FillCircle(KXPoint2 const& centre, KXFloat radius) {
  KXTransform2 scale, move;
  KXTransform2::GetScaling(KXVector2(radius, radius), scale);
  KXTransform2::GetTranslation(centre - KXPoint2::Origin, move);
  (void)PushTransform(scale * move);
  FillPolyline(UnitCircle(), 32);
  (void)Pop();
}

void KXUIPainter::FillGrandientRect(KXRect const& rect, KXUIColor const& first, KXUIColor const& second) {
  KXFloat middle = (rect.top + rect.bottom) * 0.5f;
  SetColor(first);
  FillRect(KXRect(rect.left, rect.top, rect.right, rect.top + 1));
  FillGrandientVertical(KXRect(rect.left, rect.top + 1, rect.right, middle + 1), first.Mix(second, 0.75f),
                        first.Mix(second, 0.25f));
  SetColor(first);
  FillRect(KXRect(rect.left, middle, rect.right, rect.bottom));
}

void KXUIPainter::DrawButton(KXRect const& rect, KXUIColor const& color) {
  KXUIColor text = color.GetTextColor();
  if (Brightness(color) > 1.5f)
    FillGrandientRect(rect, color.Mix(text, 0.15f), color);
  else
    FillGrandientRect(rect, color.Mix(text, 0.15f), color.Mix(text, 0.5f));
}

void KXUIPainter::DrawButton(KXUIColor const& color, KXRect const& rect, int highlighted, int shaded) {
  if (highlighted)
    FillGrandientRect(rect, KXUITheme::ColorHighlight, KXUITheme::ColorHighlightText);
  else if (shaded)
    DrawButton(rect, color);
}

void KXUIPainter::DrawTextBackground(KXString const& text, KXRect const& rect, int attachment) {
  static KXVector2 const offsets[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  for (KXVector2 const& d : offsets)
    DrawText(text, KXRect(rect.left + d.x, rect.top + d.y, rect.right + d.x, rect.bottom + d.y), attachment, 0);
}

void KXUIPainter::DrawTextShadow(KXString const& text, KXRect const& rect, KXUIColor const& color,
                                 KXUIColor const& shadow, int attachment) {
  SetColor(shadow);
  DrawText(text, KXRect(rect.left + 1, rect.top + 1, rect.right + 1, rect.bottom + 1), attachment, 0);
  SetColor(color);
  DrawText(text, rect, attachment, 0);
}
