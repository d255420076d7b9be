#include "KXUIImage.h"

#include <algorithm>
#include <cstdint>

#include "KXError.h"
#include "KXPlatBitmap.h"
#include "KXStream.h"
#include "KXStreamCursor.h"
#include "KXUIImageCache.h"
#include "KXUIPainterGDI_Quartz.h"

KX_DEFINE_TYPE(KXUIImage, KXObject)

namespace {

char const kSource[] = "KX.UI.Graphics/Sources/KXUIImage";

// A colour word premultiplied by its alpha, rounded to the nearest value.
inline uint32_t Premultiply(KXUIColor c) {
  uint32_t a = c.GetAlpha();
  if (a == 255) return c.value;
  if (a == 0) return 0;
  auto scale = [a](uint32_t v) { return (v * a + 127) / 255; };
  return a << 24 | scale(c.GetRed()) << 16 | scale(c.GetGreen()) << 8 | scale(c.GetBlue());
}

// The inverse, in single precision and truncated, as stored pictures were
// made: a transparent pixel gives 0.
inline KXUIColor Unpremultiply(uint32_t p) {
  uint32_t a = p >> 24;
  if (a == 0) return KXUIColor(0);
  if (a == 255) return KXUIColor(p);
  KXFloat f = 255.0f / static_cast<KXFloat>(a);
  auto scale = [f](uint32_t v) {
    uint32_t c = static_cast<uint32_t>(static_cast<KXFloat>(v) * f);
    return c < 255 ? c : 255;
  };
  return KXUIColor::FromARGB(a, scale((p >> 16) & 0xFF), scale((p >> 8) & 0xFF), scale(p & 0xFF));
}

}  // namespace

KXUIImage::~KXUIImage() { delete _bitmap; }

int KXUIImage::Create(KXVector2 const& size) {
  Destroy();
  int w = size.x > 0 && size.x < 2147483647.0f ? static_cast<int>(size.x) : 0;
  int h = size.y > 0 && size.y < 2147483647.0f ? static_cast<int>(size.y) : 0;
  _size = size;
  if (KXPlatBitmap::Create(w, h, _bitmap)) {
    _size = KXVector2();
    KXError::SetNonSystemError(kSource, __LINE__, "Create") << w << h;
    return 1;
  }
  ++_contentID;
  return 0;
}

int KXUIImage::Destroy() {
  delete _bitmap;
  _bitmap = nullptr;
  _data.Empty();
  _size = KXVector2();
  ++_contentID;
  return 0;
}

KXPlatBitmap* KXUIImage::GetQuartz() const {
  if (_size.GetSquareLength() < 1e-12f) return nullptr;
  if (_bitmap) return _bitmap;
  KXPlatBitmap* bitmap = nullptr;
  if (KXPlatBitmap::Create(static_cast<int>(_size.x), static_cast<int>(_size.y), bitmap)) return nullptr;
  KXInteger w = std::min(bitmap->Width(), _data.GetWidth()), h = std::min(bitmap->Height(), _data.GetHeight());
  uint32_t* data = bitmap->Data();
  int stride = bitmap->Stride() / 4;
  for (KXInteger y = 0; y < h; ++y) {
    KXUIColor const* in = &_data.At(0, y);
    uint32_t* out = data + static_cast<size_t>(y) * stride;
    for (KXInteger x = 0; x < w; ++x) out[x] = Premultiply(in[x]);
  }
  bitmap->MarkDirty();
  _bitmap = bitmap;
  _data.Empty();
  return _bitmap;
}

int KXUIImage::GetImageData(KXUIImageData& out) const {
  if (!_bitmap) return out.Create(_data);
  KXInteger w = _bitmap->Width(), h = _bitmap->Height();
  if (out.Create(w, h)) return 1;
  uint32_t const* data = _bitmap->Data();
  int stride = _bitmap->Stride() / 4;
  for (KXInteger y = 0; y < h; ++y) {
    uint32_t const* in = data + static_cast<size_t>(y) * stride;
    KXUIColor* row = &out.At(0, y);
    for (KXInteger x = 0; x < w; ++x) row[x] = Unpremultiply(in[x]);
  }
  return 0;
}

