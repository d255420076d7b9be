#include "KXUIImageData.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "KXError.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamBufferRsc.h"
#include "KXStreamCursor.h"
#include "KXStreamFile.h"
#include "KXUIDecodeStream.h"
#include "KXUIImage.h"

KX_DEFINE_TYPE(KXUIImageData, KXObject)

namespace {

char const kSource[] = "KX.UI.Graphics/Sources/KXUIImageData";

// The fractional part of v in [0, 1).
KXFloat Frac(KXFloat v) { return v - std::floor(v); }

// Channel c (0 blue .. 3 alpha) of a word.
inline KXUInteger Channel(KXUIColor c, int i) { return (c.value >> (8 * i)) & 0xFF; }

// A finite coordinate small enough to convert to int.
bool Usable(KXFloat v) { return std::isfinite(v) && std::fabs(v) < 1e8f; }

}  // namespace

KXUIImageData::~KXUIImageData() { std::free(_pixels); }

int KXUIImageData::Create(KXInteger width, KXInteger height) {
  Empty();
  if (width <= 0 || height <= 0) return 0;
  uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
  void* block = bytes <= 0xFFFFFFFFu ? std::malloc(static_cast<size_t>(bytes)) : nullptr;
  if (!block) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXUIImageData.Create.Failed") << width << height;
    return 1;
  }
  _pixels = static_cast<KXUIColor*>(block);
  _width = width;
  _height = height;
  return 0;
}

int KXUIImageData::Create(KXUIImageData const& other) {
  if (&other == this) return 0;
  if (Create(other._width, other._height)) return 1;
  if (_pixels) std::memcpy(_pixels, other._pixels, static_cast<size_t>(GetMemorySize()));
  return 0;
}

void KXUIImageData::Empty() {
  std::free(_pixels);
  _pixels = nullptr;
  _width = 0;
  _height = 0;
}

KXVector2 KXUIImageData::GetSize() const {
  return KXVector2(static_cast<KXFloat>(_width), static_cast<KXFloat>(_height));
}

KXInteger KXUIImageData::GetMemorySize() const { return _width * _height * 4; }

int KXUIImageData::Fill(KXUIColor color) {
  KXInteger n = _width * _height;
  for (KXInteger i = 0; i < n; ++i) _pixels[i] = color;
  return 0;
}

void KXUIImageData::FlipV() {
  if (!_pixels) return;
  for (KXInteger top = 0, bottom = _height - 1; top < bottom; ++top, --bottom) {
    KXUIColor* a = &At(0, top);
    KXUIColor* b = &At(0, bottom);
    for (KXInteger x = 0; x < _width; ++x) std::swap(a[x], b[x]);
  }
}

void KXUIImageData::FlipH() {
  for (KXInteger y = 0; y < _height; ++y) {
    KXUIColor* row = &At(0, y);
    for (KXInteger l = 0, r = _width - 1; l < r; ++l, --r) std::swap(row[l], row[r]);
  }
}

void KXUIImageData::FlipD() {
  if (_width != _height) return;
  for (KXInteger y = 0; y < _height; ++y)
    for (KXInteger x = y + 1; x < _width; ++x) std::swap(At(x, y), At(y, x));
}

KXUIColor KXUIImageData::GetPixelInterpol(KXFloat x, KXFloat y) const {
  if (!_pixels) return KXUIColor(0);
  if (_width == 1 && _height == 1) return _pixels[0];
  if (!Usable(x)) x = 0;
  if (!Usable(y)) y = 0;
  // Positions and 8-bit weights; a fraction that rounds up to 1 takes the
  // last pixel, so the right and bottom neighbours always exist.
  auto locate = [](KXFloat v, KXInteger size, KXInteger& index, KXUInteger& weight) {
    KXFloat f = Frac(v) * static_cast<KXFloat>(size - 1);
    index = static_cast<KXInteger>(f);
    weight = static_cast<KXUInteger>((f - static_cast<KXFloat>(index)) * 256);
    if (index >= size - 1) {
      index = size - 2;
      weight = 256;
    }
  };
  KXUInteger result = 0;
  if (_width == 1 || _height == 1) {
    bool alongX = _height == 1;
    KXInteger i;
    KXUInteger w;
    locate(alongX ? x : y, alongX ? _width : _height, i, w);
    KXUIColor p0 = alongX ? At(i, 0) : At(0, i);
    KXUIColor p1 = alongX ? At(i + 1, 0) : At(0, i + 1);
    for (int c = 0; c < 4; ++c) result |= ((w * Channel(p1, c) + (256 - w) * Channel(p0, c)) / 256) << (8 * c);
    return KXUIColor(result);
  }
  KXInteger ix, iy;
  KXUInteger wx, wy;
  locate(x, _width, ix, wx);
  locate(y, _height, iy, wy);
  KXUIColor p00 = At(ix, iy), p10 = At(ix + 1, iy), p01 = At(ix, iy + 1), p11 = At(ix + 1, iy + 1);
  for (int c = 0; c < 4; ++c) {
    KXUInteger v = (wy * (wx * Channel(p11, c) + (256 - wx) * Channel(p01, c)) +
                    (256 - wy) * (wx * Channel(p10, c) + (256 - wx) * Channel(p00, c))) /
                   65536;
    result |= v << (8 * c);
  }
  return KXUIColor(result);
}

