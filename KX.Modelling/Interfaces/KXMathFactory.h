#pragma once
// KXMathFactory: the document's "Mathematics" container of free variables
// and named formulas, and the process-wide table of the named constants
// "2Pi", "Pi", "mPi", "Pi_2", "mPi_2" and "Pi_4" that formulas and model
// files name.

#include "KXAttribute.h"
#include "KXContainer.h"

class KXExpression;
class KXValue;
class KXVariable;

class KXMathFactory : public KXContainer {
  KX_DECLARE_TYPE()
  KX_SCHEMA_MEMBERS(KXMathFactory)

 public:
  KXMathFactory();
  ~KXMathFactory() override;

  /// A new variable of the kind with the ID (none when empty), appended to
  /// the container.
  virtual R<KXVariable> CreateVariable(KXString const& id, KXAttribute::Type type);
  /// A new formula of the kind with the text and the ID (none when empty),
  /// appended to the container.
  virtual R<KXExpression> CreateExpression(KXString const& id, KXAttribute::Type type, KXString const& text);

  /// The named constant; empty when none (or before Initialize).
  static R<KXValue> GetConstant(KXString const& name);
  /// Fills the constant table once with kind-2 variables labelled with the
  /// names, holding 2π, π, −π, π/2, −π/2 and π/4. They are results: no
  /// document and no change log holds them.
  static void Initialize();
};
