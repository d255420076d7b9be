#include "KXUIHDRImage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "KXError.h"
#include "KXMath.h"
#include "KXStream.h"
#include "KXStreamCompressor.h"
#include "KXUIGammaRamp.h"
#include "KXUIImageData.h"

KX_DEFINE_TYPE(KXUIHDRImage, KXObject)

namespace {

char const kSource[] = "KX.UI.Graphics/Sources/KXUIHDRImage";

// Floats pass through the compressor in blocks of this many.
constexpr unsigned kBlockFloats = 16384;

// Writes count floats in little-endian order: 0 or 1.
int WriteFloats(KXStream& out, float const* values, size_t count) {
  static_assert(sizeof(float) == 4 && sizeof(uint32_t) == 4);
  uint32_t block[kBlockFloats];
  while (count) {
    unsigned n = count < kBlockFloats ? static_cast<unsigned>(count) : kBlockFloats;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(block, values, n * 4);  // the value's bytes are the file's
    } else {
      for (unsigned i = 0; i < n; ++i) block[i] = __builtin_bswap32(std::bit_cast<uint32_t>(values[i]));
    }
    if (out.Write(block, n * 4)) return 1;
    values += n;
    count -= n;
  }
  return 0;
}

// Reads exactly count little-endian floats: 0 or 1.
int ReadFloats(KXStream& in, float* values, size_t count) {
  uint32_t block[kBlockFloats];
  while (count) {
    unsigned n = count < kBlockFloats ? static_cast<unsigned>(count) : kBlockFloats;
    if (in.Read(block, n * 4)) return 1;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(values, block, n * 4);  // the bytes are the value's
    } else {
      for (unsigned i = 0; i < n; ++i) values[i] = std::bit_cast<float>(__builtin_bswap32(block[i]));
    }
    values += n;
    count -= n;
  }
  return 0;
}

// The eight directions of the blurs.
constexpr KXFloat kDirections[8][2] = {
    {1, 0}, {0, 1}, {-1, 0}, {0, -1}, {0.707f, 0.707f}, {0.707f, -0.707f}, {-0.707f, 0.707f}, {-0.707f, -0.707f}};

KXUInteger ToByte(KXFloat v) { return v > 0 ? (v < 1 ? static_cast<KXUInteger>(v * 255) : 255) : 0; }

}  // namespace

KXUIHDRImage::~KXUIHDRImage() { Empty(); }

int KXUIHDRImage::Create(KXInteger width, KXInteger height, KXInteger layerCount) {
  return _Allocate(width, height, layerCount, true);
}

int KXUIHDRImage::_Allocate(KXInteger width, KXInteger height, KXInteger layerCount, bool zero) {
  Empty();
  if (width <= 0 || height <= 0) return 0;
  size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  auto allocate = [zero](size_t count, size_t size) {
    return zero ? std::calloc(count, size) : std::malloc(count * size);
  };
  _pixels = static_cast<KXUIFColor*>(allocate(pixels, sizeof(KXUIFColor)));
  bool failed = !_pixels;
  for (KXInteger i = 0; i < layerCount && !failed; ++i) {
    KXFloat* layer = static_cast<KXFloat*>(allocate(pixels, sizeof(KXFloat)));
    if (layer)
      _layers.Add(layer);
    else
      failed = true;
  }
  if (failed) {
    Empty();
    KXError::SetNonSystemError(kSource, __LINE__, "KXUIHDRImage.Create.Failed") << width << height << layerCount;
    return 1;
  }
  _width = width;
  _height = height;
  return 0;
}

void KXUIHDRImage::Empty() {
  std::free(_pixels);
  _pixels = nullptr;
  for (KXFloat* layer : _layers) std::free(layer);
  _layers.RemoveAll();
  _width = 0;
  _height = 0;
}

int KXUIHDRImage::Fill(KXUIFColor const& color) {
  size_t n = static_cast<size_t>(_width) * static_cast<size_t>(_height);
  for (size_t i = 0; i < n; ++i) _pixels[i] = color;
  return 0;
}

int KXUIHDRImage::Set(KXUIImageData const& data, int alpha) {
  if (Create(data.GetWidth(), data.GetHeight(), alpha ? 1 : 0)) return 1;
  size_t n = static_cast<size_t>(_width) * static_cast<size_t>(_height);
  KXUIColor const* in = data.GetPixels();
  for (size_t i = 0; i < n; ++i) {
    _pixels[i] = KXUIFColor::FromColor(in[i]);
    if (alpha) _layers[0][i] = static_cast<KXFloat>(in[i].GetAlpha()) / 255.0f;
  }
  return 0;
}

