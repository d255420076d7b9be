#include "KXTriple.h"

#include "KXValuePath.h"

KX_DEFINE_TYPE(KXTriple, KXSpecification)
KX_DEFINE_TYPE(KXValuePath, KXValue)

KXTriple::~KXTriple() = default;
KXValuePath::~KXValuePath() = default;
