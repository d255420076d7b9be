#pragma once
// KXSelectionFilter: the base of the pick filters a selection set is given
// with its mode. A filter decides whether a pick may be selected and may
// replace the picked occurrence by the one to select (a whole piece of
// furniture instead of one of its parts).

#include "KX3DOccurence.h"
#include "KXObject.h"
#include "KXType.h"

class KXSelectionFilter : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// On entry selected is a copy of picked. 0 accepts the pick (selected
  /// possibly rewritten to the occurrence to select); non-zero rejects it.
  virtual int Filter(KX3DOccurence const& picked, KX3DOccurence& selected) = 0;
};
