#pragma once
// KXUIHDRImage: the floating-point image that the ray tracer renders into:
// one KXUIFColor per pixel (top row first) and any number of extra float
// layers in the same pixel order (depth in layer 0, coverage in another).
// It converts to 32-bit pixels plainly or with display effects (gamma,
// exposure, depth of field, glow, noise, blending over a background), and
// is stored in a file of its own: a 20-byte header (magic 0x00120872,
// version 2, width, height, layer count, little-endian) followed by one zlib
// stream of the little-endian floats, colours first, then each layer.

#include "KXObject.h"
#include "KXRect.h"
#include "KXTList.h"
#include "KXType.h"
#include "KXUIColor.h"
#include "KXUIFColor.h"

class KXStream;
class KXUIImageData;

class KXUIHDRImage : public KXObject {
  KX_DECLARE_TYPE()

 public:
  static constexpr KXUInteger kMagic = 0x00120872;
  static constexpr KXUInteger kVersion = 2;
  /// Largest side, pixel count and layer count of a file that is read.
  static constexpr KXInteger kMaxSide = 16384;
  static constexpr KXInteger kMaxPixels = 1 << 28;
  static constexpr KXInteger kMaxLayers = 16;

  /// The display settings of the effect conversion.
  struct Effect {
    KXFloat gamma = 1;
    KXFloat exposure = 1;
    KXFloat focusDistance = 0;
    KXFloat focalLength = 0;
    /// 0 switches depth of field off.
    KXFloat fNumber = 0;
    KXFloat noise = 0;
    /// Weight of the glow blur, 0 to 1.
    KXFloat glow = 0;
    /// Index of the coverage (alpha) layer; negative, or past the layers,
    /// for none.
    KXInteger coverageLayer = -1;
    /// Blended under the image when a coverage layer is used.
    KXUIColor background = KXUIColor(0x00FFFFFF);
  };

  KXUIHDRImage() = default;
  ~KXUIHDRImage() override;
  KXUIHDRImage(KXUIHDRImage const&) = delete;
  KXUIHDRImage& operator=(KXUIHDRImage const&) = delete;

  /// Empty, then width x height black pixels and layerCount layers of 0 (a
  /// side of 0 or less leaves it empty): 0, or 1 with
  /// "KXUIHDRImage.Create.Failed" (no memory), empty.
  [[nodiscard]] int Create(KXInteger width, KXInteger height, KXInteger layerCount);
  void Empty();
  /// Every pixel becomes the colour; layers unchanged. Returns 0.
  int Fill(KXUIFColor const& color);
  /// From a 32-bit buffer (byte / 255), with the alpha / 255 as one layer
  /// when alpha is set: 0, or 1 as Create.
  [[nodiscard]] int Set(KXUIImageData const& data, int alpha);
  /// Copies the whole source with its top-left corner at (x, y), and the
  /// layers both have; the source must fit inside. Returns 0.
  int BitBlt(KXUIHDRImage const& source, KXInteger x, KXInteger y);
  /// Plain conversion into a new buffer (channels limited to 1, alpha 255):
  /// 0, or 1 with "Get.NoPixels" or the buffer's error.
  [[nodiscard]] int Get(KXUIImageData& data) const;
  /// Display conversion of the rectangle (the whole image when rect is null)
  /// into a buffer the caller made. Returns 0.
  int Get(KXUIImageData& data, Effect const& effect, KXRect const* rect = nullptr) const;

  /// Writes the file: 0, or 1 with the stream's or compressor's error.
  [[nodiscard]] int Save(KXStream& stream) const;
  /// Reads a file of version 0 to 2: 0, or 1 with "Load.BadFormat",
  /// "Load.UnsupportedVersion" (version), "Load.TooLarge" (width, height,
  /// layers) or the stream's error ("Read.OutOfBound", "Read.ZError",
  /// "Read.Truncated"); the image is then empty.
  [[nodiscard]] int Load(KXStream& stream);

  KXInteger GetWidth() const { return _width; }
  KXInteger GetHeight() const { return _height; }
  KXUIFColor* GetPixels() const { return _pixels; }
  KXInteger GetLayerCount() const { return _layers.GetCount(); }
  KXFloat* GetLayer(KXInteger i) const { return _layers[i]; }
  KXUIFColor& At(KXInteger x, KXInteger y) const { return _pixels[x + y * _width]; }

 private:
  /// Create, with the values cleared only when zero is set.
  int _Allocate(KXInteger width, KXInteger height, KXInteger layerCount, bool zero);
  KXInteger _width = 0;
  KXInteger _height = 0;
  KXUIFColor* _pixels = nullptr;
  KXTList<KXFloat*> _layers;
};
