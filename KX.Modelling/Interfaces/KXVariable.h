#pragma once
// KXVariable: a settable value of kind double, integer or string, with
// bounds that its users read. The model sets doubles through variables
// (KXSpecification::_SetDoubleVar, activation values); the variable itself
// comes with the values of the design model.

#include "KXValue.h"

class KXVariable : public KXValue {
  KX_DECLARE_TYPE()
  KX_SCHEMA_MEMBERS(KXVariable)

 public:
  KXVariable();
  explicit KXVariable(KXAttribute::Type type);
  ~KXVariable() override;

  /// Stores the value by the variable's kind (nothing when it is equal); the
  /// int has no effect. Given by the values of the design model.
  virtual void SetValue(double value, int unused) = 0;
};
