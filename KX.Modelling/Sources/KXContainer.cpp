#include "KXContainer.h"

#include "KXSpecificationIntrospector.h"

KX_DEFINE_TYPE(KXContainer, KXSpecification)

KXContainer::~KXContainer() = default;
