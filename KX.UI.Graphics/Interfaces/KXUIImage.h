#pragma once
// KXUIImage: the displayable image of the user interface and of 2D output.
// It holds its pixels in one of two forms: a KXUIImageData buffer (not
// premultiplied), which loading and pixel access use, or a platform bitmap
// (premultiplied), which the painters draw into and from. It converts
// between them on demand and counts its changes in a content id, so that
// caches of derived data (textures, drawings) can tell when it changed.

#include "KXFilePath.h"
#include "KXObject.h"
#include "KXRect.h"
#include "KXTList.h"
#include "KXType.h"
#include "KXUIColor.h"
#include "KXUIImageData.h"
#include "KXVector2.h"

class KXPlatBitmap;
class KXStream;
class KXStreamCursor;

class KXUIImage : public KXObject {
  KX_DECLARE_TYPE()

 public:
  KXUIImage() = default;
  ~KXUIImage() override;
  KXUIImage(KXUIImage const&) = delete;
  KXUIImage& operator=(KXUIImage const&) = delete;

  /// Destroy, then a bitmap of the (truncated) size, all transparent: 0, or
  /// 1 with "Create" (width, height) and the image empty.
  [[nodiscard]] int Create(KXVector2 const& size);
  /// Releases both forms: size (0, 0). Returns 0.
  int Destroy();
  /// Counts a change made by drawing into the bitmap directly.
  KXUIImage& Modify() {
    ++_contentID;
    return *this;
  }
  KXInteger GetContentID() const { return _contentID; }
  KXVector2 GetSize() const { return _size; }

  /// The bitmap form, made from the buffer when needed (the buffer is then
  /// emptied); null for an empty image or when the bitmap can't be made.
  KXPlatBitmap* GetQuartz() const;
  /// A copy of the pixels (un-premultiplied from the bitmap form), the
  /// image keeping its form: 0, or 1 with the buffer's error.
  [[nodiscard]] int GetImageData(KXUIImageData& out) const;
  /// Takes a copy of the buffer (buffer form): 0, or 1 with "Get.NoPixels"
  /// (image unchanged) or the buffer's error.
  [[nodiscard]] int SetImageData(KXUIImageData const& data);

  /// Decodes PNG or JPEG into the image (unchanged on failure): 0 or 1.
  [[nodiscard]] int Load(KXStreamCursor& stream);
  [[nodiscard]] int Load(KXFilePath const& path);
  [[nodiscard]] int LoadRsc(KXFilePath const& name);
  /// Writes PNG (codec 0) or JPEG at quality 80 (codec 1): 0, or 1 with
  /// "Save.UnsupportedCodec" or the encoder's error.
  [[nodiscard]] int Save(KXStream& stream, KXInteger codec) const;

  /// A new image of the size, this one drawn stretched onto it; the caller
  /// owns it. Null when it can't be made.
  R<KXUIImage> Scale(KXVector2 const& size) const;
  /// Draws the whole source into the rectangle, nearest pixel, over what is
  /// there (nothing is drawn when either image is empty). Returns 0.
  int BitBlt(KXUIImage const& source, KXRect const& dest);
  /// Every pixel becomes the colour: 0, or 1 with "Fill.NoImage".
  [[nodiscard]] int Fill(KXUIColor color);

  /// Appends the nine-slice pieces between marker columns (rows) as new
  /// images, which the list's holder owns. Returns 0.
  int GetHorizontalSplits(KXUIColor marker, KXTList<R<KXUIImage>>& pieces) const;
  int GetVerticalSplits(KXUIColor marker, KXTList<R<KXUIImage>>& pieces) const;

  /// The shared image of an address (see KXUIImageCache); null for the
  /// empty address or when it can't be had.
  static R<KXUIImage> GetImage(KXString const& address);

 private:
  int _Splits(KXUIColor marker, KXTList<R<KXUIImage>>& pieces, bool horizontal) const;
  KXInteger _contentID = 0;
  mutable KXPlatBitmap* _bitmap = nullptr;
  mutable KXUIImageData _data;
  KXVector2 _size;
};
