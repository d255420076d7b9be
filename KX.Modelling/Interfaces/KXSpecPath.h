#pragma once
// KXSpecPath: a link whose target is found by walking a path of a
// model object ID and property names joined by "->". It comes with the
// links of the design model; the model only tests for it (a duplicated-from
// reference that is a path answers as the path itself).

#include "KXLinkBase.h"

class KXSpecPath : public KXLinkBase {
  KX_DECLARE_TYPE()
  KX_SCHEMA_MEMBERS(KXSpecPath)

 public:
  KXSpecPath();
  ~KXSpecPath() override;

  /// Until the walk exists, the path stands for itself and keeps the target
  /// it was given.
  R<KXLinkBase> GetLink(R<KXDocument> const&) const override { return R<KXLinkBase>(this); }
  [[nodiscard]] int UpdateLink(int& changed) override {
    changed = 0;
    return 0;
  }
};
