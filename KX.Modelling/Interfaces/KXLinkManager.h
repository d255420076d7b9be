#pragma once
// KXLinkManager: the document's container of links (list "Specifications").

#include "KXContainer.h"

class KXXmlDom;

class KXLinkManager : public KXContainer {
  KX_DECLARE_TYPE()
  KX_SCHEMA_MEMBERS(KXLinkManager)

 public:
  KXLinkManager();
  ~KXLinkManager() override;

  /// A copy of the raw member list, null entries included.
  KXTList<R<KXSpecification>> GetLinks() const;
  /// Nothing when there are no links; else one element named after the
  /// manager's label holding the element of every link that is not null.
  /// Always 0: the links' own results are not looked at.
  [[nodiscard]] int Stream(KXXmlDom& parent) const override;
};
