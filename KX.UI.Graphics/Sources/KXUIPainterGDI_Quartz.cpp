#include "KXUIPainterGDI_Quartz.h"

#include <algorithm>
#include <cmath>

#include "KXPlatBitmap.h"
#include "KXPlatCanvas.h"
#include "KXPlatText.h"
#include "KXTDictionary.h"
#include "KXUIImage.h"
#include "KXUIPrintContext.h"

KX_DEFINE_TYPE(KXUIPainterGDI_Quartz, KXUIPainter)

int KXUIPainterGDIDisableScaleNice = 0;

namespace {

// A layout keeps at most this many lines, as the text engine the drawings
// were made with did (1,024 soft breaks).
constexpr int kMaxLines = 1025;

// The shared surface of measuring painters.
R<KXUIImage> ScratchImage() {
  static KXUIImage scratch;
  if (scratch.GetSize().x <= 0) (void)scratch.Create(KXVector2(100, 100));
  return R<KXUIImage>(&scratch);
}

// The platform font of a font, resolved once per font for the process.
KXPlatFont const& PlatformFont(KXUIFont const& font) {
  static KXTDictionary<KXUIFont, KXPlatFont> table;
  int found;
  KXPlatFont* entry = table.GetCreate(font, found);
  if (!found) {
    // "Arial" is looked up by its metric twin's name.
    KXString family = font.family == u"Arial" ? KXString(u"Helvetica") : font.family;
    KXString::UTF8 name(family);
    entry->family.assign(name.Get(), static_cast<size_t>(name.Length()));
    entry->sizePx = font.size;
    entry->bold = (font.flags & KXUIFont::kBold) != 0;
    entry->italic = (font.flags & KXUIFont::kItalic) != 0;
    entry->underline = (font.flags & KXUIFont::kUnderlined) != 0;
  }
  return *entry;
}

// Lines of the text in the font no wider than width, aligned by the
// attachment: left and right together justify, neither centres.
struct TextLines {
  KXPlatTextLayout layout;
  int count;
  KXFloat size;
  TextLines(KXString const& text, KXUIFont const& font, KXFloat width, int attachment)
      : layout(std::u16string_view(text.Get(), static_cast<size_t>(text.Length())), PlatformFont(font),
               std::max(width, 0.0f), Align(attachment)),
        count(std::min(layout.LineCount(), kMaxLines)),
        size(font.size) {}
  static KXPlatTextLayout::Align Align(int attachment) {
    switch (attachment & (KXRect::kLeft | KXRect::kRight)) {
      case KXRect::kLeft | KXRect::kRight: return KXPlatTextLayout::Justify;
      case KXRect::kLeft: return KXPlatTextLayout::Left;
      case KXRect::kRight: return KXPlatTextLayout::Right;
      default: return KXPlatTextLayout::Center;
    }
  }
  KXFloat Width(int i) const {
    KXPlatTextLayout::Bounds b = layout.LineBounds(i);
    return static_cast<KXFloat>(b.after - b.before);
  }
  // The line's own height and half the size below it.
  KXFloat Height(int i) const {
    KXPlatTextLayout::Bounds b = layout.LineBounds(i);
    return static_cast<KXFloat>(b.ascent - b.descent) + 0.5f * size;
  }
};

uint32_t Word(KXUIColor const& c) { return c.value; }

}  // namespace

KXUIPainterGDI_Quartz::KXUIPainterGDI_Quartz() : _image(ScratchImage()) {
  if (KXUIImage* image = _image.Get()) _height = image->GetSize().y;
}

KXUIPainterGDI_Quartz::KXUIPainterGDI_Quartz(R<KXUIImage> const& image) : _image(image) {
  if (KXUIImage* target = _image.Get()) {
    target->Modify();
    _height = target->GetSize().y;
  }
}

