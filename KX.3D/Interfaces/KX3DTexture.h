#pragma once
// KX3DTexture: the image of one texture slot of a material. Its pixels come
// from one of three sources, tried in this order: an address that the
// stream access registry opens (a file, a repository address, a resource),
// encoded image bytes held in a positioned stream (typically read out of a
// native 3D file and shared by every texture made from it), or an image in
// memory, which the texture does not own. The texture never keeps decoded
// pixels: painters ask for them (GetImageData) and cache what they need.
//
// Streams are shared between a texture and its duplicates. KX3DTextureCounter
// counts the textures over each stream; the texture that brings the count to
// 0 deletes the stream.

#include "KXObject.h"
#include "KXString.h"
#include "KXTDictionary.h"
#include "KXType.h"

class KXStream;
class KXStreamCursor;
class KXUIImage;
class KXUIImageData;

class KX3DTexture : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// A texture with that address.
  explicit KX3DTexture(KXString const& url);
  /// A texture over that image (not owned).
  explicit KX3DTexture(KXUIImage& image);
  /// A texture over that stream, which it shares (the stream's count + 1).
  explicit KX3DTexture(R<KXStreamCursor> const& stream);
  /// Unlinks the stream.
  ~KX3DTexture() override;
  KX3DTexture(KX3DTexture const&) = delete;
  KX3DTexture& operator=(KX3DTexture const&) = delete;

  /// Leaves the stream: its count - 1, the stream deleted when no texture is
  /// left over it. Returns 0.
  int UnlinkStream();
  /// Decodes the pixels into data: from the address (opened as given, and
  /// closed again), else from the stream (rewound first), else from the
  /// image; a texture without any source succeeds and leaves data as it
  /// was. 0, or 1 with the reason (the address does not open, the bytes do
  /// not decode).
  [[nodiscard]] int GetImageData(KXUIImageData& data);
  /// Writes the encoded image: the address's whole content, else the
  /// stream's, else the image saved as PNG. 0, or 1 with the reason
  /// ("Stream.NoData" for a texture without any source).
  [[nodiscard]] int Stream(KXStream& out);
  /// A new texture, owned by the caller, over the same source: the same
  /// stream (shared), else the same image, else the same address.
  R<KX3DTexture> Duplicate() const;

  /// Address of the image; empty for none.
  KXString url;
  /// Encoded image bytes (PNG, JPEG); shared with the duplicates.
  R<KXStreamCursor> stream;
  /// Image in memory; not owned.
  R<KXUIImage> image;
};

/// The process-wide count of the textures over each stream.
class KX3DTextureCounter {
 public:
  /// Stream object to its count; kept for the life of the process.
  static KXTDictionary<R<KXObject>, KXInteger>& Get();
  /// Counts one more texture over the stream.
  static void Add(KXObjectRefBase const& stream);
  /// Counts one texture less over the stream; returns the count left (the
  /// entry goes at 0), or -1 for a stream that was not counted.
  static KXInteger Release(KXObjectRefBase const& stream);
};
