#include "KXVariable.h"

// The class type and life cycle only: the variable's values, evaluation and
// XML form come with the values of the design model.
KX_DEFINE_TYPE(KXVariable, KXValue)

KXVariable::KXVariable() = default;
KXVariable::KXVariable(KXAttribute::Type type) : KXValue(type) {}
KXVariable::~KXVariable() = default;
