#pragma once
// KX3DDocStreamer3DS: opens 3DS files through KX3DSParser as plain 3D
// documents, looking along (1, 0, -0.5) with z up. Saving is refused
// ("Save.NotSupported").

#include "KX3DDocStreamer.h"

class KX3DDocStreamer3DS : public KX3DDocStreamer {
  KX_DECLARE_TYPE()

 public:
  KX3DDocStreamer3DS() = default;
  ~KX3DDocStreamer3DS() override;

  /// 0 with a new document in doc; 1 with the reader's error, or
  /// "Load.NoGeometryFound" (with the name) when the file holds no mesh.
  [[nodiscard]] int Load(KXString const& name, KXStream& stream, R<KX3DDoc>& doc) override;
  /// 1 with "Save.NotSupported".
  [[nodiscard]] int Save(R<KX3DDoc> const& doc, KXStream& stream) override;
  /// 1 with "Save.NotSupported".
  [[nodiscard]] int TestSave(R<KX3DDoc> const& doc) override;
  /// 0: the format can be opened.
  [[nodiscard]] int TestOpen() override;
};
