#include "KXPathServices.h"

#include <cmath>

#include "KXDLine2.h"

namespace {
constexpr KXDouble kPi = 3.14159265358979323846;
constexpr KXDouble kTwoPi = 2 * kPi;
constexpr KXDouble kSame = 0.1;

bool Same(KXDPoint2 const& a, KXDPoint2 const& b) {
  return std::fabs(a.x - b.x) < kSame && std::fabs(a.y - b.y) < kSame;
}

bool FullTurn(KXDouble sum) { return std::fabs(sum - kTwoPi) < 0.1 || std::fabs(sum + kTwoPi) < 0.1; }
}  // namespace

int KXPathServices::IsClosed(KXTList<KXDPoint2> const& polyline) {
  return polyline.count >= 4 && Same(polyline[polyline.count - 1], polyline[0]);
}

void KXPathServices::Invert(KXTList<KXDPoint2> const& polyline, KXTList<KXDPoint2>& out) {
  if (&polyline == &out) {
    KXTList<KXDPoint2> copy(polyline);
    Invert(copy, out);
    return;
  }
  for (KXInteger i = polyline.count - 1; i >= 0; --i) out.Add(polyline[i]);
}

void KXPathServices::Invert(KXTList<KXDPoint2>& polyline) { polyline.ReverseOrder(); }

void KXPathServices::GetMinMax(KXTList<KXDPoint2> const& polyline, KXDVector2 const& d, KXDPoint2& min,
                               KXDPoint2& max) {
  min = KXDPoint2(1e20, 1e20);
  max = KXDPoint2(-1e20, -1e20);
  KXDVector2 const across(-d.y, d.x);
  for (KXDPoint2 const& p : polyline) {
    KXDVector2 const v = p - KXDPoint2::Origin;
    KXDouble const u = v.Dot(d), w = v.Dot(across);
    if (u < min.x) min.x = u;
    if (u > max.x) max.x = u;
    if (w < min.y) min.y = w;
    if (w > max.y) max.y = w;
  }
}

int KXPathServices::IsInside(KXTList<KXDPoint2> const& polygon, KXDPoint2 const& point, int first, int last,
                             int* onBorder) {
  if (first < 0) first = 0;
  if (last < 0 || last > polygon.count) last = polygon.count;
  if (onBorder) *onBorder = 0;
  if (last - first < 3) return 0;

  KXDVector2 previous = polygon[first] - point;
  KXDouble length = previous.GetLength();
  if (length <= kSame) return 1;
  previous /= length;
  KXDouble sum = 0;
  for (int i = first + 1; i < last; ++i) {
    KXDVector2 u = polygon[i] - point;
    length = u.GetLength();
    if (length < kSame) {
      if (onBorder) *onBorder = 1;
      return 1;
    }
    u /= length;
    KXDouble const a = previous.GetAngle(u);
    if (onBorder && (std::fabs(a - kPi) < 1e-5 || std::fabs(a + kPi) < 1e-5)) {
      *onBorder = 1;
      return 1;
    }
    sum += a;
    previous = u;
  }
  return FullTurn(sum);
}

int KXPathServices::IsInside(KXTList<KXDPoint2> const& polygon, KXTList<KXDPoint2> const& other, int first,
                             int last) {
  if (other.count == 0) return 0;
  for (KXDPoint2 const& p : other)
    if (!IsInside(polygon, p, first, last)) return 0;
  return 1;
}

int KXPathServices::IsInside(KXTList<KXDPoint3> const& polygon, KXDPoint3 const& point, KXDVector3 const& normal) {
  if (polygon.count < 3) return 0;
  KXDVector3 previous = polygon[0] - point;
  KXDouble length = previous.GetLength();
  if (length <= kSame) return 1;
  previous /= length;
  KXDouble sum = 0;
  for (KXInteger i = 1; i < polygon.count; ++i) {
    KXDVector3 u = polygon[i] - point;
    length = u.GetLength();
    if (length < kSame) return 1;
    u /= length;
    if (std::fabs(previous.GetAbsoluteAngle(u) - kPi) < 0.001) return 1;  // on an edge
    KXDouble d = previous.Dot(u);
    if (d > 1) d = 1;
    if (d < -1) d = -1;
    KXDouble const a = std::acos(d);
    sum += previous.Cross(u).Dot(normal) >= 0 ? a : -a;
    previous = u;
  }
  return FullTurn(sum);
}