KXUIPainterGDI_Quartz::KXUIPainterGDI_Quartz(KXUIPrintContext& context) : _page(context.GetPageContext()) {
  KXVector2 resolution = context.GetResolution(), paper = context.GetPageSize();
  _pageWidth = resolution.x * paper.x / 25.4f;
  _pageHeight = _height = resolution.y * paper.y / 25.4f;
  if (_page) _page->Save();
}

KXUIPainterGDI_Quartz::~KXUIPainterGDI_Quartz() {
  if (_page) _page->Restore();
  _page = nullptr;
}

KXPlatCanvas* KXUIPainterGDI_Quartz::Canvas() {
  if (_page) return _page;
  KXUIImage* image = _image.Get();
  KXPlatBitmap* bitmap = image ? image->GetQuartz() : nullptr;
  if (!bitmap) {
    _canvas.reset();
    _canvasSurface = nullptr;
    return nullptr;
  }
  if (bitmap->_Surface() != _canvasSurface) {
    // The image has a new bitmap: a canvas on it, with the clip in force.
    _canvas.reset(new KXPlatCanvas(*bitmap));
    _canvasSurface = bitmap->_Surface();
    _canvas->Save();
    if (_clipped) _canvas->ClipRect({_clip.left, _clip.top, _clip.right, _clip.bottom});
  }
  return _canvas.get();
}

KXPlatCanvas* KXUIPainterGDI_Quartz::DrawingCanvas() { return _clipNotEmpty ? Canvas() : nullptr; }

KXFloat KXUIPainterGDI_Quartz::LineScale() const { return (_matrix * KXVector2(1, 1)).GetLength(); }

void KXUIPainterGDI_Quartz::UseColor(KXPlatCanvas& canvas) const { canvas.SetRGBA(_red, _green, _blue, _alpha); }

void KXUIPainterGDI_Quartz::UseMatrix(KXPlatCanvas& canvas) const {
  KXTransform2 const& m = _matrix;
  canvas.SetMatrix(m(0, 0), m(0, 1), m(1, 0), m(1, 1), m(2, 0), m(2, 1));
}

void KXUIPainterGDI_Quartz::PathOf(KXPlatCanvas& canvas, KXPoint2 const* points, int count) const {
  for (int i = 0; i < count; ++i) {
    KXPoint2 p = Map(points[i]);
    if (i == 0)
      canvas.MoveTo(p.x, p.y);
    else
      canvas.LineTo(p.x, p.y);
  }
}

void KXUIPainterGDI_Quartz::SetColor(KXUIColor const& color) { color.GetRGBA(_alpha, _red, _green, _blue); }

void KXUIPainterGDI_Quartz::SetGradient(KXRect const&, KXUIColor const&, KXUIColor const& second) { SetColor(second); }

void KXUIPainterGDI_Quartz::FillRect(KXRect const& rect) {
  KXPlatCanvas* canvas = DrawingCanvas();
  if (!canvas) return;
  KXPoint2 a = Map(KXPoint2(rect.left, rect.top)), b = Map(KXPoint2(rect.right, rect.bottom));
  UseColor(*canvas);
  canvas->FillRect({a.x, a.y, b.x, b.y});
}

void KXUIPainterGDI_Quartz::DrawRect(KXRect const& rect) {
  KXPlatCanvas* canvas = DrawingCanvas();
  if (!canvas) return;
  KXPoint2 a = Map(KXPoint2(rect.left, rect.top)), b = Map(KXPoint2(rect.right, rect.bottom));
  UseColor(*canvas);
  canvas->SetLineWidth(LineScale());
  canvas->StrokeRect({a.x + 0.5, a.y + 0.5, b.x + 0.5, b.y + 0.5});
}

void KXUIPainterGDI_Quartz::DrawLine(KXPoint2 const& from, KXPoint2 const& to, KXFloat width) {
  KXPlatCanvas* canvas = DrawingCanvas();
  if (!canvas) return;
  KXPoint2 a = Map(from), b = Map(to);
  double const xy[] = {a.x, a.y, b.x, b.y};
  UseColor(*canvas);
  canvas->SetLineWidth(width * LineScale());
  canvas->StrokeSegments(xy, 2);
}

