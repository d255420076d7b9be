#pragma once
// KX3DDocStreamerWRL: opens VRML 97 files; every document can also be saved as VRML as plain 3D
// documents through KXVRMLParser, which owns the format's rules; the
// document's view looks along (1, 0, -0.5) with z up, framed on the model.

#include "KX3DDocStreamer.h"

class KX3DDocStreamerWRL : public KX3DDocStreamer {
  KX_DECLARE_TYPE()

 public:
  KX3DDocStreamerWRL() = default;
  ~KX3DDocStreamerWRL() override;

  /// 0 with a new document in doc, or 1 with the reader's error and doc
  /// unchanged.
  [[nodiscard]] int Load(KXString const& name, KXStream& stream, R<KX3DDoc>& doc) override;
  /// Writes the document's scene as VRML; the stream receives nothing when
  /// the writer fails. 0, or 1 with the writer's or the stream's error.
  [[nodiscard]] int Save(R<KX3DDoc> const& doc, KXStream& stream) override;
  /// 0: every document can be saved.
  [[nodiscard]] int TestSave(R<KX3DDoc> const& doc) override;
  /// 0: the format can be opened.
  [[nodiscard]] int TestOpen() override;
};
