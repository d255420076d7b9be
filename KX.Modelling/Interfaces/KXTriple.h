#pragma once
// KXTriple: three doubles "x", "y" and "z" held as properties, so that each
// can be given by a value of the model (a vector or a point of a model file).

#include "KXSpecification.h"

class KXTriple : public KXSpecification {
  KX_DECLARE_TYPE()
  KX_SCHEMA_MEMBERS(KXTriple)

 public:
  KXTriple() = default;
  ~KXTriple() override;
};