void KXUIPainterGDI_Quartz::DrawPolyline(KXPoint2 const* points, int count, KXFloat width) {
  KXPlatCanvas* canvas = DrawingCanvas();
  if (!canvas || count < 1) return;
  PathOf(*canvas, points, count);
  UseColor(*canvas);
  canvas->SetLineWidth(width * LineScale());
  canvas->Stroke();
}

void KXUIPainterGDI_Quartz::FillPolyline(KXPoint2 const* points, int count) {
  KXPlatCanvas* canvas = DrawingCanvas();
  if (!canvas || count < 1) return;
  PathOf(*canvas, points, count);
  canvas->Close();
  UseColor(*canvas);
  canvas->SetFillRule(KXPlatCanvas::FillRule::NonZero);
  canvas->Fill();
}

void KXUIPainterGDI_Quartz::FillTriangles(KXPoint2 const* points, int const* indices, int count) {
  for (int i = 0; i < count; ++i) {
    KXPoint2 const triangle[] = {points[indices[3 * i]], points[indices[3 * i + 1]], points[indices[3 * i + 2]]};
    FillPolyline(triangle, 3);
  }
}

void KXUIPainterGDI_Quartz::DrawImage(R<KXUIImage> const& image, KXRect const& source, KXRect const& target,
                                      ScaleMode mode) {
  if (KXUIPainterGDIDisableScaleNice) mode = ScalePlain;
  KXPlatCanvas* canvas = DrawingCanvas();
  KXPlatBitmap* bitmap = image ? image->GetQuartz() : nullptr;
  if (!canvas || !bitmap) return;
  // The part of the source rectangle that lies in the image.
  KXPlatRect from{std::max<double>(source.left, 0), std::max<double>(source.top, 0),
                  std::min<double>(source.right, bitmap->Width()), std::min<double>(source.bottom, bitmap->Height())};
  if (!(from.left < from.right && from.top < from.bottom)) return;
  KXPoint2 a = Map(KXPoint2(target.left, target.top)), b = Map(KXPoint2(target.right, target.bottom));
  (void)canvas->DrawBitmap(*bitmap, from, {a.x, a.y, b.x, b.y},
                           mode == ScaleSmooth ? KXPlatCanvas::Filter::Low : KXPlatCanvas::Filter::None);
}

void KXUIPainterGDI_Quartz::DrawImage(R<KXUIImage> const& image, KXPoint2 const& point) {
  KXPlatCanvas* canvas = DrawingCanvas();
  KXPlatBitmap* bitmap = image ? image->GetQuartz() : nullptr;
  if (!canvas || !bitmap) return;
  double x = std::floor(point.x), y = std::floor(point.y), w = bitmap->Width(), h = bitmap->Height();
  canvas->Save();
  UseMatrix(*canvas);
  (void)canvas->DrawBitmap(*bitmap, {0, 0, w, h}, {x, y, x + w, y + h}, KXPlatCanvas::Filter::None);
  canvas->Restore();
}

void KXUIPainterGDI_Quartz::FillGrandientVertical(KXRect const& rect, KXUIColor const& top, KXUIColor const& bottom) {
  KXPlatCanvas* canvas = DrawingCanvas();
  if (!canvas) return;
  KXPoint2 a = Map(KXPoint2(rect.left, rect.top)), b = Map(KXPoint2(rect.right, rect.bottom));
  double middle = (static_cast<double>(a.y) + b.y) / 2;
  canvas->FillLinearGradient({a.x, middle, b.x, b.y}, a.x, middle, Word(top.Mix(bottom, 0.25f)), a.x, b.y,
                             Word(top.Mix(bottom, 0.75f)));
  KXFloat alpha, red, green, blue;
  top.GetRGBA(alpha, red, green, blue);
  canvas->SetRGBA(red, green, blue, alpha);
  canvas->FillRect({a.x, a.y, b.x, middle});
}

