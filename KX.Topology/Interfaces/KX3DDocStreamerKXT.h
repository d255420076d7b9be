#pragma once
// KX3DDocStreamerKXT: the document streamer of the topology XML format
// (".kxt"), offered only in the development stage. The topology layer that
// reads it is not part of this build: opening fails with
// "Load.NotImplemented", and saving is refused ("Save.NotImplemented").

#include "KX3DDocStreamer.h"

class KX3DDocStreamerKXT : public KX3DDocStreamer {
  KX_DECLARE_TYPE()

 public:
  KX3DDocStreamerKXT() = default;
  ~KX3DDocStreamerKXT() override;

  /// 1 with "Load.NotImplemented".
  [[nodiscard]] int Load(KXString const& name, KXStream& stream, R<KX3DDoc>& doc) override;
  /// 1 with "Save.NotImplemented".
  [[nodiscard]] int Save(R<KX3DDoc> const& doc, KXStream& stream) override;
  /// 1 with "Save.NotImplemented".
  [[nodiscard]] int TestSave(R<KX3DDoc> const& doc) override;
  /// 0.
  [[nodiscard]] int TestOpen() override;
  /// 1: a developers' format.
  int IsDevStage() override;
};
