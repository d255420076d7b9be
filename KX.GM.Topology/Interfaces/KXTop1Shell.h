#pragma once
// KXTop1Shell: the topology item of code Shell.

#include "KXTop1Item.h"

class KXTop1Shell : public KXTop1Item {
  KX_DECLARE_TYPE()

 public:
  KXTop1Shell();
  explicit KXTop1Shell(R<KXTop1Shell> const& source);
};
