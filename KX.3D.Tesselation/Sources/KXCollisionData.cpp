#include "KXCollisionData.h"

#include <cmath>
#include <utility>

#include "KXOutlineCenter.h"
#include "KXPathServices.h"

namespace {

// Points closer than this in x and in y are the same point.
constexpr double kSame = 0.1;
// How far beyond an edge's ends a crossing still counts.
constexpr double kBeyond = 0.1;
// The squared distance under which two crossings are one.
constexpr double kSameCrossing2 = 0.01;
// The squared distance under which a copied piece of edge is too short: the
// single-precision value of 0.01, as the loops have always been built with.
constexpr double kShortPiece2 = static_cast<double>(0.01f);

double Square(KXDVector2 const& v) { return v.Dot(v); }

// The box of a bounding's points.
struct Box {
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  explicit Box(KXTList<KXDPoint2> const& points) {
    for (KXDPoint2 const& p : points) {
      minX = p.x < minX ? p.x : minX;
      maxX = p.x > maxX ? p.x : maxX;
      minY = p.y < minY ? p.y : minY;
      maxY = p.y > maxY ? p.y : maxY;
    }
  }
  // Apart by more than a unit: no crossing (which lies within 0.1 of both
  // outlines) and no point of one within 0.1 of the other or inside it.
  bool FarFrom(Box const& o) const {
    return minX > o.maxX + 1 || o.minX > maxX + 1 || minY > o.maxY + 1 || o.minY > maxY + 1;
  }
};

}  // namespace

KXCollisionData const KXCollisionData::Null;

// ---------------------------------------------------------------------------
// Edges

void KXCollisionData::Edge::SetPoints(KXDPoint2 const& a, KXDPoint2 const& b) {
  start = a;
  end = b;
  KXDVector2 const d = b - a;
  length = d.GetLength();
  direction = length > 0 ? d / length : KXDVector2(0, 0);
  line = KXDLine2(a, b);
}

int KXCollisionData::Edge::Intersect(Edge const& other, KXDPoint2& point, double& tThis, double& tOther) const {
  double distance;
  if (!line.Intersect(other.start, other.direction, line.GetValue(other.start), point, distance)) return 0;
  tThis = (point - start).Dot(direction);
  tOther = (point - other.start).Dot(other.direction);
  return tThis >= -kBeyond && tThis <= length + kBeyond && tOther >= -kBeyond && tOther <= other.length + kBeyond;
}

int KXCollisionData::Edge::Intersect(KXDPoint2 const& origin, KXDVector2 const& dir, KXDPoint2& hit,
                                     double& distance) const {
  if (!line.Intersect(origin, dir, line.GetValue(origin), hit, distance)) return 0;
  double const t = (hit - start).Dot(direction);
  return t >= -kBeyond && t <= length + kBeyond;
}

// ---------------------------------------------------------------------------
// Boundings

void KXCollisionData::Bounding::AddFirst(KXDPoint2 const& p) {
  edges.RemoveAll();
  points.RemoveAll();
  points.Add(p);
}

void KXCollisionData::Bounding::AddFirst(KXCollisionData const& data, KXDPoint3 const& p) {
  AddFirst(data.Project(p));
}

int KXCollisionData::Bounding::AddEdge(KXDPoint2 const& p, Type type, int nonColliding) {
  if (points.count == 0) return 1;
  KXDPoint2 const last = points[points.count - 1];
  if (std::fabs(p.x - last.x) < kSame && std::fabs(p.y - last.y) < kSame) return 0;
  Edge* const e = edges.Add();
  e->type = type;
  e->nonColliding = nonColliding;
  e->SetPoints(last, p);
  points.Add(p);
  return 0;
}

int KXCollisionData::Bounding::AddEdge(KXCollisionData const& data, KXDPoint3 const& p, Type type) {
  return AddEdge(data.Project(p), type, 0);
}

void KXCollisionData::Bounding::Translate(KXDVector2 const& v) {
  for (KXDPoint2& p : points) p += v;
  for (KXInteger k = 0; k < edges.count && k + 1 < points.count; ++k) edges[k].SetPoints(points[k], points[k + 1]);
}

double KXCollisionData::Bounding::GetMaxY() const {
  double y = -1e20;
  for (KXDPoint2 const& p : points) y = p.y > y ? p.y : y;
  return y;
}

R<KXObject> KXCollisionData::Bounding::GetRootObject() const { return root.Get() ? root : object; }

