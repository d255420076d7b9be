#pragma once
// KX3DOccurenceBox: an occurrence wrapped as an object, so that it can travel
// as the argument of an event.

#include "KX3DOccurence.h"

class KX3DOccurenceBox : public KXObject {
  KX_DECLARE_TYPE()

 public:
  KX3DOccurenceBox() = default;
  explicit KX3DOccurenceBox(KX3DOccurence const& o) : occurence(o) {}
  ~KX3DOccurenceBox() override;

  /// Empty (null root, depth 0) after construction.
  KX3DOccurence occurence;
};
