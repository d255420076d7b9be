#pragma once
// KXTop1Edge: the topology item of code Edge.

#include "KXTop1Item.h"

class KXTop1Edge : public KXTop1Item {
  KX_DECLARE_TYPE()

 public:
  KXTop1Edge();
  explicit KXTop1Edge(R<KXTop1Edge> const& source);
};
