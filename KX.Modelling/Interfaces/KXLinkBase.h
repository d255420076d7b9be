#pragma once
// KXLinkBase: a model object that stands for another one, its target. Users
// look through it (the link-following modes of the iterators, the target-
// resolving reads of properties and lists), and the link is a father of its
// target with the propagate flag, so a change of the target reaches the link
// and through it everything that uses it. The target tells the link with the
// bit KXSpecificationBase::kInvalidFromTarget added, which the link removes
// before it records the invalidation.

#include "KXModelObject.h"

class KXDocument;

class KXLinkBase : public KXSpecification {
  KX_DECLARE_TYPE()
  KX_SCHEMA_MEMBERS(KXLinkBase)

 public:
  KXLinkBase() = default;
  ~KXLinkBase() override;

  /// The target; empty when none.
  R<KXSpecification> const& GetTarget() const { return _target; }
  /// Replaces the target: the link leaves the old one (deleting it when it
  /// was a copy made for the link: it has a duplicated-from model object)
  /// and becomes a father of the new one. 0; nothing changes when the target
  /// is already the given one. The int is not used.
  int _SetTarget(R<KXSpecification> const& target, int unused);
  /// Invalidates the link with the target's bit removed from the type.
  void Invalidate(int type) override;

  /// The link to use for the document; answered by the derived links.
  virtual R<KXLinkBase> GetLink(R<KXDocument> const& document) const = 0;
  /// Finds the target again; changed becomes 1 when it changed. 0 or 1.
  [[nodiscard]] virtual int UpdateLink(int& changed) = 0;

 protected:
  R<KXSpecification> _target;
};