int KXUIImageData::BitBlt(KXUIImageData const& source, KXInteger dx, KXInteger dy, KXInteger sx, KXInteger sy,
                          KXInteger w, KXInteger h, int blend) {
  int64_t DX = dx, DY = dy, SX = sx, SY = sy, W = w, H = h;
  if (DX < 0) {
    SX -= DX;
    W += DX;
    DX = 0;
  }
  if (DY < 0) {
    SY -= DY;
    H += DY;
    DY = 0;
  }
  if (DX + W > _width) W = _width - DX;
  if (DY + H > _height) H = _height - DY;
  if (SX < 0) {
    W += SX;
    DX -= SX;
    SX = 0;
  }
  if (SY < 0) {
    H += SY;
    DY -= SY;
    SY = 0;
  }
  if (SX + W > source._width) W = source._width - SX;
  if (SY + H > source._height) H = source._height - SY;
  if (W <= 0 || H <= 0) return 0;
  // Within one buffer, rows are taken in the order that reads each before
  // it is overwritten.
  bool upward = &source == this && DY > SY;
  for (int64_t i = 0; i < H; ++i) {
    int64_t row = upward ? H - 1 - i : i;
    KXUIColor const* from = source._pixels + (SY + row) * source._width + SX;
    KXUIColor* to = _pixels + (DY + row) * _width + DX;
    if (!blend) {
      std::memmove(to, from, static_cast<size_t>(W) * sizeof(KXUIColor));
    } else {
      for (int64_t x = 0; x < W; ++x) to[x].Blend(from[x]);
    }
  }
  return 0;
}

int KXUIImageData::BitBlt(KXUIImageData const& source, KXRect const& sourceRect, KXRect const& destRect, int blend) {
  if (!_pixels || !source._pixels) return 0;
  if (!Usable(sourceRect.left) || !Usable(sourceRect.top) || !Usable(sourceRect.right) || !Usable(sourceRect.bottom) ||
      !Usable(destRect.left) || !Usable(destRect.top) || !Usable(destRect.right) || !Usable(destRect.bottom))
    return 0;
  KXFloat dw = sourceRect.GetWidth() - destRect.GetWidth();
  KXFloat dh = sourceRect.GetHeight() - destRect.GetHeight();
  if (dw * dw + dh * dh < 1e-12f)
    return BitBlt(source, static_cast<KXInteger>(destRect.left), static_cast<KXInteger>(destRect.top),
                  static_cast<KXInteger>(sourceRect.left), static_cast<KXInteger>(sourceRect.top),
                  static_cast<KXInteger>(sourceRect.GetWidth()), static_cast<KXInteger>(sourceRect.GetHeight()), blend);
  KXInteger right = static_cast<KXInteger>(destRect.right), bottom = static_cast<KXInteger>(destRect.bottom);
  KXInteger x0 = std::max(0, static_cast<KXInteger>(destRect.left));
  KXInteger y0 = std::max(0, static_cast<KXInteger>(destRect.top));
  KXInteger x1 = std::min(_width, right), y1 = std::min(_height, bottom);
  if (x0 >= _width || y0 >= _height || right < 0 || bottom < 0 || x1 <= x0 || y1 <= y0) return 0;
  KXInteger sx0 = static_cast<KXInteger>(sourceRect.left), sy0 = static_cast<KXInteger>(sourceRect.top);
  KXInteger sx1 = static_cast<KXInteger>(sourceRect.right), sy1 = static_cast<KXInteger>(sourceRect.bottom);
  if (sx1 <= sx0 || sy1 <= sy0 || sx1 - sx0 == 1 || sy1 - sy0 == 1 || source._width == 1) return 0;
  // The source rectangle lies inside the source: the callers' obligation.
  KX_CHECK(sx0, >=, 0);
  KX_CHECK(sy0, >=, 0);
  KX_CHECK(sx1, <=, source._width);
  KX_CHECK(sy1, <=, source._height);
  KXUInteger stepX =
      x1 - x0 > 1 ? (static_cast<KXUInteger>(sx1 - sx0 - 1) << 16) / static_cast<KXUInteger>(x1 - x0 - 1) : 0;
  KXUInteger stepY =
      y1 - y0 > 1 ? (static_cast<KXUInteger>(sy1 - sy0 - 1) << 16) / static_cast<KXUInteger>(y1 - y0 - 1) : 0;
  KXInteger sw = source._width;
  KXUInteger fy = 0;
  for (KXInteger y = y0; y < y1; ++y, fy += stepY) {
    KXUIColor const* srow = source._pixels + (sy0 + static_cast<KXInteger>(fy >> 16)) * sw;
    KXUInteger wy = (fy & 0xFFF0) >> 4;
    KXUIColor* out = _pixels + y * _width;
    KXUInteger fx = 0;
    for (KXInteger x = x0; x < x1; ++x, fx += stepX) {
      KXUIColor const* p = srow + sx0 + static_cast<KXInteger>(fx >> 16);
      KXUInteger wx = (fx & 0xFFF0) >> 4;
      KXUInteger v = 0;
      if (wx && wy) {
        KXUInteger w00 = (4096 - wx) * (4096 - wy), w10 = wx * (4096 - wy), w01 = (4096 - wx) * wy, w11 = wx * wy;
        for (int c = 0; c < 4; ++c)
          v |= ((Channel(p[0], c) * w00 + Channel(p[1], c) * w10 + Channel(p[sw], c) * w01 +
                 Channel(p[sw + 1], c) * w11) >>
                24)
               << (8 * c);
      } else if (wx) {
        for (int c = 0; c < 4; ++c) v |= ((Channel(p[0], c) * (4096 - wx) + Channel(p[1], c) * wx) >> 12) << (8 * c);
      } else if (wy) {
        for (int c = 0; c < 4; ++c) v |= ((Channel(p[0], c) * (4096 - wy) + Channel(p[sw], c) * wy) >> 12) << (8 * c);
      } else {
        v = p->value;
      }
      if (blend)
        out[x].Blend(KXUIColor(v));
      else
        out[x] = KXUIColor(v);
    }
  }
  return 0;
}