void KXUIPainterGDI_Quartz::Clear(KXUIColor const& color) {
  KXPlatCanvas* canvas = Canvas();
  if (canvas) (void)canvas->Clear(color.value);
}

int KXUIPainterGDI_Quartz::ApplyMatrix(KXTransform2 const& matrix) {
  _matrix = matrix;
  return 0;
}

int KXUIPainterGDI_Quartz::ApplyClippingNone() {
  _clipNotEmpty = 1;
  _clipped = false;
  if (KXPlatCanvas* canvas = Canvas()) {
    canvas->Restore();
    canvas->Save();
  }
  return 0;
}

int KXUIPainterGDI_Quartz::ApplyClipping(KXRect const& clip) {
  KXPlatCanvas* canvas = Canvas();
  if (!canvas) return 0;
  canvas->Restore();
  canvas->Save();
  _clipped = false;
  if (clip.IsEmpty()) {
    _clipNotEmpty = 0;
    return 0;
  }
  _clipNotEmpty = 1;
  // One unit more to the right and above, as the surfaces these drawings
  // were made for clipped.
  _clip = KXRect(clip.left, clip.top - 1, clip.right + 1, clip.bottom);
  _clipped = true;
  canvas->ClipRect({_clip.left, _clip.top, _clip.right, _clip.bottom});
  return 0;
}

// Measures laid-out lines: the widest plus 0.2 × the size, and the lines'
// heights plus 0.5 × the size.
static KXVector2 MeasureLines(TextLines const& lines) {
  KXVector2 size;
  for (int i = 0; i < lines.count; ++i) {
    size.x = std::max(size.x, lines.Width(i));
    size.y += lines.Height(i);
  }
  return KXVector2(size.x + 0.2f * lines.size, size.y + 0.5f * lines.size);
}

void KXUIPainterGDI_Quartz::GetTextSize(KXUIFont const& font, KXString const& text, KXVector2& size) {
  if (!Canvas()) return;
  size = MeasureLines(TextLines(text, font, size.x - 0.2f * font.size, KXRect::kLeft | KXRect::kTop));
}

void KXUIPainterGDI_Quartz::DrawText(KXString const& text, KXRect const& rect, int attachment, int wrap) {
  KXPlatCanvas* canvas = DrawingCanvas();
  if (!canvas) return;
  KXFloat f = _font.size, w = rect.right - rect.left;
  auto measuring = std::make_unique<TextLines>(text, _font, (wrap ? w + 1 : 10000) - 0.2f * f,
                                               KXRect::kLeft | KXRect::kTop);
  KXVector2 measured = MeasureLines(*measuring);
  KXRect box = rect.Layout(KXVector2(std::min(w + 1, measured.x), measured.y), attachment);

  // The lines at the box's width: a text wider than the rectangle breaks
  // here even without wrap, in a box one measured height high. When the
  // measured lines all fit and none was broken by the width, they are those
  // lines, only aligned in the new width.
  KXFloat width = box.GetWidth() - 0.2f * f + 1;
  bool same = measuring->layout.SoftBreakCount() == 0 && measured.x - 0.2f * f <= width;
  std::unique_ptr<TextLines> drawing = same ? std::move(measuring)
                                            : std::make_unique<TextLines>(text, _font, width, attachment);
  int horizontal = attachment & (KXRect::kLeft | KXRect::kRight);
  canvas->Save();
  UseMatrix(*canvas);
  UseColor(*canvas);
  KXFloat y = box.bottom;
  for (int i = drawing->count - 1; i >= 0; --i) {
    KXFloat x = box.left + 0.1f * f;
    if (same && horizontal == KXRect::kRight) x += width - drawing->Width(i);
    if (same && horizontal == 0) x += (width - drawing->Width(i)) * 0.5f;
    drawing->layout.DrawLine(*canvas, i, x, y - 0.5f * f);
    y -= drawing->Height(i);
  }
  canvas->Restore();
}
