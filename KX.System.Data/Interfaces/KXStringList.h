#pragma once
// KXStringList: a list of strings that sorts itself in code-unit order.

#include "KXObject.h"
#include "KXString.h"
#include "KXTList.h"

class KXStringList : public KXTList<KXString> {
 public:
  /// Sorts in ascending KXString::Compare order.
  void QuickSort();
  static int _QuickSort(KXString const& a, KXString const& b, KXObjectRefBase const& context);
};
