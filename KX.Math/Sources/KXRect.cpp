#include "KXRect.h"

int KXRect::ParseAttachment(KXString const& text) {
  if (!text) return kLeft | kRight | kTop;
  int flags = 0;
  if (text.Find(u'L') >= 0) flags |= kLeft;
  if (text.Find(u'R') >= 0) flags |= kRight;
  if (text.Find(u'T') >= 0) flags |= kTop;
  if (text.Find(u'B') >= 0) flags |= kBottom;
  return flags;
}

KXRect KXRect::Layout(KXVector2 const& size, int flags) const {
  KXRect r;
  if (flags & kLeft) {
    r.left = left;
    r.right = (flags & kRight) ? right : r.left + size.x;
  } else if (flags & kRight) {
    r.right = right;
    r.left = r.right - size.x;
  } else {
    r.left = (left + right - size.x) / 2;
    r.right = r.left + size.x;
  }
  if ((flags & kTop) && (flags & kBottom)) {
    r.top = top;
    r.bottom = bottom;
  } else if (flags & kTop) {
    r.top = top;
    r.bottom = r.top + size.y;
  } else if (flags & kBottom) {
    r.bottom = bottom;
    r.top = r.bottom - size.y;
  } else {
    r.top = (top + bottom - size.y) / 2;
    r.bottom = r.top + size.y;
  }
  return r;
}

KXVector2 KXRect::GetMaxSize(KXVector2 const& aspect) const {
  KXFloat w = GetWidth(), h = GetHeight();
  if (w == 0) return {};
  KXFloat scale = h / w < aspect.y / aspect.x ? h / aspect.y : w / aspect.x;
  return {aspect.x * scale, aspect.y * scale};
}

KXVector2 KXRect::GetMinSize(KXVector2 const& aspect) const {
  KXFloat w = GetWidth(), h = GetHeight();
  if (w == 0) return {};
  KXFloat scale = aspect.y / aspect.x < h / w ? h / aspect.y : w / aspect.x;
  return {aspect.x * scale, aspect.y * scale};
}

KXRect KXRect::Interpolate(KXRect const& from, KXRect const& to, KXFloat t) {
  return {from.left + (to.left - from.left) * t, from.top + (to.top - from.top) * t,
          from.right + (to.right - from.right) * t, from.bottom + (to.bottom - from.bottom) * t};
}
