#include "KXStringList.h"

int KXStringList::_QuickSort(KXString const& a, KXString const& b, KXObjectRefBase const&) { return a.Compare(b); }

void KXStringList::QuickSort() {
  if (count > 1) KXTList<KXString>::_QuickSort(&KXStringList::_QuickSort, KXObjectRefBase::Null, 0, count - 1);
}
