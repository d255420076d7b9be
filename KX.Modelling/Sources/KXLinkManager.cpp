#include "KXLinkManager.h"

#include "KXVocabulary.h"
#include "KXXmlDom.h"

KX_DEFINE_TYPE(KXLinkManager, KXContainer)

KXLinkManager::KXLinkManager() = default;
KXLinkManager::~KXLinkManager() = default;

KXTList<R<KXSpecification>> KXLinkManager::GetLinks() const {
  KXTList<R<KXSpecification>> links;
  (void)_GetSpecs_NoTest(KX_Specifications, links);
  return links;
}

int KXLinkManager::Stream(KXXmlDom& parent) const {
  KXTList<R<KXSpecification>> links = GetLinks();
  if (links.GetCount() == 0) return 0;
  KXXmlDom* element = parent.children.Add();
  element->name = GetLabel(1);
  for (R<KXSpecification> const& link : links) {
    if (link) (void)link->Stream(*element);
  }
  return 0;
}
