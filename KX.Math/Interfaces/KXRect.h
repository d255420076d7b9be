#pragma once
// KXRect: a rectangle of the painted widgets in single precision, x growing
// to the right and y downwards (top < bottom). The empty rectangle, which a
// new one is, is (1, 1, −1, −1).

#include "KXString.h"
#include "KXVector2.h"

class KXRect {
 public:
  /// Attachment flags of a child inside its parent.
  enum { kLeft = 1, kRight = 2, kTop = 4, kBottom = 8 };

  KXFloat left = 1;
  KXFloat top = 1;
  KXFloat right = -1;
  KXFloat bottom = -1;

  constexpr KXRect() = default;
  constexpr KXRect(KXFloat l, KXFloat t, KXFloat r, KXFloat b) : left(l), top(t), right(r), bottom(b) {}

  bool operator==(KXRect const& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(KXRect const& o) const { return !(*this == o); }
  bool IsEmpty() const { return left > right || top > bottom; }
  KXFloat GetWidth() const { return right - left; }
  KXFloat GetHeight() const { return bottom - top; }

  /// The attachment flags of a text: kLeft for "L", kRight for "R", kTop for
  /// "T", kBottom for "B", each set when its capital letter occurs anywhere.
  /// The null string gives left, right and top (7).
  static int ParseAttachment(KXString const& text);
  /// Places a child of the given size inside this rectangle by the flags:
  /// both flags of an axis stretch, one flag sticks to that edge, none centres.
  KXRect Layout(KXVector2 const& size, int flags) const;
  /// The largest size proportional to the aspect that fits inside; (0, 0)
  /// when the width is 0.
  KXVector2 GetMaxSize(KXVector2 const& aspect) const;
  /// The smallest size proportional to the aspect that covers the rectangle;
  /// (0, 0) when the width is 0.
  KXVector2 GetMinSize(KXVector2 const& aspect) const;
  /// Each coordinate from + (to − from)·t.
  static KXRect Interpolate(KXRect const& from, KXRect const& to, KXFloat t);
};
