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
    KXInteger low = 0, high = this->count;
    while (low < high) {
      KXInteger const mid = low + (high - low) / 2;
      T const& at = this->items[mid];
      if (value == at) {
        this->items[mid] = value;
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
    if (low == this->count) {
      this->KXTList<T>::Add(value);
    } else {
      this->Insert(low, value);
    }
    return low;
  }

  /// Index of the element equal to value, or -1.
  KXInteger Find(T const& value) const {
    KXInteger low = 0, high = this->count;
    while (low < high) {
      KXInteger const mid = low + (high - low) / 2;
      T const& at = this->items[mid];
      if (value == at) return mid;
      if (value < at) {
        high = mid;
      } else if (at < value) {
        low = mid + 1;
      } else {
        return -1;
      }
    }
    return -1;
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
};
