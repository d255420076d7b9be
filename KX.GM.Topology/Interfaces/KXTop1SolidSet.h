#pragma once
// KXTop1SolidSet: the topology item of code SolidSet.

#include "KXTop1Item.h"

class KXTop1SolidSet : public KXTop1Item {
  KX_DECLARE_TYPE()

 public:
  KXTop1SolidSet();
  explicit KXTop1SolidSet(R<KXTop1SolidSet> const& source);
};
