#pragma once
// KXTop1Solid: the topology item of code Solid.

#include "KXTop1Item.h"

class KXTop1Solid : public KXTop1Item {
  KX_DECLARE_TYPE()

 public:
  KXTop1Solid();
  explicit KXTop1Solid(R<KXTop1Solid> const& source);
};
