#include "KXContainer.h"

#include "KXSpecificationIntrospector.h"

KX_DEFINE_TYPE(KXContainer, KXSpecification)

KXSpecification::SpecListProperty const KXContainer::SpecificationsProperty(&KXContainer::Specifications, 1);

KXContainer::~KXContainer() = default;

void Register_KXContainer_Callbacks(KXType const& type) {
  KXSpecificationIntrospector::Instance().AddProperty(type, KXString(u"Specifications"),
                                                      KXContainer::SpecificationsProperty);
}
