#pragma once
// KXPlatBitmap: a raster that the 2D canvas draws into and from. Each pixel
// is one native-endian 32-bit word 0xAARRGGBB with the colour premultiplied
// by alpha; rows are Stride() bytes apart, top row first. Backed by a Cairo
// image surface. Bitmaps may be used from any thread, one thread at a time.

#include <cstdint>

class KXPlatBitmap {
 public:
  /// The largest width or height a bitmap may have.
  static constexpr int kMaxSide = 32767;

  /// Makes a bitmap of w x h pixels, all transparent. Returns 0, or 1 with
  /// KXPlatError set (a side below 1 or above kMaxSide, or no memory).
  static int Create(int w, int h, KXPlatBitmap*& out);
  ~KXPlatBitmap();
  KXPlatBitmap(KXPlatBitmap const&) = delete;
  KXPlatBitmap& operator=(KXPlatBitmap const&) = delete;

  /// The first row, after any drawing still pending has been done.
  uint32_t* Data();
  /// Bytes from one row to the next.
  int Stride() const;
  int Width() const;
  int Height() const;
  /// Tells the canvas that Data() was written directly.
  void MarkDirty();

  /// The backing surface, for the canvas.
  void* _Surface() const { return _surface; }

 private:
  explicit KXPlatBitmap(void* surface) : _surface(surface) {}
  void* _surface;
};