int KXPathServices::Intersect(KXTList<KXDPoint2> const& polyline, KXDPoint2 const& p1, KXDPoint2 const& p2,
                              KXDPoint2* crossing) {
  if (polyline.count == 0) return 0;
  KXDLine2 line;
  KXDVector2 const segment = p2 - p1;
  line.SetInfo(p1, segment);
  KXDouble const length2 = segment.GetSquareLength();
  for (KXInteger i = 1; i < polyline.count; ++i) {
    KXDPoint2 const& prev = polyline[i - 1];
    KXDPoint2 const& cur = polyline[i];
    KXDouble const s = line.GetValue(prev), s2 = line.GetValue(cur);
    if (!((s >= 0 && s2 <= 0) || (s <= 0 && s2 >= 0))) continue;
    KXDPoint2 q;
    KXDouble dist;
    if (!line.Intersect(prev, cur - prev, s, q, dist)) continue;
    KXDVector2 const fromStart = q - p1;
    if (fromStart.Dot(segment) > 0 && fromStart.GetSquareLength() < length2) {
      if (crossing) *crossing = q;
      return 1;
    }
  }
  return 0;
}

int KXPathServices::Intersect(KXTList<KXDPoint2> const& polyline, KXTList<KXDPoint2> const& other) {
  if (polyline.count == 0 || other.count == 0) return 0;
  for (KXInteger i = 1; i < other.count; ++i)
    if (Intersect(polyline, other[i - 1], other[i])) return 1;
  return 0;
}

// The fan walk of both GetOrientation forms: the signed angles between
// consecutive directions from the first point to points 2 … end − 1. A point
// on the first point subtends no angle and is passed over; a dot product that
// rounding pushed beyond ±1 is clamped (or, with a list, adds nothing).
KXDouble KXPathServices::_Fan(KXTList<KXDPoint2> const& polygon, KXInteger end, KXTList<KXInteger>* indices,
                              bool withList) {
  KXDPoint2 const& origin = polygon[0];
  KXDVector2 v = polygon[1] - origin;
  bool haveV = v.SafeNormalizedDone();
  KXDouble sum = 0;
  for (KXInteger i = 2; i < end; ++i) {
    KXDVector2 w = polygon[i] - origin;
    if (!w.SafeNormalizedDone()) continue;
    if (!haveV) {
      v = w;
      haveV = true;
      continue;
    }
    KXDouble const cross = v.Cross(w);
    KXDouble d = v.Dot(w);
    if (withList) {
      if (indices && std::fabs(cross - 1) < 0.1) indices->Add(i);
      if (std::fabs(d) <= 1) sum += cross > 0 ? std::acos(d) : -std::acos(d);
    } else {
      d = d > 1 ? 1 : d < -1 ? -1 : d;
      sum += cross >= 0 ? std::acos(d) : -std::acos(d);
    }
    v = w;
  }
  return sum;
}

namespace {
// The number of points used: a last point on the first one is ignored when
// there are more than 3.
KXInteger UsedCount(KXTList<KXDPoint2> const& polygon) {
  KXInteger n = polygon.count;
  if (n > 3 && Same(polygon[n - 1], polygon[0])) --n;
  return n;
}
}  // namespace

KXDouble KXPathServices::GetOrientation(KXTList<KXDPoint2> const& polygon) {
  if (polygon.count < 3) return 0;
  return _Fan(polygon, UsedCount(polygon), nullptr, false);
}

KXDouble KXPathServices::GetOrientation(KXTList<KXDPoint2> const& polygon, KXTList<KXInteger>* indices) {
  if (polygon.count < 3) return 0;
  return _Fan(polygon, UsedCount(polygon) - 1, indices, true);
}
