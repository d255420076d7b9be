#include "KXStringPattern.h"

int KXStringPattern::Set(KXString const& pattern) {
  _pieces.RemoveAll();
  pattern.Split(_pieces, u'*');
  return 0;
}

bool KXStringPattern::Test(KXString const& text) const {
  KXInteger n = _pieces.count;
  if (n == 0) return false;
  if (n == 1) return text == _pieces[0];
  KXString const& first = _pieces[0];
  KXString const& last = _pieces[n - 1];
  if (!first.IsEmpty() && !text.BeginWith(first)) return false;
  // Each piece must be found after the end of the one before it, and the last
  // piece must not overlap what the others matched.
  KXInteger position = first.Length();
  for (KXInteger i = 1; i < n - 1; ++i) {
    KXString const& piece = _pieces[i];
    if (piece.IsEmpty()) continue;
    KXInteger at = text.Find(piece, position);
    if (at < 0) return false;
    position = at + piece.Length();
  }
  if (last.IsEmpty()) return true;
  return text.Length() - last.Length() >= position && text.EndWith(last);
}
