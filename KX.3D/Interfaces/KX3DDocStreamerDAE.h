#pragma once
// KX3DDocStreamerDAE: opens COLLADA files (".dae", read by KXDAEParser) as
// plain 3D documents, then reads the texture files the model names into
// the textures' buffers. Texture names are outside input: a relative name,
// or a "file://" name, is used only when it stays inside the folder of the
// .dae file once its "." and ".." parts are resolved; any other name (a
// parent folder, an absolute path elsewhere, another scheme) is refused
// with a warning and that texture is left out, while the load goes on. A
// texture inside the folder that cannot be read fails the load. Saving is
// refused ("Save.NotSupported").

#include "KX3DDocStreamer.h"

class KX3DScene;
class KXDAEParser;

class KX3DDocStreamerDAE : public KX3DDocStreamer {
  KX_DECLARE_TYPE()

 public:
  KX3DDocStreamerDAE() = default;
  ~KX3DDocStreamerDAE() override;

  /// 0 with a new document in doc (set whatever the outcome); 1 with the
  /// reader's error, "Load.NoGeometryFound" (with the name) when the file
  /// yields no mesh, or the stream layer's error for a texture.
  [[nodiscard]] int Load(KXString const& name, KXStream& stream, R<KX3DDoc>& doc) override;
  /// 1 with "Save.NotSupported".
  [[nodiscard]] int Save(R<KX3DDoc> const& doc, KXStream& stream) override;
  /// 1 with "Save.NotSupported".
  [[nodiscard]] int TestSave(R<KX3DDoc> const& doc) override;
  /// 0: the format can be opened.
  [[nodiscard]] int TestOpen() override;

  /// The address of a texture named in a document of the folder ("file://"
  /// and a path, or another address), or an empty string with the warning
  /// "Load.TextureRefused" recorded when the name leaves the folder.
  static KXString TextureAddress(KXString const& folder, KXString const& file);
};

/// What both COLLADA streamers do once the model is read: the document's
/// scene takes the root (0), or 1 with "Load.NoGeometryFound" and the name
/// when the reader made no mesh.
[[nodiscard]] int KX3DShowCollada(KXString const& name, KXDAEParser const& parser, R<KX3DScene> const& parsed,
                                  KX3DDoc& doc);

/// Leaves out the texture read from the buffer: every material of the
/// reader loses the textures over it.
void KX3DDropColladaTexture(KXDAEParser& parser, KXObjectRefBase const& buffer);