int KXUIImageData::BitBlt(KXUIImageData const& source, int blend) {
  if (source._width == _width && source._height == _height) return BitBlt(source, 0, 0, 0, 0, _width, _height, blend);
  return BitBlt(source, KXRect(0, 0, static_cast<KXFloat>(source._width), static_cast<KXFloat>(source._height)),
                KXRect(0, 0, static_cast<KXFloat>(_width), static_cast<KXFloat>(_height)), blend);
}

int KXUIImageData::GetHorizontalSplits(KXUIColor marker, KXTList<KXRect>& rects) const {
  KXInteger start = 0;
  for (KXInteger x = 1; x < _width; ++x) {
    bool separates = true;
    for (KXInteger y = 0; y < _height && separates; ++y) separates = At(x, y) == marker;
    if (!separates) continue;
    rects.Add(KXRect(static_cast<KXFloat>(start), 0, static_cast<KXFloat>(x), static_cast<KXFloat>(_height)));
    start = x + 1;
  }
  if (start < _width)
    rects.Add(KXRect(static_cast<KXFloat>(start), 0, static_cast<KXFloat>(_width), static_cast<KXFloat>(_height)));
  return 0;
}

int KXUIImageData::GetVerticalSplits(KXUIColor marker, KXTList<KXRect>& rects) const {
  KXInteger start = 0;
  for (KXInteger y = 1; y < _height; ++y) {
    bool separates = true;
    for (KXInteger x = 0; x < _width && separates; ++x) separates = At(x, y) == marker;
    if (!separates) continue;
    rects.Add(KXRect(0, static_cast<KXFloat>(start), static_cast<KXFloat>(_width), static_cast<KXFloat>(y)));
    start = y + 1;
  }
  if (start < _height)
    rects.Add(KXRect(0, static_cast<KXFloat>(start), static_cast<KXFloat>(_width), static_cast<KXFloat>(_height)));
  return 0;
}

