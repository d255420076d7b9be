#include "KXUIPainterPDF.h"

#include <cmath>
#include <limits>

#include "KXStream.h"
#include "KXUIFontMetrics.h"
#include "KXUIImage.h"
#include "KXUIImageData.h"

KX_DEFINE_TYPE(KXUIPainterPDF, KXUIPainter)

namespace {

constexpr KXInteger kMaxTextUnits = 1024;

// A float truncated toward zero, held inside the 32-bit range (not a number
// gives 0).
int Truncate(double value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

char const kHex[] = "0123456789ABCDEF";

}  // namespace

KXUIPainterPDF::KXUIPainterPDF(KXStream& pageBuffer, KXFloat resolution, KXVector2 const& pageSize)
    : _pageSize(pageSize),
      _pageUnits(pageSize * resolution / 25.4f),
      _writer(pageBuffer, KXCP_UTF8),
      _scale(72 / resolution) {}

KXUIPainterPDF::~KXUIPainterPDF() = default;

KXPoint2 KXUIPainterPDF::Map(KXPoint2 const& p) const {
  KXPoint2 d = _matrix * p;
  return KXPoint2(d.x * _scale, (_pageUnits.y - d.y) * _scale);
}

// Page-buffer writes are not checked: the buffer is in memory.
void KXUIPainterPDF::Put(char const* text) { (void)_writer.Write(text); }
void KXUIPainterPDF::Put(KXFloat value) { (void)_writer.Write(value); }
void KXUIPainterPDF::Put(int value) { (void)_writer.Write(value); }

void KXUIPainterPDF::PutPoint(KXPoint2 const& p, char const* op) {
  Put(p.x);
  Put(" ");
  Put(p.y);
  Put(op);
}

void KXUIPainterPDF::PutPath(KXPoint2 const* points, int count) {
  for (int i = 0; i < count; ++i) PutPoint(Map(points[i]), i == 0 ? " m\r\n" : " l\r\n");
}

void KXUIPainterPDF::PutRectPath(KXRect const& rect) {
  KXPoint2 a = Map(KXPoint2(rect.left, rect.top)), b = Map(KXPoint2(rect.right, rect.bottom));
  PutPoint(a, " m\r\n");
  PutPoint(KXPoint2(b.x, a.y), " l\r\n");
  PutPoint(b, " l\r\n");
  PutPoint(KXPoint2(a.x, b.y), " l\r\n");
}

void KXUIPainterPDF::PutColor() {
  for (char const* op : {" rg\r\n", " RG\r\n"}) {
    Put(_red);
    Put(" ");
    Put(_green);
    Put(" ");
    Put(_blue);
    Put(op);
  }
}

void KXUIPainterPDF::GetTextSize(KXUIFont const& font, KXString const& text, KXVector2& size) {
  if (R<KXUIFontMetrics> metrics = KXUIFontMetrics::GetFontMetrics(font)) size = metrics->GetTextSize(font.size, text);
}

void KXUIPainterPDF::GetTextSize(KXString const& text, KXVector2& size) { GetTextSize(_font, text, size); }

void KXUIPainterPDF::SetColor(KXUIColor const& color) {
  KXFloat alpha;
  color.GetRGBA(alpha, _red, _green, _blue);
  PutColor();
}

void KXUIPainterPDF::SetFont(KXUIFont const& font) {
  _font = font;
  if (_font.family != u"Helvetica" && _font.family != u"Times-Roman" && _font.family != u"Courier")
    _font.family = u"Helvetica";
  KXString name = KXUIFontMetrics::GetStandardFontName(_font);
  int found;
  KXString const* resource = _fonts.Get(name, found);
  if (found) {
    _fontResource = *resource;
    return;
  }
  _fontResource = KXString(u"F") + KXString::Format(static_cast<int>(_fonts.GetCount()));
  _fonts.Set(name, _fontResource);
}

void KXUIPainterPDF::FillRect(KXRect const& rect) {
  PutRectPath(rect);
  Put("h\r\nf\r\n");
}

void KXUIPainterPDF::DrawRect(KXRect const& rect) {
  PutRectPath(rect);
  Put("h\r\nS\r\n");
}

void KXUIPainterPDF::DrawLine(KXPoint2 const& from, KXPoint2 const& to, KXFloat width) {
  _lineWidth = width;
  Put(width);
  Put(" w\r\n");
  KXPoint2 const points[] = {from, to};
  PutPath(points, 2);
  Put("S\r\n");
}

void KXUIPainterPDF::DrawPolyline(KXPoint2 const* points, int count, KXFloat width) {
  _lineWidth = width;
  _roundJoin = 1;
  Put(width);
  Put(" w\r\n1 j\r\n");
  PutPath(points, count);
  Put("S\r\n");
}

void KXUIPainterPDF::FillPolyline(KXPoint2 const* points, int count) {
  PutPath(points, count);
  Put("f*\r\n");
}

void KXUIPainterPDF::DrawText(KXString const& text, KXRect const& rect, int attachment, int) {
  KXInteger n = text.Length();
  if (n > kMaxTextUnits) return;
  R<KXUIFontMetrics> metrics = KXUIFontMetrics::GetFontMetrics(_font);
  if (!metrics) return;
  // Text drawn before any SetFont still names a font the page defines.
  if (_fontResource.IsEmpty()) SetFont(_font);
  KXFloat f = _font.size, s = _scale, h = _pageUnits.y;
  KXRect box = rect.Layout(metrics->GetTextSize(f, text), attachment);
  KXPoint2 a = _matrix * KXPoint2(box.left, box.top);

  Put("BT\r\n/");
  (void)_writer.Write(_fontResource);
  Put(" ");
  Put(f * s);
  Put(" Tf\r\n");
  Put(a.x * s);
  Put(" ");
  Put(s * (h - a.y - f - f * metrics->descender));
  Put(" Td\r\n[");

  KXPoint2 positions[kMaxTextUnits];
  metrics->LayoutGlyphs(f, text, rect, 0, positions);
  char bytes[kMaxTextUnits + 1];
  text.ConvertCP(bytes, n + 1, KXCP_CP1252);
  char16_t const* u = text.Get();
  for (KXInteger i = 0; i < n; ++i) {
    if (u[i] == u'\n') {
      Put("] TJ\r\n0 -");
      Put(f * s);
      Put(" Td\r\n[");
      continue;
    }
    if (i > 0 && f != 0) {
      double dx = positions[i].x - positions[i - 1].x - metrics->GetCharWidth(f, u[i - 1]);
      int k = Truncate(1000 * dx / f);
      if (k != 0) {
        Put(" ");
        Put(k == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -k);
      }
    }
    auto byte = static_cast<unsigned char>(bytes[i]);
    char glyph[] = {'<', kHex[byte >> 4], kHex[byte & 15], '>', ' ', 0};
    Put(glyph);
  }
  Put("] TJ\r\nET\r\n");
}

void KXUIPainterPDF::DrawImage(R<KXUIImage> const& image, KXPoint2 const& point) {
  if (!image) return;
  KXVector2 size = image->GetSize();
  DrawImage(image, KXRect(0, 0, size.x, size.y), KXRect(point.x, point.y, point.x + size.x, point.y + size.y),
            ScalePlain);
}

void KXUIPainterPDF::DrawImage(R<KXUIImage> const& image, KXRect const& source, KXRect const& target, ScaleMode) {
  if (!image) return;
  KXVector2 size = image->GetSize();
  KXObjectCounterHandler<KXUIImageData> pixels(new KXUIImageData);
  if (source == KXRect(0, 0, size.x, size.y)) {
    if (pixels->Set(*image)) return;
  } else {
    KXUIImageData whole;
    if (whole.Set(*image) ||
        pixels->Create(Truncate(source.right - source.left), Truncate(source.bottom - source.top)))
      return;
    (void)pixels->BitBlt(whole, 0, 0, Truncate(source.left), Truncate(source.top), pixels->GetWidth(),
                         pixels->GetHeight(), 0);
  }
  // An empty picture would name an image the page never defines.
  if (pixels->GetWidth() <= 0 || pixels->GetHeight() <= 0) return;

  KXCryptoSHA256 digest = KXCryptoSHA256::HashKX(
      pixels->GetPixels(), static_cast<uint64_t>(pixels->GetWidth()) * static_cast<uint64_t>(pixels->GetHeight()) * 4);
  int found;
  KXString name = *_imageHashes.Get(digest, found);
  if (!found) {
    name = KXString(u"Image") + KXString::Format(static_cast<int>(_imageHashes.GetCount()));
    _imageHashes.Set(digest, name);
    _images.Set(name, pixels);
  }

  KXPoint2 a = _matrix * KXPoint2(target.left, target.top), b = _matrix * KXPoint2(target.right, target.bottom);
  Put("q\r\n");
  Put(_scale * (b.x - a.x));
  Put(" 0 0 ");
  Put(_scale * (b.y - a.y));
  Put(" ");
  Put(_scale * a.x);
  Put(" ");
  Put((_pageUnits.y - b.y) * _scale);
  Put(" cm\r\n/");
  (void)_writer.Write(name);
  Put(" Do\r\nQ\r\n");
}

int KXUIPainterPDF::ApplyMatrix(KXTransform2 const& matrix) {
  _matrix = matrix;
  return 0;
}

int KXUIPainterPDF::ApplyClipping(KXRect const& clip) {
  CloseClipping();
  Put("q\r\n");
  if (clip.IsEmpty()) {
    Put("0 0 0 0");
  } else {
    Put(clip.left * _scale);
    Put(" ");
    Put((_pageUnits.y - clip.bottom) * _scale);
    Put(" ");
    Put((clip.right - clip.left) * _scale);
    Put(" ");
    Put((clip.bottom - clip.top) * _scale);
  }
  Put(" re W n\r\n");
  _clipOpen = 1;
  return 0;
}

int KXUIPainterPDF::ApplyClippingNone() {
  CloseClipping();
  return 0;
}

void KXUIPainterPDF::CloseClipping() {
  if (!_clipOpen) return;
  _clipOpen = 0;
  Put("Q\r\n");
  PutColor();
  if (_lineWidth >= 0) {
    Put(_lineWidth);
    Put(" w\r\n");
  }
  if (_roundJoin) Put("1 j\r\n");
}
