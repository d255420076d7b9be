#pragma once
// KXValuePath: a value reached by a path of a model object ID and property
// names joined by "->" (property "path"). The path's evaluation comes with
// the values of the design model; until then it yields nothing (0 and the
// empty string).

#include "KXValue.h"

class KXValuePath : public KXValue {
  KX_DECLARE_TYPE()
  KX_SCHEMA_MEMBERS(KXValuePath)

 public:
  KXValuePath() = default;
  explicit KXValuePath(KXAttribute::Type type) : KXValue(type) {}
  ~KXValuePath() override;

  KXString EvalString() override { return KXString(); }
  double EvalDouble() override { return 0; }
};
