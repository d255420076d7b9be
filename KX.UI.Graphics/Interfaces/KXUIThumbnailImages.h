#pragma once
// KXUIThumbnailImages: the thumbnail factory of plain pictures ("PNG",
// "JPG", "BMP", "GIF"; only PNG and JPEG content decodes). The picture is
// fitted into the output, centred, with its proportions.

#include "KXUIThumbnailFactory.h"

class KXUIThumbnailImages : public KXUIThumbnailFactory {
  KX_DECLARE_TYPE()

 public:
  /// Appends "PNG", "JPG", "BMP", "GIF". Returns 0.
  [[nodiscard]] int GetType(KXTList<KXString>& kinds) override;
  /// Decodes the stream and draws it scaled into the largest centred
  /// rectangle of its proportions; other output pixels keep their values.
  /// 0, or 1 with "CreateThumbnail.NotAStreamCursor" or the decoder's error.
  [[nodiscard]] int CreateThumbnail(KXString const& address, KXString const& kind, KXStream& stream,
                                    KXUIImageData& out) override;
};