int KXUIHDRImage::BitBlt(KXUIHDRImage const& source, KXInteger x, KXInteger y) {
  KX_CHECK(x, >=, 0);
  KX_CHECK(y, >=, 0);
  KX_CHECK(x + source._width, <=, _width);
  KX_CHECK(y + source._height, <=, _height);
  size_t w = static_cast<size_t>(source._width);
  KXInteger layers = std::min(source.GetLayerCount(), GetLayerCount());
  for (KXInteger row = 0; row < source._height; ++row) {
    size_t to = static_cast<size_t>(x) + static_cast<size_t>(y + row) * static_cast<size_t>(_width);
    size_t from = static_cast<size_t>(row) * w;
    std::memcpy(_pixels + to, source._pixels + from, w * sizeof(KXUIFColor));
    for (KXInteger l = 0; l < layers; ++l) std::memcpy(_layers[l] + to, source._layers[l] + from, w * sizeof(KXFloat));
  }
  return 0;
}

int KXUIHDRImage::Get(KXUIImageData& data) const {
  if (!_pixels) {
    KXError::SetNonSystemError(kSource, __LINE__, "Get.NoPixels");
    return 1;
  }
  if (data.Create(_width, _height)) return 1;
  size_t n = static_cast<size_t>(_width) * static_cast<size_t>(_height);
  KXUIColor* out = data.GetPixels();
  for (size_t i = 0; i < n; ++i) out[i] = _pixels[i].ToColor();
  return 0;
}

int KXUIHDRImage::Get(KXUIImageData& data, Effect const& effect, KXRect const* rect) const {
  KXUIGammaRamp ramp(effect.gamma);
  KXFloat b = 0, c = 0;
  if (effect.fNumber != 0) {
    b = 1 / (1 / effect.focalLength - 1 / effect.focusDistance);
    c = b / effect.fNumber;
  }
  // The region: the rectangle, grown by 32 pixels when depth of field may
  // blur into it, within both the image and the buffer.
  auto clampInt = [](KXFloat v) {
    return v > -1e9f && v < 1e9f ? static_cast<KXInteger>(v) : (v > 0 ? 1000000000 : -1000000000);
  };
  KXInteger x0 = 0, y0 = 0, x1 = _width, y1 = _height;
  if (rect) {
    x0 = clampInt(rect->left);
    y0 = clampInt(rect->top);
    x1 = clampInt(rect->right);
    y1 = clampInt(rect->bottom);
  }
  if (effect.fNumber > 0) {
    x0 -= 32;
    y0 -= 32;
    x1 += 32;
    y1 += 32;
  }
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min({x1, _width, data.GetWidth()});
  y1 = std::min({y1, _height, data.GetHeight()});
  if (x1 <= x0 || y1 <= y0 || !_pixels) return 0;

  KXFloat const* depth = GetLayerCount() > 0 ? _layers[0] : nullptr;
  KXFloat const* coverage =
      effect.coverageLayer >= 0 && effect.coverageLayer < GetLayerCount() ? _layers[effect.coverageLayer] : nullptr;
  KXFloat height = static_cast<KXFloat>(_height);
  // The mean of a pixel's colour and of those at the given distances in the
  // eight directions, skipping what lies outside the image.
  auto blur = [this](KXInteger x, KXInteger y, KXUIFColor own, KXInteger first, KXInteger step, KXFloat radius) {
    KXUIFColor sum = own;
    KXInteger count = 1;
    for (KXInteger s = first; static_cast<KXFloat>(s) < radius; s += step) {
      for (auto const& d : kDirections) {
        KXInteger px = x + static_cast<KXInteger>(d[0] * static_cast<KXFloat>(s));
        KXInteger py = y + static_cast<KXInteger>(d[1] * static_cast<KXFloat>(s));
        if (px < 0 || py < 0 || px >= _width || py >= _height) continue;
        KXUIFColor const& p = At(px, py);
        sum.r += p.r;
        sum.g += p.g;
        sum.b += p.b;
        ++count;
      }
    }
    KXFloat n = static_cast<KXFloat>(count);
    return KXUIFColor(sum.r / n, sum.g / n, sum.b / n);
  };
  for (KXInteger y = y0; y < y1; ++y) {
    for (KXInteger x = x0; x < x1; ++x) {
      size_t index = static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(_width);
      KXUIFColor own = _pixels[index];
      KXUIFColor color = own;
      if (depth && depth[index] > 0 && effect.fNumber != 0) {
        KXFloat v = 1 / (1 / effect.focalLength - 1 / depth[index]);
        KXFloat radius = std::fabs(height * c * (v - b) / (v * 48));
        if (!(radius < 50)) radius = 50;
        color = blur(x, y, own, 1, 1, radius);
      }
      if (effect.glow > 0) {
        KXFloat w = effect.glow;
        KXInteger radius = static_cast<KXInteger>(std::min(50.0f, height * w * 0.1f));
        KXUIFColor mean = blur(x, y, own, 3, 3, static_cast<KXFloat>(radius));
        color =
            KXUIFColor(color.r * (1 - w) + mean.r * w, color.g * (1 - w) + mean.g * w, color.b * (1 - w) + mean.b * w);
      }
      color = KXUIFColor(color.r * effect.exposure, color.g * effect.exposure, color.b * effect.exposure);
      if (effect.noise > 0) {
        color.r += effect.noise * KXMath::Random();
        color.g += effect.noise * KXMath::Random();
        color.b += effect.noise * KXMath::Random();
      }
      KXUInteger alpha = coverage ? ToByte(coverage[index]) : 255;
      KXUIColor result =
          KXUIColor::FromARGB(alpha, ramp[ToByte(color.r)], ramp[ToByte(color.g)], ramp[ToByte(color.b)]);
      if (coverage) {
        KXUIColor under = effect.background;
        under.Blend(result);
        result = under;
      }
      data.At(x, y) = result;
    }
  }
  return 0;
}

