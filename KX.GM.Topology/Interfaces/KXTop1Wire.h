#pragma once
// KXTop1Wire: the topology item of code Wire.

#include "KXTop1Item.h"

class KXTop1Wire : public KXTop1Item {
  KX_DECLARE_TYPE()

 public:
  KXTop1Wire();
  explicit KXTop1Wire(R<KXTop1Wire> const& source);
};
