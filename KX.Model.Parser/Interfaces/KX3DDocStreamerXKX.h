#pragma once
// KX3DDocStreamerXKX: the document streamer of the model file (".xkx"), the
// stored form of a design document. The model's reader and writer are not
// part of this build yet: opening fails with "Load.NotImplemented" and
// saving with "Save.NotImplemented".

#include "KX3DDocStreamer.h"

class KX3DDocStreamerXKX : public KX3DDocStreamer {
  KX_DECLARE_TYPE()

 public:
  KX3DDocStreamerXKX() = default;
  ~KX3DDocStreamerXKX() override;

  /// 1 with "Load.NotImplemented".
  [[nodiscard]] int Load(KXString const& name, KXStream& stream, R<KX3DDoc>& doc) override;
  /// 1 with "Save.NotImplemented".
  [[nodiscard]] int Save(R<KX3DDoc> const& doc, KXStream& stream) override;
  /// 0 for a design document (KXDocument), else 1 with "Save.NotImplemented".
  [[nodiscard]] int TestSave(R<KX3DDoc> const& doc) override;
  /// 0.
  [[nodiscard]] int TestOpen() override;
};