double KXCollisionData::Bounding::GetOrientation() const {
  if (orientation == 0) orientation = KXPathServices::GetOrientation(points);
  return orientation;
}

int KXCollisionData::Bounding::IsInside(KXDPoint2 const& p) const {
  // A point more than a unit outside the points' box is neither inside nor
  // within 0.1 of the border: the winding test need not run.
  Box const box(points);
  if (p.x < box.minX - 1 || p.x > box.maxX + 1 || p.y < box.minY - 1 || p.y > box.maxY + 1)
    return GetOrientation() < 0;
  int onBorder = 0;
  int const inside = KXPathServices::IsInside(points, p, -1, -1, &onBorder);
  // A counter-clockwise outline occupies its inside without its border, a
  // clockwise one its outside with its border.
  if (!inside || onBorder) return GetOrientation() < 0;
  return GetOrientation() > 0;
}

void KXCollisionData::Bounding::GetTestPoint(int e, double t, KXDPoint2 const& p, KXDPoint2& out) const {
  Edge const& edge = edges[e];
  bool const counterClockwise = GetOrientation() >= 0;
  out = p - edge.direction;
  if (t < edge.length - kBeyond) {
    KXDVector2 const normal = edge.GetLeftNormal();
    out += counterClockwise ? normal : -normal;
  } else {
    KXDVector2 const& next = edges[(e + 1) % edges.count].direction;
    out += counterClockwise ? next : -next;
  }
}

int KXCollisionData::Bounding::AddEdges(KXTListOrdered<Intersection> const& list, int index, Loop* loop) const {
  int const n = list.count;
  int const next = (index + 1) % n;
  int const ne = edges.count;
  KXDPoint2 s = list[index].point;
  int e = list[index].edge;
  auto addPiece = [&](KXDPoint2 const& to, Edge const& from) {
    if (Square(to - s) <= kShortPiece2) return;
    Edge* const piece = loop->edges.Add();
    piece->type = from.type;
    piece->nonColliding = from.nonColliding;
    piece->SetPoints(s, to);
  };
  auto addRest = [&]() {
    addPiece(edges[e].end, edges[e]);
    s = edges[e].end;
    e = (e + 1) % ne;
  };
  if (next < index) addRest();
  int const target = list[next].edge;
  // A crossing always names an edge of this outline; the bound only keeps
  // a broken list from turning forever.
  for (int guard = 0; e != target && guard <= ne; ++guard) addRest();
  addPiece(list[next].point, edges[target]);
  return next;
}

int KXCollisionData::Bounding::Intersect(KXDPoint2 const& origin, KXDVector2 const& dir, double& best,
                                         KXDPoint2& hit, KXDVector2& normal, int* edge) const {
  int improved = 0;
  for (KXInteger k = 0; k < edges.count; ++k) {
    KXDPoint2 at;
    double distance;
    if (!edges[k].Intersect(origin, dir, at, distance)) continue;
    if (distance >= best || (at - origin).Dot(dir) < 0) continue;
    best = distance;
    hit = at;
    normal = edges[k].GetLeftNormal();
    if (edge) *edge = static_cast<int>(k);
    improved = 1;
  }
  return improved;
}

// ---------------------------------------------------------------------------
// Loops

