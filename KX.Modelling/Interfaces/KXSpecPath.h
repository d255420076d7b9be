#pragma once
// KXSpecPath: a link whose target is found by walking a path of a
// model object ID and property names joined by "->". It comes with the
// links of the design model; the model only tests for it (a duplicated-from
// reference that is a path answers as the path itself).

#include "KXLinkBase.h"

class KXSpecPath : public KXLinkBase {
  KX_DECLARE_TYPE()

 public:
  KXSpecPath();
  ~KXSpecPath() override;
};