int KXUIHDRImage::Save(KXStream& stream) const {
  if (stream.WriteUInt(kMagic) || stream.WriteUInt(kVersion) || stream.WriteInt(_width) || stream.WriteInt(_height) ||
      stream.WriteInt(GetLayerCount()))
    return 1;
  KXStreamCompressor compressor;
  if (compressor.OpenWrite(R<KXStream>(&stream), KXStream::CompressionDefault)) return 1;
  size_t n = static_cast<size_t>(_width) * static_cast<size_t>(_height);
  int failed = _pixels && WriteFloats(compressor, &_pixels[0].r, 3 * n);
  for (KXInteger l = 0; l < GetLayerCount() && !failed; ++l) failed = WriteFloats(compressor, _layers[l], n);
  if (failed) return 1;
  return compressor.Close();
}

int KXUIHDRImage::Load(KXStream& stream) {
  Empty();
  KXUInteger magic = 0, version = 0;
  KXInteger width = 0, height = 0, layers = 0;
  if (stream.ReadUInt(magic)) return 1;
  if (magic != kMagic) {
    KXError::SetNonSystemError(kSource, __LINE__, "Load.BadFormat");
    return 1;
  }
  if (stream.ReadUInt(version)) return 1;
  if (version >= 3) {
    KXError::SetNonSystemError(kSource, __LINE__, "Load.UnsupportedVersion") << static_cast<unsigned>(version);
    return 1;
  }
  if (stream.ReadInt(width) || stream.ReadInt(height) || (version > 1 && stream.ReadInt(layers))) return 1;
  if (width <= 0 || height <= 0) return 0;
  if (width > kMaxSide || height > kMaxSide || static_cast<int64_t>(width) * height > kMaxPixels ||
      layers > kMaxLayers) {
    KXError::SetNonSystemError(kSource, __LINE__, "Load.TooLarge") << width << height << layers;
    return 1;
  }
  // Every value is read from the file: nothing to clear first. A body that
  // can't be read whole leaves the image empty.
  if (_Allocate(width, height, layers, false)) return 1;
  KXStreamCompressor decompressor;
  size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  int failed = decompressor.OpenRead(R<KXStream>(&stream)) || ReadFloats(decompressor, &_pixels[0].r, 3 * n);
  for (KXInteger l = 0; l < GetLayerCount() && !failed; ++l) failed = ReadFloats(decompressor, _layers[l], n);
  if (failed) Empty();
  return failed;
}
