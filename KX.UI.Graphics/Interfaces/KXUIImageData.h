#pragma once
// KXUIImageData: the in-memory raster that every loader fills and every
// consumer reads: width x height KXUIColor words (0xAARRGGBB, not
// premultiplied), top row first, pixel (x, y) at index x + y * width. It
// holds the pixel operations (fill, flips, bilinear sampling, clipped and
// scaled copies, anti-aliased lines, split detection) and the two codecs,
// PNG through libpng and JPEG through libjpeg, chosen from the first bytes
// of the data. Decoding runs outside the main-thread section; images from
// outside are refused beyond 16,384 pixels a side or 2^28 pixels.

#include "KXFilePath.h"
#include "KXObject.h"
#include "KXPoint2.h"
#include "KXRect.h"
#include "KXTList.h"
#include "KXType.h"
#include "KXUIColor.h"
#include "KXVector2.h"

class KXStream;
class KXStreamCursor;
class KXUIImage;

class KXUIImageData : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// The codec numbers of Save; any other number acts as JPEG80.
  enum Codec : KXInteger { PNG = 0, JPEG80 = 1, JPEG95 = 2, JPEG50 = 3 };
  /// Largest width or height, and largest pixel count, of a decoded image.
  static constexpr KXInteger kMaxSide = 16384;
  static constexpr KXInteger kMaxPixels = 1 << 28;

  KXUIImageData() = default;
  ~KXUIImageData() override;
  KXUIImageData(KXUIImageData const&) = delete;
  KXUIImageData& operator=(KXUIImageData const&) = delete;

  /// Frees the old pixels and allocates width x height words (contents
  /// undefined); a side of 0 or less leaves the buffer empty. 0, or 1 with
  /// "KXUIImageData.Create.Failed" (no memory, or more than 4 GiB), empty.
  [[nodiscard]] int Create(KXInteger width, KXInteger height);
  /// Becomes a copy of other (itself: nothing happens): 0, or 1 as above.
  [[nodiscard]] int Create(KXUIImageData const& other);
  /// Frees the pixels: 0 x 0.
  void Empty();

  KXInteger GetWidth() const { return _width; }
  KXInteger GetHeight() const { return _height; }
  /// The pixels, null when empty.
  KXUIColor* GetPixels() const { return _pixels; }
  KXUIColor& At(KXInteger x, KXInteger y) const { return _pixels[x + y * _width]; }
  /// (width, height) as floats.
  KXVector2 GetSize() const;
  /// width x height x 4.
  KXInteger GetMemorySize() const;

  /// Every pixel becomes the colour. Returns 0.
  int Fill(KXUIColor color);
  /// Rows top to bottom; rows mirrored; a square buffer transposed (others
  /// are left alone).
  void FlipV();
  void FlipH();
  void FlipD();
  /// Bilinear sample at normalised coordinates, repeated outside 0..1.
  KXUIColor GetPixelInterpol(KXFloat x, KXFloat y) const;

  /// Copies w x h pixels from (sx, sy) of source to (dx, dy), clipped to both
  /// buffers; blended over the destination when blend is set. Returns 0.
  int BitBlt(KXUIImageData const& source, KXInteger dx, KXInteger dy, KXInteger sx, KXInteger sy, KXInteger w,
             KXInteger h, int blend);
  /// Copies the source rectangle scaled onto the destination rectangle
  /// (16.16 fixed-point steps, bilinear between neighbours). Returns 0.
  int BitBlt(KXUIImageData const& source, KXRect const& sourceRect, KXRect const& destRect, int blend);
  /// The whole source onto the whole buffer, scaled when the sizes differ.
  /// Returns 0.
  int BitBlt(KXUIImageData const& source, int blend);

  /// Appends the bands between columns (rows) made only of the marker
  /// colour; column (row) 0 never separates. Returns 0.
  int GetHorizontalSplits(KXUIColor marker, KXTList<KXRect>& rects) const;
  int GetVerticalSplits(KXUIColor marker, KXTList<KXRect>& rects) const;
  /// Blends an anti-aliased polyline of count points into the buffer.
  void DrawLineAA(KXUIColor color, KXPoint2 const* points, KXInteger count);

  /// Becomes a copy of the image's pixels: 0 or 1.
  [[nodiscard]] int Set(KXUIImage const& image);
  /// Gives the image a copy of this buffer: 0 or 1.
  [[nodiscard]] int Get(KXUIImage& image) const;

  /// The codec of the data at the stream's position (PNG or JPEG80), the
  /// position left unchanged: 0, or 1 with "GetCodec.UnknownFormat" or the
  /// stream's error.
  [[nodiscard]] static int GetCodec(KXStreamCursor& stream, KXInteger& codec);
  /// Empties the buffer, then decodes PNG or JPEG by content: 0, or 1 with
  /// "Load.UnknownFormat" or a decoder's key, the buffer empty.
  [[nodiscard]] int Load(KXStreamCursor& stream);
  /// Load of a file: 0, or 1 with "OpenRead.open" or Load's keys.
  [[nodiscard]] int LoadFile(KXFilePath const& path);
  /// Load of a built-in resource: 0, or 1 with "Open.NotFound" or Load's keys.
  [[nodiscard]] int LoadRsc(KXString const& name);
  /// Writes PNG (codec 0) or JPEG (1: quality 80, 2: 95, 3: 50, others 80):
  /// 0, or 1 with the encoder's or the stream's error.
  [[nodiscard]] int Save(KXStream& stream, KXInteger codec) const;

  /// The decoders: 0, or 1 with "LoadPNG.*" / "LoadJPEG.*" keys
  /// (UnsupportedBitDepth, UnsupportedChannelCount, InvalidFormat,
  /// InvalidFormatProgressive, TooLarge with width and height, Corrupt), the
  /// buffer empty.
  [[nodiscard]] int LoadPNG(KXStream& stream);
  [[nodiscard]] int LoadJPEG(KXStreamCursor& stream);
  /// The encoders: 0, or 1 with the stream's error.
  [[nodiscard]] int SavePNG(KXStream& stream) const;
  /// quality in 0..1, taken x 100 in single precision and truncated.
  [[nodiscard]] int SaveJPEG(KXStream& stream, KXFloat quality) const;

 private:
  KXInteger _width = 0;
  KXInteger _height = 0;
  KXUIColor* _pixels = nullptr;
};
