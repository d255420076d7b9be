#pragma once
// KX3DDocStreamerPDF: the document streamer of PDF plans. Plans are made
// from design documents only and are never opened. Writing the plans is not
// part of this build yet: saving fails with "Save.NotImplemented".

#include "KX3DDocStreamer.h"

class KX3DDocStreamerPDF : public KX3DDocStreamer {
  KX_DECLARE_TYPE()

 public:
  KX3DDocStreamerPDF() = default;
  ~KX3DDocStreamerPDF() override;

  /// 1 with "Load.NotImplemented".
  [[nodiscard]] int Load(KXString const& name, KXStream& stream, R<KX3DDoc>& doc) override;
  /// 1 with "Save.NotImplemented".
  [[nodiscard]] int Save(R<KX3DDoc> const& doc, KXStream& stream) override;
  /// 0 for a design document (KXDocument), else 1 with
  /// "TestSave.NotImplemented".
  [[nodiscard]] int TestSave(R<KX3DDoc> const& doc) override;
  /// 1 with "Load.NotImplemented".
  [[nodiscard]] int TestOpen() override;
};
