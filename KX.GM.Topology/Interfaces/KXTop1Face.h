#pragma once
// KXTop1Face: the topology item of code Face.

#include "KXTop1Item.h"

class KXTop1Face : public KXTop1Item {
  KX_DECLARE_TYPE()

 public:
  KXTop1Face();
  explicit KXTop1Face(R<KXTop1Face> const& source);
};