int KXUIImage::SetImageData(KXUIImageData const& data) {
  if (!data.GetPixels()) {
    KXError::SetNonSystemError(kSource, __LINE__, "Get.NoPixels");
    return 1;
  }
  Destroy();
  if (_data.Create(data)) return 1;
  _size = data.GetSize();
  ++_contentID;
  return 0;
}

int KXUIImage::Load(KXStreamCursor& stream) {
  KXUIImageData data;
  if (data.Load(stream)) return 1;
  return SetImageData(data);
}

int KXUIImage::Load(KXFilePath const& path) {
  KXUIImageData data;
  if (data.LoadFile(path)) return 1;
  return SetImageData(data);
}

int KXUIImage::LoadRsc(KXFilePath const& name) {
  KXUIImageData data;
  if (data.LoadRsc(name)) return 1;
  return SetImageData(data);
}

int KXUIImage::Save(KXStream& stream, KXInteger codec) const {
  if (codec != KXUIImageData::PNG && codec != KXUIImageData::JPEG80) {
    KXError::SetNonSystemError(kSource, __LINE__, "Save.UnsupportedCodec") << codec;
    return 1;
  }
  KXUIImageData data;
  if (GetImageData(data)) return 1;
  return data.Save(stream, codec);
}

R<KXUIImage> KXUIImage::Scale(KXVector2 const& size) const {
  KXUIImage* scaled = new KXUIImage;
  if (scaled->Create(size)) {
    delete scaled;
    return R<KXUIImage>();
  }
  scaled->BitBlt(*this, KXRect(0, 0, size.x, size.y));
  return R<KXUIImage>(scaled);
}

int KXUIImage::BitBlt(KXUIImage const& source, KXRect const& dest) {
  ++_contentID;
  KXVector2 size = source.GetSize();
  KXUIPainterGDI_Quartz painter{R<KXUIImage>(this)};
  painter.DrawImage(R<KXUIImage>(&source), KXRect(0, 0, size.x, size.y), dest, KXUIPainter::ScalePlain);
  return 0;
}

int KXUIImage::Fill(KXUIColor color) {
  if (!GetQuartz()) {
    KXError::SetNonSystemError(kSource, __LINE__, "Fill.NoImage");
    return 1;
  }
  ++_contentID;
  KXUIPainterGDI_Quartz painter{R<KXUIImage>(this)};
  painter.Clear(color);
  return 0;
}

int KXUIImage::_Splits(KXUIColor marker, KXTList<R<KXUIImage>>& pieces, bool horizontal) const {
  KXUIImageData data;
  if (GetImageData(data)) return 0;
  KXTList<KXRect> bands;
  if (horizontal)
    data.GetHorizontalSplits(marker, bands);
  else
    data.GetVerticalSplits(marker, bands);
  for (KXRect const& band : bands) {
    KXUIImageData piece;
    KXInteger w = static_cast<KXInteger>(band.GetWidth()), h = static_cast<KXInteger>(band.GetHeight());
    KXUIImage* image = new KXUIImage;
    if (piece.Create(w, h) == 0 && piece.GetPixels()) {
      piece.BitBlt(data, 0, 0, static_cast<KXInteger>(band.left), static_cast<KXInteger>(band.top), w, h, 0);
      (void)image->SetImageData(piece);
    }
    pieces.Add(R<KXUIImage>(image));
  }
  return 0;
}

int KXUIImage::GetHorizontalSplits(KXUIColor marker, KXTList<R<KXUIImage>>& pieces) const {
  return _Splits(marker, pieces, true);
}

int KXUIImage::GetVerticalSplits(KXUIColor marker, KXTList<R<KXUIImage>>& pieces) const {
  return _Splits(marker, pieces, false);
}

R<KXUIImage> KXUIImage::GetImage(KXString const& address) {
  if (address.IsEmpty()) return R<KXUIImage>();
  R<KXUIImage> image;
  if (KXUIImageCache::Instance().GetImage(address, image)) return R<KXUIImage>();
  return image;
}
