#pragma once
// KX3DDocStreamerPicture: what the picture streamers (PNG and JPEG) share.
// Opening a picture makes a plain 3D document showing it as a flat textured
// rectangle twice the picture's pixel size, centred on the origin in the
// plane z = 0 and seen from above; saving renders the document's 3D scene
// with the software painter into a 1280 x 1024 image and writes it with the
// streamer's codec.

#include "KX3DDocStreamer.h"
#include "KXTypes.h"

class KX3DDocStreamerPicture : public KX3DDocStreamer {
  KX_DECLARE_TYPE()

 public:
  /// Size of the image a document is saved as.
  static constexpr KXInteger kSaveWidth = 1280;
  static constexpr KXInteger kSaveHeight = 1024;

  ~KX3DDocStreamerPicture() override;

  /// A new KX3DDocVisu showing the picture at name (the texture reads the
  /// address, not the stream): 0, or 1 with the texture's error and doc
  /// unchanged.
  [[nodiscard]] int Load(KXString const& name, KXStream& stream, R<KX3DDoc>& doc) override;
  /// Renders the document's 3D scene and writes the image with Codec(): 0,
  /// or 1 with the painter's or the encoder's error.
  [[nodiscard]] int Save(R<KX3DDoc> const& doc, KXStream& stream) override;
  /// 0 for every document.
  [[nodiscard]] int TestSave(R<KX3DDoc> const& doc) override;
  /// 0.
  [[nodiscard]] int TestOpen() override;

 protected:
  KX3DDocStreamerPicture() = default;
  /// The KXUIImageData codec of Save.
  virtual KXInteger Codec() const = 0;
};
