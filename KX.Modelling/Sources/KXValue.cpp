#include "KXValue.h"

KX_DEFINE_TYPE(KXValue, KXSpecification)

KXValue::~KXValue() = default;
