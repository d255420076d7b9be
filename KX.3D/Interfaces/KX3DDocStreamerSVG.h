#pragma once
// KX3DDocStreamerSVG: opens SVG drawings, opened as flat drawings (scene kind 0) as plain 3D
// documents through KXSVGParser, which owns the format's rules; the
// document's view looks along (1, 0, -0.5) with z up, framed on the model.
// Saving is refused ("Save.NotImplemented").

#include "KX3DDocStreamer.h"

class KX3DDocStreamerSVG : public KX3DDocStreamer {
  KX_DECLARE_TYPE()

 public:
  KX3DDocStreamerSVG() = default;
  ~KX3DDocStreamerSVG() override;

  /// 0 with a new document in doc, or 1 with the reader's error and doc
  /// unchanged.
  [[nodiscard]] int Load(KXString const& name, KXStream& stream, R<KX3DDoc>& doc) override;
  /// 1 with "Save.NotImplemented".
  [[nodiscard]] int Save(R<KX3DDoc> const& doc, KXStream& stream) override;
  /// 1 with "Save.NotImplemented".
  [[nodiscard]] int TestSave(R<KX3DDoc> const& doc) override;
  /// 0: the format can be opened.
  [[nodiscard]] int TestOpen() override;
};