bool KXCollisionData::Loop::IsFlat() const {
  KXInteger const n = edges.count;
  if (n == 0) return true;
  if (n % 2) return false;
  for (KXInteger i = 0; i < n / 2; ++i) {
    Edge const& out = edges[i];
    Edge const& back = edges[n - 1 - i];
    if (Square(back.end - out.start) >= kSameCrossing2 || Square(back.start - out.end) >= kSameCrossing2)
      return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Building and queries

KXDPoint2 KXCollisionData::Project(KXDPoint3 const& p) const {
  return {p.x * xAxis.x + p.y * xAxis.y + p.z * xAxis.z, p.x * yAxis.x + p.y * yAxis.y + p.z * yAxis.z};
}

KXCollisionData::Bounding* KXCollisionData::AddBounding(KXTList<KXDPoint2> const& points, Type type, int first,
                                                        int last) {
  int const count = points.count;
  if (first == -1) {
    first = 0;
  } else if (first < 0 || first >= count) {
    return nullptr;
  }
  int end = count;
  if (last != -1) {
    if (last < 0 || last >= count) return nullptr;
    end = last;
  }
  if (first >= end) return nullptr;
  Bounding* const b = boundings.Add();
  b->AddFirst(points[first]);
  for (int i = first + 1; i < end; ++i) (void)b->AddEdge(points[i], type, 0);
  return b;
}

bool KXCollisionData::IsExcluded(Bounding const& b) const {
  return b.object.GetObject() && excluded.GetBucketIndex(b.object) >= 0;
}

void KXCollisionData::Intersect(Bounding const& a, Bounding const& b, KXTListOrdered<Intersection>& onA,
                                KXTListOrdered<Intersection>& onB) {
  onA.RemoveAll();
  onB.RemoveAll();
  if (a.edges.count == 0 || b.edges.count == 0) return;
  int pairs = 0;
  for (KXInteger i = 0; i < a.edges.count; ++i) {
    for (KXInteger j = 0; j < b.edges.count; ++j) {
      KXDPoint2 point;
      double tA, tB;
      if (!a.edges[i].Intersect(b.edges[j], point, tA, tB)) continue;
      bool known = false;
      for (Intersection const& x : onA)
        if (Square(x.point - point) < kSameCrossing2) {
          known = true;
          break;
        }
      if (known) continue;
      (void)onA.Add(Intersection{static_cast<int>(i), pairs, tA, point});
      (void)onB.Add(Intersection{static_cast<int>(j), pairs, tB, point});
      ++pairs;
    }
  }
  // The partner fields hold pair numbers until here; each becomes the index
  // of the same crossing in the other list (-1 for an entry whose twin was
  // replaced by an equal one, which nothing then follows).
  KXTList<int> whereB;
  whereB.AddSet(pairs);
  for (int& w : whereB) w = -1;
  for (KXInteger k = onB.count - 1; k >= 0; --k) whereB[onB[k].partner] = static_cast<int>(k);
  KXTList<char> matched;
  matched.AddSet(onB.count);
  for (KXInteger k = 0; k < onA.count; ++k) {
    int const w = whereB[onA[k].partner];
    onA[k].partner = w;
    if (w >= 0) matched[w] = 1;
  }
  for (KXInteger k = 0; k < onB.count; ++k) onB[k].partner = -1;
  for (KXInteger k = 0; k < onA.count; ++k)
    if (onA[k].partner >= 0) onB[onA[k].partner].partner = static_cast<int>(k);
}

int KXCollisionData::Test(Bounding const& a, KXTListOrdered<Intersection> const& onA, Bounding const& b) {
  KXInteger const np = a.points.count;
  KXInteger const ne = a.edges.count;
  if (np == 0) return 0;
  // Each crossing at an edge's start or end marks that point (the first and
  // the last point being one).
  KXTList<char> marks;
  marks.AddSet(np);
  for (Intersection const& x : onA) {
    if (x.edge < 0 || x.edge >= ne || x.edge + 1 >= np) continue;
    if (std::fabs(x.parameter) < kBeyond) {
      marks[x.edge] = 1;
      if (x.edge == 0) marks[np - 1] = 1;
    } else if (std::fabs(x.parameter - a.edges[x.edge].length) < kBeyond) {
      marks[x.edge + 1] = 1;
      if (x.edge == ne - 1) marks[0] = 1;
    }
  }
  KXInteger marked = 0, firstFree = -1;
  for (KXInteger i = 0; i < np; ++i) {
    if (marks[i]) {
      ++marked;
    } else if (firstFree < 0) {
      firstFree = i;
    }
  }
  if (np > 1 && marks[0] && marks[np - 1]) --marked;
  // A crossing inside an edge: which side a lies on is not decided here.
  if (marked != onA.count) return -1;
  if (firstFree >= 0) return b.IsInside(a.points[firstFree]) ? 1 : 0;
  KXDPoint2 centre;
  KXGetOutlineCenter(a.points, centre);
  return b.IsInside(centre) ? 1 : 0;
}

namespace {

// The walk that builds overlap loops from the paired crossings of a and b.
class LoopBuilder {
 public:
  typedef KXCollisionData::Bounding Bounding;
  typedef KXCollisionData::Intersection Intersection;
  typedef KXCollisionData::Loop Loop;

  LoopBuilder(Bounding const& a, Bounding const& b, KXTListOrdered<Intersection> const& onA,
              KXTListOrdered<Intersection> const& onB)
      : _a(a), _b(b), _onA(onA), _onB(onB) {
    _marks.AddSet(onA.count);
  }

  void Build(KXTList<Loop>& loops) {
    for (int d = 0; d < _onA.count; ++d) {
      if (_marks[d]) continue;
      int const start = FindStart(d);
      if (start < 0) return;
      Walk(start, *loops.Add());
    }
  }

 private:
  // A point in the middle of an outline's run from crossing `from` to the
  // next crossing of its list, moved off the outline by 1% of the run's
  // length (at most one unit) along its left normal, or its right one when
  // side is negative. No crossing lies on the run, so the whole run, and this
  // point, lie on one side of the other outline. (A point at a fixed unit
  // from a crossing, as Bounding::GetTestPoint makes, lands on the wrong side
  // of the other outline's edge where the outlines cross at a shallow angle,
  // and overlaps of turned outlines were missed or traced wrong.)
  static KXDPoint2 RunMiddle(Bounding const& b, KXTListOrdered<Intersection> const& list, int from, double side) {
    int const n = list.count, ne = b.edges.count;
    Intersection const& start = list[from];
    Intersection const& stop = list[(from + 1) % n];
    auto length = [&](int e) { return b.edges[e].length; };
    auto clamp = [&](int e, double t) { return t < 0 ? 0 : t > length(e) ? length(e) : t; };
    double const tStart = clamp(start.edge, start.parameter), tStop = clamp(stop.edge, stop.parameter);
    double total;
    if (n > 1 && start.edge == stop.edge && tStart < tStop) {
      total = tStop - tStart;
    } else {
      total = length(start.edge) - tStart + tStop;
      for (int e = (start.edge + 1) % ne, guard = 0; e != stop.edge && guard < ne; e = (e + 1) % ne, ++guard)
        total += length(e);
    }
    double rest = total / 2, t = tStart;
    int e = start.edge;
    for (int guard = 0; rest > length(e) - t && guard <= ne; ++guard) {
      rest -= length(e) - t;
      e = (e + 1) % ne;
      t = 0;
    }
    KXCollisionData::Edge const& edge = b.edges[e];
    double const offset = total * 0.01 < 1 ? total * 0.01 : 1;
    return edge.start + edge.direction * (t + rest) + edge.GetLeftNormal() * (side * offset);
  }

  // Whether a's outline, just before crossing j, runs in b's occupied region:
  // the middle of the run from the previous crossing, moved into a.
  bool TestInside(int j) const {
    int const previous = (j - 1 + _onA.count) % _onA.count;
    return _b.IsInside(RunMiddle(_a, _onA, previous, _a.GetOrientation() >= 0 ? 1 : -1));
  }

  // The crossing a loop starts at, scanning the unmarked crossings from d:
  // the one before the first passage from outside b to inside; or the last
  // one when the scan ends inside-first and outside-last; else -1.
  int FindStart(int d) const {
    int previous = -1;
    bool previousInside = false, firstInside = false;
    for (int j = d; j < _onA.count; ++j) {
      if (_marks[j]) continue;
      bool const inside = TestInside(j);
      if (previous < 0) {
        firstInside = inside;
      } else if (inside && !previousInside) {
        return previous;
      }
      previous = j;
      previousInside = inside;
    }
    return previous >= 0 && firstInside && !previousInside ? previous : -1;
  }

  // Follows the outlines from the start crossing, switching to the other one
  // where the current one leaves its occupied region, until it is back.
  void Walk(int start, Loop& loop) {
    _marks[start] = 1;
    int m = _a.AddEdges(_onA, start, &loop);
    _marks[m] = 1;
    Bounding const* current = &_a;
    Bounding const* other = &_b;
    KXTListOrdered<Intersection> const* list = &_onA;
    KXTListOrdered<Intersection> const* otherList = &_onB;
    for (int steps = 0; steps < _onA.count; ++steps) {
      Intersection const& x = (*list)[m];
      // Where the current outline's next run leaves the other's occupied
      // region, the loop follows the other outline.
      if (!other->IsInside(RunMiddle(*current, *list, m, 1))) {
        if (x.partner < 0 || x.partner >= otherList->count) return;
        m = x.partner;
        loop.switches.Add(loop.edges.count);
        std::swap(current, other);
        std::swap(list, otherList);
      }
      bool const onA = list == &_onA;
      if (onA && m == start) return;
      if (onA) _marks[m] = 1;
      m = current->AddEdges(*list, m, &loop);
      if (onA) _marks[m] = 1;
    }
  }

  Bounding const& _a;
  Bounding const& _b;
  KXTListOrdered<Intersection> const& _onA;
  KXTListOrdered<Intersection> const& _onB;
  KXTList<char> _marks;  // the onA crossings already in a loop
};

// Whether every crossing lies on an edge of the outline that makes no
// collision by itself.
bool AllNonColliding(KXCollisionData::Bounding const& b, KXTListOrdered<KXCollisionData::Intersection> const& list) {
  if (list.count == 0) return false;
  for (KXCollisionData::Intersection const& x : list)
    if (!b.edges[x.edge].nonColliding) return false;
  return true;
}

}  // namespace

namespace {

// The overlap test of a and b, a's box given (the collision check tests one
// moving outline against every other).
int Overlap(KXCollisionData::Bounding const& a, Box const& boxA, KXCollisionData::Bounding const& b,
            KXTList<KXCollisionData::Loop>& loops) {
  typedef KXCollisionData CD;
  loops.RemoveAll();
  // An outline without points takes part in nothing.
  if (a.points.count == 0 || b.points.count == 0) return 0;
  // Far apart: no crossing, and each outline's points lie outside the other,
  // so only a clockwise outline (whose outside is occupied) holds the other.
  if (boxA.FarFrom(Box(b.points))) return b.GetOrientation() < 0 || a.GetOrientation() < 0 ? 1 : 0;

  KXTListOrdered<CD::Intersection> onA, onB;
  CD::Intersect(a, b, onA, onB);
  if (AllNonColliding(a, onA) || AllNonColliding(b, onB)) return 0;
  int const r1 = CD::Test(a, onA, b);
  int const r2 = CD::Test(b, onB, a);
  if (r1 == 1 || r2 == 1) return 1;
  if (onA.count && r1 != -1) return r1;
  if (onA.count && r2 != -1) return r2;
  if (onA.count == 0) return 0;

  LoopBuilder(a, b, onA, onB).Build(loops);
  for (KXInteger k = loops.count - 1; k >= 0; --k)
    if (loops[k].IsFlat()) loops.Remove(k);
  return loops.count ? 1 : 0;
}

}  // namespace

int KXCollisionData::Intersect(Bounding const& a, Bounding const& b, KXTList<Loop>& loops) {
  return Overlap(a, Box(a.points), b, loops);
}

int KXCollisionData::Intersect(Bounding const& a, Bounding const& b) {
  KXTList<Loop> loops;
  (void)Intersect(a, b, loops);
  return loops.count ? 1 : 0;
}

int KXCollisionData::Intersect(int* index) const {
  KXTList<Loop> loops;
  // The moving set as flags, for the scans over every bounding.
  KXTList<char> isMoving;
  isMoving.AddSet(boundings.count);
  for (KXInteger m = 0; m < moving.GetCount(); ++m)
    if (moving.At(m) >= 0 && moving.At(m) < boundings.count) isMoving[moving.At(m)] = 1;
  for (KXInteger m = 0; m < moving.GetCount(); ++m) {
    KXInteger const ia = moving.At(m);
    if (ia < 0 || ia >= boundings.count || boundings[ia].points.count == 0) continue;
    Bounding const& a = boundings[ia];
    Box const boxA(a.points);
    int candidate = -1;
    bool insideFree = false;
    for (KXInteger j = 0; j < boundings.count; ++j) {
      Bounding const& b = boundings[j];
      if (isMoving[j] || b.points.count == 0) continue;
      int const r = Overlap(a, boxA, b, loops);
      if (r == 1 || loops.count) {
        // Inside a clockwise outline (a free region): a collision only if
        // no free region held the moving bounding earlier in the scan.
        if (!loops.count && !insideFree && b.GetOrientation() < 0) {
          candidate = static_cast<int>(j);
          continue;
        }
        if (index) *index = static_cast<int>(j);
        return 1;
      }
      if (b.GetOrientation() < 0) {
        candidate = -1;
        insideFree = true;
      }
    }
    if (!insideFree && candidate != -1) {
      if (index) *index = candidate;
      return 1;
    }
  }
  return 0;
}

int KXCollisionData::Intersect(KXDPoint2 const& origin, KXDVector2 const& dir, KXDPoint2& hit, KXDVector2& normal,
                               int* bounding, int* edge) const {
  if (bounding) *bounding = -1;
  double best = 1e20;
  int found = 0;
  for (KXInteger i = 0; i < boundings.count; ++i) {
    if (IsExcluded(boundings[i])) continue;
    if (boundings[i].Intersect(origin, dir, best, hit, normal, edge)) {
      found = 1;
      if (bounding) *bounding = static_cast<int>(i);
    }
  }
  return found;
}
