#pragma once
// KX3DDocStreamerKX3: the document streamer of the native 3D format
// (".kx3"). Opening makes a plain 3D document whose scene receives the
// file's content (a scene's root, cameras, cells, location, radiosity maps
// and viewpoint, or a group shown from a default view); saving writes any 3D
// document's scene with its named materials and material library, through
// memory, so that a failed save writes nothing.

#include "KX3DDocStreamer.h"
#include "KXPoint3.h"

class KX3DDocStreamerKX3 : public KX3DDocStreamer {
  KX_DECLARE_TYPE()

 public:
  /// Eye of the default view of a file whose root is a group.
  static KXPoint3 DefaultEye() { return KXPoint3(0, 0, 1400); }
  /// A scene whose root's sphere reaches this radius is a large scene.
  static constexpr KXFloat kLargeRadius = 3000;

  KX3DDocStreamerKX3() = default;
  ~KX3DDocStreamerKX3() override;

  /// A new KX3DDocVisu read from the stream: 0, or 1 with the reader's
  /// error or "OpenKX3.Empty" for a file without root.
  [[nodiscard]] int Load(KXString const& name, KXStream& stream, R<KX3DDoc>& doc) override;
  /// Writes the document's 3D scene: 0, or 1 after showing the errors
  /// (nothing written to the stream then).
  [[nodiscard]] int Save(R<KX3DDoc> const& doc, KXStream& stream) override;
  /// 0 for every document.
  [[nodiscard]] int TestSave(R<KX3DDoc> const& doc) override;
  /// 0.
  [[nodiscard]] int TestOpen() override;
};
