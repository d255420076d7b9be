#pragma once
// KXTListOrdered: a KXTList kept sorted, lowest element first, by the
// element's own comparison (operator< and operator==). Add finds the place
// by binary search; an element equal to one already present replaces it.
//
// The comparison may leave two elements unordered (neither smaller, nor
// larger, nor equal: vertices that differ by less than a tolerance, say).
// Add then refuses the element and answers -1, so that the list never holds
// an order that a later search would misread.

#include "KXTList.h"

template <class T>
class KXTListOrdered : public KXTList<T> {
 public:
  constexpr KXTListOrdered() = default;

  /// Inserts a copy at its sorted place, or replaces the equal element:
  /// the element's index, or -1 (nothing added) when the element is
  /// unordered against one met by the search.
  KXInteger Add(T const& value) {
    int found;
    KXInteger const at = _Locate(value, found);
    if (at < 0) return -1;
    if (found) {
      this->items[at] = value;
    } else if (at == this->count) {
      this->KXTList<T>::Add(value);
    } else {
      this->Insert(at, value);
    }
    return at;
  }

  /// Index of the element equal to value, or -1.
  KXInteger Find(T const& value) const {
    int found;
    KXInteger const at = _Locate(value, found);
    return found ? at : -1;
  }

  /// Removes the element equal to value when present: 1 when one was removed.
  int RemoveValue(T const& value) {
    KXInteger const i = Find(value);
    if (i < 0) return 0;
    this->Remove(i);
    return 1;
  }

 private:
  // Appending out of order would break the sort: only Add inserts.
  using KXTList<T>::AddSet;

  // The binary search: the index of the element equal to value (found 1),
  // or the place value belongs at (found 0); -1 when value is unordered
  // against an element met on the way.
  KXInteger _Locate(T const& value, int& found) const {
    found = 0;
    KXInteger low = 0, high = this->count;
    while (low < high) {
      KXInteger const mid = low + (high - low) / 2;
      T const& at = this->items[mid];
      if (value == at) {
        found = 1;
        return mid;
      }
      if (value < at) {
        high = mid;
      } else if (at < value) {
        low = mid + 1;
      } else {
        return -1;
      }
    }
    return low;
  }
};
