// Snapping of the moving boundings of a KXCollisionData: the push that makes
// their faces rest against the faces of what they overlap, and the optional
// alignment of their ends with the neighbour's.

#include <cmath>

#include "KXCollisionData.h"
#include "KXPathServices.h"
#include "KXStreamConsole.h"
#include "KXStreamWriter.h"

namespace {

typedef KXCollisionData::Type Type;

// The obstacle edge types a moving edge of a type can rest against.
unsigned RestsAgainst(Type moving) {
  unsigned const floor = KXCollisionData::FloorBack | KXCollisionData::FloorFront;
  unsigned const path = KXCollisionData::PathNarrow | KXCollisionData::Outer | KXCollisionData::PathJoinFirst |
                        KXCollisionData::PathJoinLast;
  switch (moving) {
    case KXCollisionData::Left:
    case KXCollisionData::Right:
      return KXCollisionData::Left | KXCollisionData::Right | KXCollisionData::Face | KXCollisionData::PathNarrow |
             floor;
    case KXCollisionData::Top:
      return KXCollisionData::Bottom | KXCollisionData::Face | KXCollisionData::PathNarrow | floor;
    case KXCollisionData::Bottom:
      return KXCollisionData::Top | KXCollisionData::Face | KXCollisionData::PathNarrow | floor;
    case KXCollisionData::PathNarrow:
    case KXCollisionData::Outer:
    case KXCollisionData::PathJoinFirst:
    case KXCollisionData::PathJoinLast:
      return KXCollisionData::Face | path | floor;
    case KXCollisionData::Reference:
      return KXCollisionData::Reference | KXCollisionData::Face | floor;
    case KXCollisionData::None:
    case KXCollisionData::Face:
      return floor;
    default:
      return 0;
  }
}

bool Allowed(Type moving, Type obstacle) {
  if (moving == KXCollisionData::FloorBack || moving == KXCollisionData::FloorFront) return true;
  return (RestsAgainst(moving) & static_cast<unsigned>(obstacle)) != 0;
}

void Console(char const* line) { (void)KXStreamConsole::OutWriter().Write(line); }

}  // namespace

int KXCollisionData::Edge::Snap(Edge const& other, KXDVector2& normal, double& distance, double epsilon) const {
  if (!Allowed(type, other.type)) return 0;
  double const cross = direction.Cross(other.direction);
  if (cross < -epsilon || cross > epsilon) return 0;
  if (direction.Dot(other.direction) >= 0) return 0;
  normal = GetLeftNormal();
  distance = std::fabs(line.GetValue(other.start));
  return 1;
}

int KXCollisionData::Loop::Snap(KXDVector2& push, double& best, KXDVector2 const* dir, double epsilon,
                                Type const* type, int mode) const {
  if (edges.count == 0) return 1;
  if (switches.count == 0) return 0;
  // The moving bounding's edges come before the first switch, the
  // obstacle's between the first and the second (or the end).
  KXInteger const first = switches[0] < edges.count ? switches[0] : edges.count;
  KXInteger second = switches.count > 1 ? switches[1] : edges.count;
  second = second < first ? first : second > edges.count ? edges.count : second;
  int result = 0;
  KXDVector2 pending(0, 0);
  for (KXInteger i = 0; i < first; ++i) {
    Edge const& mine = edges[i];
    for (KXInteger k = first; k < second; ++k) {
      Edge const& theirs = edges[k];
      KXDVector2 normal;
      double c;
      if (!mine.Snap(theirs, normal, c, epsilon) || c == 0) continue;
      if (mode == 0 ? !(c < best) : !(c > best)) continue;
      if (dir && std::fabs(dir->Cross(normal)) > epsilon) continue;
      if (type && *type != mine.type && *type != theirs.type) continue;
      result = 1;
      if (mine.nonColliding || theirs.nonColliding) continue;
      best = c;
      pending = normal * c;
      if (dir) pending = *dir * pending.Dot(*dir);
    }
  }
  if (!result) return 0;
  // Combined with the push already given: the part of the new one along the
  // old one's direction replaces it where it is longer; the rest is added.
  if (push.x == 0 && push.y == 0) {
    push = pending;
  } else {
    KXDVector2 const u = push / push.GetLength();
    double const along = u.Dot(pending);
    KXDVector2 const q = u * along;
    if (push.GetLength() < along) push = q;
    push += pending - q;
  }
  return 1;
}

void KXCollisionData::TranslateMoving(KXDVector2 const& v) {
  for (KXInteger m = 0; m < moving.GetCount(); ++m) {
    KXInteger const i = moving.At(m);
    if (i >= 0 && i < boundings.count) boundings[i].Translate(v);
  }
}