void KXUIImageData::DrawLineAA(KXUIColor color, KXPoint2 const* points, KXInteger count) {
  KXFloat a, r, g, b;
  color.GetRGBA(a, r, g, b);
  KXUInteger red = static_cast<KXUInteger>(r * 255), green = static_cast<KXUInteger>(g * 255),
             blue = static_cast<KXUInteger>(b * 255);
  for (KXInteger i = 1; i < count; ++i) {
    KXFloat x0 = points[i - 1].x, y0 = points[i - 1].y, x1 = points[i].x, y1 = points[i].y;
    if (!Usable(x0) || !Usable(y0) || !Usable(x1) || !Usable(y1)) continue;
    bool steep = std::fabs(y1 - y0) > std::fabs(x1 - x0);
    if (steep) {
      std::swap(x0, y0);
      std::swap(x1, y1);
    }
    if (x0 > x1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    KXFloat dx = x1 - x0;
    KXFloat gradient = dx != 0 ? (y1 - y0) / dx : 0;
    auto plot = [&](KXInteger u, KXInteger v, KXFloat coverage) {
      KXInteger px = steep ? v : u, py = steep ? u : v;
      if (px < 0 || py < 0 || px >= _width || py >= _height) return;
      KXUInteger alpha = static_cast<KXUInteger>(coverage * a * 255);
      At(px, py).Blend(KXUIColor::FromARGB(alpha, red, green, blue));
    };
    // The two ends, each covering its share of the end pixel.
    KXInteger xe1 = static_cast<KXInteger>(x0 + 0.5f);
    KXFloat ye1 = y0 + gradient * (static_cast<KXFloat>(xe1) - x0);
    KXFloat gap = 1 - Frac(x0 + 0.5f);
    KXInteger yi = static_cast<KXInteger>(std::floor(ye1));
    plot(xe1, yi, (1 - Frac(ye1)) * gap);
    plot(xe1, yi + 1, Frac(ye1) * gap);
    KXFloat intery = ye1 + gradient;
    KXInteger xe2 = static_cast<KXInteger>(x1 + 0.5f);
    KXFloat ye2 = y1 + gradient * (static_cast<KXFloat>(xe2) - x1);
    gap = Frac(x1 + 0.5f);
    yi = static_cast<KXInteger>(std::floor(ye2));
    plot(xe2, yi, (1 - Frac(ye2)) * gap);
    plot(xe2, yi + 1, Frac(ye2) * gap);
    for (KXInteger x = xe1 + 1; x < xe2; ++x, intery += gradient) {
      KXInteger iy = static_cast<KXInteger>(std::floor(intery));
      plot(x, iy, 1 - Frac(intery));
      plot(x, iy + 1, Frac(intery));
    }
  }
}

int KXUIImageData::Set(KXUIImage const& image) { return image.GetImageData(*this); }

int KXUIImageData::Get(KXUIImage& image) const { return image.SetImageData(*this); }

int KXUIImageData::GetCodec(KXStreamCursor& stream, KXInteger& codec) {
  uint64_t position = 0;
  unsigned char head[4];
  if (stream.GetPos64(position)) return 1;
  int failed = stream.Read(head, 4);
  if (stream.SetPos64(position) || failed) return 1;
  if (head[0] == 0x89 && head[1] == 'P' && head[2] == 'N' && head[3] == 'G') {
    codec = PNG;
    return 0;
  }
  if (head[0] == 0xFF && head[1] == 0xD8) {
    codec = JPEG80;
    return 0;
  }
  KXError::SetNonSystemError(kSource, __LINE__, "GetCodec.UnknownFormat");
  return 1;
}

int KXUIImageData::Load(KXStreamCursor& stream) {
  Empty();
  KXInteger codec = 0;
  if (GetCodec(stream, codec)) {
    if (KXError::GetLastError().HasKey("GetCodec.UnknownFormat"))
      KXError::SetNonSystemError(kSource, __LINE__, "Load.UnknownFormat");
    return 1;
  }
  return codec == PNG ? LoadPNG(stream) : LoadJPEG(stream);
}

int KXUIImageData::LoadFile(KXFilePath const& path) {
  KXStreamFile file;
  if (file.OpenRead(path)) return 1;
  return Load(file);
}

int KXUIImageData::LoadRsc(KXString const& name) {
  KXStreamBufferRsc resource;
  if (resource.Open(name)) return 1;
  return Load(resource);
}

int KXUIImageData::Save(KXStream& stream, KXInteger codec) const {
  switch (codec) {
    case PNG:
      return SavePNG(stream);
    case JPEG95:
      return SaveJPEG(stream, 0.95f);
    case JPEG50:
      return SaveJPEG(stream, 0.5f);
    default:
      return SaveJPEG(stream, 0.8f);
  }
}

int KXUIDecodeStream(KXStream& stream, KXUIImageData& out) {
  R<KXStreamCursor> cursor;
  cursor.SafeSet(&stream);
  if (cursor) return out.Load(*cursor);
  KXStreamBufferMemory copy;
  if (stream.CopyTo(copy) || copy.SetPos64(0)) return 1;
  return out.Load(copy);
}

void KXUIImageDataRecordFailure(bool streamFailed, int line, char const* key) {
  if (streamFailed)
    KXError::SetApplicativeError(kSource, line, key);
  else
    KXError::SetNonSystemError(kSource, line, key);
}
