#pragma once
// KX3DShadow: the precomputed contact shadow of a catalogue model, a soft
// dark square under the model stored beside its file (the model's address
// followed by ".kxs"), which the group loader adds to what it loads. This
// build reads no shadow file: models show without their shadow.

#include "KX3DObjectPainted.h"
#include "KXBox.h"
#include "KXString.h"

class KX3DShadow : public KX3DObjectPainted {
  KX_DECLARE_TYPE()

 public:
  ~KX3DShadow() override;

  /// The shadow of the model at name, for the model's box: 0 with shadow set
  /// when a valid shadow file exists, 0 with shadow null when there is none,
  /// 1 when the file is invalid. In this build: 0 and null.
  [[nodiscard]] static int Create(KXString const& name, KXBox const& box, R<KX3DShadow>& shadow);
};
