#include "KXMathFactory.h"

// The class type and life cycle only: the factory's variables, expressions
// and constants come with the links of the design model.
KX_DEFINE_TYPE(KXMathFactory, KXContainer)

KXMathFactory::KXMathFactory() = default;
KXMathFactory::~KXMathFactory() = default;
