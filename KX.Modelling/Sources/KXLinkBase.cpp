#include "KXLinkBase.h"

KX_DEFINE_TYPE(KXLinkBase, KXSpecification)

KXLinkBase::~KXLinkBase() = default;

int KXLinkBase::_SetTarget(R<KXSpecification> const& target, int) {
  if (_target.Get() == target.Get()) return 0;
  R<KXSpecification> old(_target);
  if (KXSpecification* previous = old.Get()) {
    RemoveFather(R<KXSpecificationBase>(previous));
    // A target copied for this link goes with it.
    if (previous->_duplicatedFrom.GetObject()) {
      previous->RecursiveDeleteChildren();
      delete previous;
    }
  }
  _target = target;
  SetFather(R<KXSpecificationBase>(target), 1);
  return 0;
}

void KXLinkBase::Invalidate(int type) { KXSpecification::Invalidate(type & ~kInvalidFromTarget); }
