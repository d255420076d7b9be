#pragma once
// KXContainer: a named container of model objects, the top level of a
// document's model tree. Its one property is the list of its
// members, "Specifications"; a member knows the container as a father, and
// a dying member leaves the list. Its label is its name.

#include "KXSpecification.h"

class KXContainer : public KXSpecification {
  KX_DECLARE_TYPE()

 public:
  KXContainer() = default;
  ~KXContainer() override;

  KX_SCHEMA_MEMBERS(KXContainer)
};
