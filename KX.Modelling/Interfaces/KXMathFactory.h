#pragma once
// KXMathFactory: the document's "Mathematics" container of free variables
// and named expressions. The model asks it for anonymous variables
// (KXSpecification::_SetDoubleVar, activation values); it comes with the
// links of the design model.

#include "KXAttribute.h"
#include "KXContainer.h"

class KXVariable;

class KXMathFactory : public KXContainer {
  KX_DECLARE_TYPE()
  KX_SCHEMA_MEMBERS(KXMathFactory)

 public:
  KXMathFactory();
  ~KXMathFactory() override;

  /// A new variable of the kind with the name as its identifier, appended to
  /// the container.
  virtual R<KXVariable> CreateVariable(KXString const& name, KXAttribute::Type type) = 0;
};