int KXCollisionData::RecSnap(KXDVector2& push, KXTList<int>& hit, KXDVector2 const* dir, Type const* type) {
  snapBounding = snapTarget = -1;
  hit.RemoveAll();
  KXTList<Loop> loops;
  for (KXInteger m = 0; m < moving.GetCount(); ++m) {
    KXInteger const ia = moving.At(m);
    if (ia < 0 || ia >= boundings.count || boundings[ia].points.count == 0) continue;
    Bounding const& a = boundings[ia];
    KXDVector2 pending(0, 0);
    int candidate = -1, target = -1;
    bool insideFree = false, found = false;
    for (KXInteger j = 0; j < boundings.count && !found; ++j) {
      Bounding const& b = boundings[j];
      if (IsMoving(j) || b.points.count == 0 || IsExcluded(b)) continue;
      int const r = Intersect(a, b, loops);
      if (r == 1 && !loops.count) {
        // Inside a solid obstacle: no push gets it out.
        if (b.GetOrientation() > 0) {
          hit.Add(static_cast<int>(j));
          return 0;
        }
        if (!insideFree) candidate = static_cast<int>(j);
      } else if (loops.count) {
        hit.Add(static_cast<int>(j));
        double best = snapMode == 0 ? 1e20 : -1e20;
        for (Loop const& loop : loops)
          if (loop.Snap(pending, best, dir, angleEpsilon, type, snapMode)) {
            found = true;
            target = static_cast<int>(j);
            break;
          }
      } else if (b.GetOrientation() < 0) {
        candidate = -1;
        insideFree = true;
      }
    }
    // Outside every free region and in the occupied outside of one.
    if (!insideFree && hit.count == 0 && candidate != -1) {
      hit.Add(candidate);
      return 0;
    }
    if (found) {
      push = pending;
      snapBounding = static_cast<int>(ia);
      snapTarget = target;
      return 1;
    }
  }
  return 0;
}

int KXCollisionData::Snap(KXDVector3& displacement, KXDVector2 const* dir, int align) {
  KXDVector2 first(0, 0), second(0, 0);
  int const r = RecSnap(first, collided, dir, nullptr);
  KXDVector2 total = first;
  int bounding = snapBounding, target = snapTarget;
  auto answer = [&](int result) {
    displacement = KXDVector3(total.x * xAxis.x + total.y * yAxis.x, total.x * xAxis.y + total.y * yAxis.y,
                              total.x * xAxis.z + total.y * yAxis.z);
    snapBounding = bounding;
    snapTarget = target;
    return result;
  };
  if (r == 1) {
    TranslateMoving(first);
    KXTList<int> again;
    if (RecSnap(second, again, dir, nullptr) == 1) {
      total += second;
      bounding = snapBounding;
      target = snapTarget;
    } else if (again.count) {
      return answer(-1);
    }
  } else if (collided.count) {
    return answer(-1);
  } else {
    total = KXDVector2(0, 0);
  }

  // Alignment of the ends across the push with the target's, within 50.
  if (!dir && align && bounding >= 0 && target >= 0 && total.GetLength() > 0) {
    KXDVector2 const u = total / total.GetLength();
    KXDVector2 axis(0, 0);
    if (std::fabs(u.Cross(KXDVector2(1, 0))) <= angleEpsilon) {
      axis = KXDVector2(0, 1);
    } else if (std::fabs(u.Cross(KXDVector2(0, 1))) <= angleEpsilon) {
      axis = KXDVector2(1, 0);
    }
    if (axis.x != 0 || axis.y != 0) {
      KXDPoint2 movingMin, movingMax, targetMin, targetMax;
      KXPathServices::GetMinMax(boundings[bounding].points, axis, movingMin, movingMax);
      KXPathServices::GetMinMax(boundings[target].points, axis, targetMin, targetMax);
      double const l = movingMin.x, t = movingMax.x, m = targetMin.x, rr = targetMax.x;
      double shift = 0;
      bool aligned = true;
      if (std::fabs(l - m) < 50) {
        shift = m - l;
      } else if (std::fabs(l - rr) < 50) {
        shift = rr - l;
      } else if (std::fabs(t - m) < 50) {
        shift = m - t;
      } else if (std::fabs(t - rr) < 50) {
        shift = rr - t;
      } else {
        aligned = false;
      }
      if (aligned) {
        total += axis * shift;
        second += axis * shift;
      }
    }
  }

  // The second push and the alignment must not make a new collision.
  if (r == 1 && (second.x != 0 || second.y != 0)) {
    TranslateMoving(second);
    KXTList<Loop> loops;
    for (KXInteger m = 0; m < moving.GetCount(); ++m) {
      KXInteger const ia = moving.At(m);
      if (ia < 0 || ia >= boundings.count || boundings[ia].points.count == 0) continue;
      for (KXInteger j = 0; j < boundings.count; ++j) {
        if (IsMoving(j) || boundings[j].points.count == 0) continue;
        if (Intersect(boundings[ia], boundings[j], loops) == 1 || loops.count) return answer(-1);
      }
    }
  }
  return answer(r);
}

int KXCollisionData::Snap1(KXDVector2 const& dir, Type const* type, double& length) {
  KXDVector2 push(0, 0);
  if (RecSnap(push, collided, &dir, type) == 1) {
    Console("SNAP\n");
    length = push.Dot(dir);
    return 1;
  }
  if (collided.count) {
    Console("COLLISION WITHOUT POSSIBLE SNAP\n");
    return -1;
  }
  return 0;
}
