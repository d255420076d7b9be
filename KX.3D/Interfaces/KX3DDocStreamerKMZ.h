#pragma once
// KX3DDocStreamerKMZ: opens KMZ files, zip archives holding a COLLADA model
// and its textures, as plain 3D documents. The archive is read through
// minizip's 64-bit interface over the caller's stream (archives of any
// address, and over 4 GB, work; the file is not opened again), nothing of
// it is ever written to disk, and every entry is read in blocks under a
// cap: kMaxModel for the model, kMaxTexture for each texture, with its
// checksum checked at its end. The model is the first entry whose name
// ends with ".dae" in any case; a texture is the first entry whose base
// name matches the texture file's base name, in any case (folders play no
// part). Saving is refused ("Save.NotSupported").

#include "KX3DDocStreamer.h"

class KX3DDocStreamerKMZ : public KX3DDocStreamer {
  KX_DECLARE_TYPE()

 public:
  static constexpr uint64_t kMaxModel = uint64_t(256) << 20;
  static constexpr uint64_t kMaxTexture = uint64_t(64) << 20;

  KX3DDocStreamerKMZ() = default;
  ~KX3DDocStreamerKMZ() override;

  /// 0 with a new document in doc; 1 with "Load.Empty" (the name) when the
  /// model cannot be had (not a zip archive, no ".dae" entry, an empty or
  /// unreadable one), "Load.EntryTooLarge" (entry name, cap) past a cap, the
  /// reader's error, "Load.NoGeometryFound", or "Load.TextureNotFound"
  /// (the texture's file) when no entry holds a texture.
  [[nodiscard]] int Load(KXString const& name, KXStream& stream, R<KX3DDoc>& doc) override;
  /// 1 with "Save.NotSupported".
  [[nodiscard]] int Save(R<KX3DDoc> const& doc, KXStream& stream) override;
  /// 1 with "Save.NotSupported".
  [[nodiscard]] int TestSave(R<KX3DDoc> const& doc) override;
  /// 0: the format can be opened.
  [[nodiscard]] int TestOpen() override;
};
