#pragma once
// KXStringPattern: tests a text against a pattern with "*" wildcards.

#include "KXString.h"
#include "KXTList.h"

class KXStringPattern {
 public:
  /// Replaces the pieces by the pattern split at "*". Returns 0.
  int Set(KXString const& pattern);
  /// Whether the text matches the pattern.
  bool Test(KXString const& text) const;

 private:
  KXTList<KXString> _pieces;
};
