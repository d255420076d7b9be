// Seidel's trapezoidation triangulator on fixed process-wide tables.
//
// Every table access goes through an accessor that checks the number it is
// given: entry 0 of a table is never used and reads as zeros (writes to it
// are dropped), and a number outside the entries in use marks the run as
// failed and reaches a scratch entry instead of the table. Each stage then
// turns that mark into its negative code, so a corrupted map (crossing or
// repeated points, table overflow) ends the call instead of reading or
// writing outside a table. Every walk is bounded by the size of the table it
// walks.

#include "KXTriangulatePolygon.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <mutex>

namespace {

constexpr int kSegSize = 10000;
constexpr int kQuerySize = 80000;
constexpr int kTrapSize = 40000;
constexpr int kVertexSize = 10000;
constexpr int kChainSize = 40000;
constexpr int kMonotoneSize = 10000;
constexpr int kReflexSize = 10000;
constexpr int kMaxReflexTop = 9998;
constexpr int kMaxTriangleIndex = 49999;

constexpr double kEps = 1e-7;
constexpr double kInfinity = 1073741824.0;  // 2^30, the open sides of the first map

enum NodeType : int { kSegmentNode = 1, kHeightNode = 2, kLeafNode = 3 };
enum TrapState : int { kTrapValid = 1, kTrapMerged = 2 };
enum Side : int { kLeft = 1, kRight = 2 };
enum Direction : int { kFromUp = 1, kFromDown = 2 };
enum Endpoint : int { kFirstPoint = 1, kLastPoint = 2 };

struct Point {
  double x, y;
};

struct Segment {
  Point v0, v1;
  int inserted;
  int root0, root1;  // query nodes from which to locate v0 and v1
  int next, prev;    // neighbouring segments of the contour
  int pad;
};

struct Node {
  int type;
  int segnum;
  Point yval;
  int trnum;
  int parent;
  int left, right;
};

struct Trap {
  int lseg, rseg;
  Point hi, lo;
  int u0, u1, d0, d1;
  int sink;
  int usave, uside;
  int state;
};

struct VertexChain {
  Point pt;
  int vnext[4];  // the next vertex in each monotone polygon through this one
  int vpos[4];   // this vertex's position in that polygon's chain
  int nextfree;
  int pad;
};

struct MonChain {
  int vnum;
  int next, prev;
  int marked;
};

// The tables' "untouched" test compares whole entries with zero bytes: no
// entry may have padding.
static_assert(sizeof(Segment) == 2 * sizeof(Point) + 6 * sizeof(int));
static_assert(sizeof(Node) == sizeof(Point) + 6 * sizeof(int));
static_assert(sizeof(Trap) == 2 * sizeof(Point) + 10 * sizeof(int));

struct Visit {
  int mcur, trnum, from, dir;
};

// The process-wide tables (guarded by gLock).
Segment gSeg[kSegSize];
Node gQuery[kQuerySize];
Trap gTrap[kTrapSize];
VertexChain gVert[kVertexSize];
MonChain gChain[kChainSize];
int gVisited[kTrapSize];
int gMon[kMonotoneSize];
int gPermute[kSegSize];
Visit gWalk[4 * kTrapSize + 8];

int gSegCount;  // points (and segments) of the current call
int gQueryNext, gTrapNext, gChooseNext, gChainNext, gMonNext;
bool gBad;  // a number outside the entries in use was met

Segment gSegScratch;
Node gQueryScratch;
Trap gTrapScratch;
VertexChain gVertScratch;
MonChain gChainScratch;

std::mutex gLock;

// Checked accessors. Entry 0 of the segment, query and trapezoid tables is
// never used: it reads as zeros. A number outside the entries in use marks
// the run as failed and reaches the cleared scratch entry.
template <class Entry>
Entry& InUse(Entry* table, int i, int end, Entry& scratch) {
  if (i > 0 && i < end) return table[i];
  if (i != 0) gBad = true;
  scratch = Entry{};
  return scratch;
}

template <class Entry, int N>
Entry& InTable(Entry (&table)[N], int i, Entry& scratch) {
  if (i >= 0 && i < N) return table[i];
  gBad = true;
  scratch = Entry{};
  return scratch;
}

Segment& S(int i) { return InUse(gSeg, i, gSegCount + 1, gSegScratch); }
Node& Q(int i) { return InUse(gQuery, i, gQueryNext, gQueryScratch); }
Trap& T(int i) { return InUse(gTrap, i, gTrapNext, gTrapScratch); }
VertexChain& V(int i) { return InTable(gVert, i, gVertScratch); }
MonChain& C(int i) { return InTable(gChain, i, gChainScratch); }

// Point comparisons with the tolerance kEps on each coordinate.
bool Near(double a, double b) { return std::fabs(a - b) <= kEps; }

bool GreaterThan(Point const& a, Point const& b) {
  if (a.y > b.y + kEps) return true;
  if (a.y < b.y - kEps) return false;
  return a.x > b.x;
}

bool GreaterOrEqual(Point const& a, Point const& b) {
  if (a.y > b.y + kEps) return true;
  if (a.y < b.y - kEps) return false;
  return a.x >= b.x;
}

bool LessThan(Point const& a, Point const& b) {
  if (a.y < b.y - kEps) return true;
  if (a.y > b.y + kEps) return false;
  return a.x < b.x;
}

bool EqualTo(Point const& a, Point const& b) { return Near(a.y, b.y) && Near(a.x, b.x); }

Point Max(Point const& a, Point const& b) {
  if (a.y > b.y + kEps) return a;
  if (Near(a.y, b.y)) return a.x > b.x + kEps ? a : b;
  return b;
}

Point Min(Point const& a, Point const& b) {
  if (a.y < b.y - kEps) return a;
  if (Near(a.y, b.y)) return a.x < b.x ? a : b;
  return b;
}

double Cross(Point const& v0, Point const& v1, Point const& v2) {
  return (v1.x - v0.x) * (v2.y - v0.y) - (v1.y - v0.y) * (v2.x - v0.x);
}

// ---- Insertion order --------------------------------------------------------

// The order in which the segments are inserted: the input order.
void generate_random_ordering(int n) {
  for (int i = 1; i <= n; ++i) gPermute[i] = i;
  gChooseNext = 1;
}

int choose_segment() {
  if (gChooseNext < 1 || gChooseNext > gSegCount) {
    gBad = true;
    return 0;
  }
  return gPermute[gChooseNext++];
}

// log*(n): how many times log2 can be applied while the value stays >= 1,
// minus one.
int math_logstar_n(int n) {
  int i = 0;
  for (double v = n; v >= 1; ++i) v = std::log2(v);
  return i - 1;
}

// ceil(n / log2 applied h times to n).
int math_N(int n, int h) {
  double v = n;
  for (int i = 0; i < h; ++i) v = std::log2(v);
  return static_cast<int>(std::ceil(static_cast<double>(n) / v));
}

// ---- Tables -----------------------------------------------------------------

int newnode() {
  if (gQueryNext < kQuerySize) return gQueryNext++;
  std::fputs("newnode: Query-table overflow\n", stderr);
  return -1;
}

int newtrap() {
  if (gTrapNext < kTrapSize) {
    Trap& t = gTrap[gTrapNext];
    t.lseg = -1;
    t.rseg = -1;
    t.state = kTrapValid;
    return gTrapNext++;
  }
  std::fputs("newtrap: Trapezoid-table overflow\n", stderr);
  return -1;
}

// Clears a table only as far as the previous call used it: entries are handed
// out from the start, so an untouched entry 10, 100 or 1000 means that all
// later ones are untouched too.
template <class Entry, int N>
void ResetUsed(Entry (&table)[N]) {
  static Entry const zero{};
  auto untouched = [&](int i) { return std::memcmp(&table[i], &zero, sizeof(Entry)) == 0; };
  int const count = untouched(10) ? 10 : untouched(100) ? 100 : untouched(1000) ? 1000 : N;
  std::memset(static_cast<void*>(table), 0, sizeof(Entry) * static_cast<size_t>(count));
}

// ---- Trapezoidation ---------------------------------------------------------

// The first segment makes the initial map: four trapezoids (left and right of
// the segment, below and above it) and seven query nodes. Returns the root.
int init_query_structure(int segnum) {
  Segment const s = S(segnum);
  gQueryNext = gTrapNext = 1;

  int const i1 = newnode();
  Q(i1).type = kHeightNode;
  Q(i1).yval = Max(s.v0, s.v1);
  int const root = i1;

  int const i2 = newnode();
  Q(i1).right = i2;
  Q(i2).type = kLeafNode;
  Q(i2).parent = i1;

  int const i3 = newnode();
  Q(i1).left = i3;
  Q(i3).type = kHeightNode;
  Q(i3).yval = Min(s.v0, s.v1);
  Q(i3).parent = i1;

  int const i4 = newnode();
  Q(i3).left = i4;
  Q(i4).type = kLeafNode;
  Q(i4).parent = i3;

  int const i5 = newnode();
  Q(i3).right = i5;
  Q(i5).type = kSegmentNode;
  Q(i5).segnum = segnum;
  Q(i5).parent = i3;

  int const i6 = newnode();
  Q(i5).left = i6;
  Q(i6).type = kLeafNode;
  Q(i6).parent = i5;

  int const i7 = newnode();
  Q(i5).right = i7;
  Q(i7).type = kLeafNode;
  Q(i7).parent = i5;

  int const t1 = newtrap();  // middle left
  int const t2 = newtrap();  // middle right
  int const t3 = newtrap();  // bottom
  int const t4 = newtrap();  // top

  T(t1).hi = T(t2).hi = T(t4).lo = Q(i1).yval;
  T(t1).lo = T(t2).lo = T(t3).hi = Q(i3).yval;
  T(t4).hi = Point{kInfinity, kInfinity};
  T(t3).lo = Point{-kInfinity, -kInfinity};
  T(t1).rseg = T(t2).lseg = segnum;
  T(t1).u0 = T(t2).u0 = t4;
  T(t1).d0 = T(t2).d0 = t3;
  T(t4).d0 = T(t3).u0 = t1;
  T(t4).d1 = T(t3).u1 = t2;

  T(t1).sink = i6;
  T(t2).sink = i7;
  T(t3).sink = i4;
  T(t4).sink = i2;

  T(t1).state = T(t2).state = T(t3).state = T(t4).state = kTrapValid;

  Q(i2).trnum = t4;
  Q(i4).trnum = t3;
  Q(i6).trnum = t1;
  Q(i7).trnum = t2;

  S(segnum).inserted = 1;
  return root;
}

// Whether v lies to the left of the segment, with the cases of a point at the
// height of one of its ends settled by x.
bool is_left_of(int segnum, Point const& v) {
  Segment const& s = S(segnum);
  double area;
  if (Near(s.v1.y, v.y)) {
    area = v.x < s.v1.x ? 1.0 : -1.0;
  } else if (Near(s.v0.y, v.y)) {
    area = v.x < s.v0.x ? 1.0 : -1.0;
  } else if (GreaterThan(s.v1, s.v0)) {
    area = Cross(s.v0, s.v1, v);  // the segment runs upwards
  } else {
    area = Cross(s.v1, s.v0, v);
  }
  return area > 0.0;
}

// Whether an end of the segment is already in the map: the neighbouring
// segment that shares it is inserted.
bool inserted(int segnum, int whichpt) {
  Segment const& s = S(segnum);
  return S(whichpt == kFirstPoint ? s.prev : s.next).inserted != 0;
}

// The trapezoid in which v lies, walking the query structure from node r; vo
// is the other end of v's segment, which settles the side when v is already in
// the map. -999 when the walk meets a node that is not in use or of no known
// kind.
int locate_endpoint(Point const& v, Point const& vo, int r) {
  for (int steps = 0; steps < kQuerySize; ++steps) {
    if (r <= 0 || r >= gQueryNext) return -999;
    Node const& node = gQuery[r];
    switch (node.type) {
      case kLeafNode:
        return node.trnum;
      case kHeightNode:
        if (GreaterThan(v, node.yval))
          r = node.right;
        else if (EqualTo(v, node.yval))
          r = GreaterThan(vo, node.yval) ? node.right : node.left;
        else
          r = node.left;
        break;
      case kSegmentNode: {
        Segment const& s = S(node.segnum);
        if (EqualTo(v, s.v0) || EqualTo(v, s.v1)) {
          if (Near(v.y, vo.y))  // a horizontal segment
            r = vo.x < v.x ? node.left : node.right;
          else
            r = is_left_of(node.segnum, vo) ? node.left : node.right;
        } else {
          r = is_left_of(node.segnum, v) ? node.left : node.right;
        }
        break;
      }
      default:
        return -999;
    }
  }
  return -999;
}

// Splits the trapezoid holding p horizontally at p and makes its query leaf a
// height node over the two halves. Returns the lower half; *upper gets the
// upper one.
int SplitAtPoint(Point const& p, Point const& other, int root, int segnum, int* upper) {
  int const tu = locate_endpoint(p, other, root);
  int const tl = newtrap();
  T(tl) = T(tu);
  T(tu).lo = T(tl).hi = p;
  T(tu).d0 = tl;
  T(tu).d1 = 0;
  T(tl).u0 = tu;
  T(tl).u1 = 0;

  for (int d : {T(tl).d0, T(tl).d1}) {
    if (d <= 0) continue;
    if (T(d).u0 == tu) T(d).u0 = tl;
    if (T(d).u1 == tu) T(d).u1 = tl;
  }

  int const i1 = newnode();  // upper half's leaf
  int const i2 = newnode();  // lower half's leaf
  int const sk = T(tu).sink;

  Q(sk).type = kHeightNode;
  Q(sk).yval = p;
  Q(sk).segnum = segnum;
  Q(sk).left = i2;
  Q(sk).right = i1;

  Q(i1).type = kLeafNode;
  Q(i1).trnum = tu;
  Q(i1).parent = sk;

  Q(i2).type = kLeafNode;
  Q(i2).trnum = tl;
  Q(i2).parent = sk;

  T(tu).sink = i1;
  T(tl).sink = i2;
  *upper = tu;
  return tl;
}

// The upper neighbours of the two halves t (left) and tn (right) of a
// trapezoid the segment s has just split, continuing from the trapezoid above
// or starting fresh at s's upper end.
void LinkAbove(int t, int tn, Segment const& s) {
  if (T(t).u0 > 0 && T(t).u1 > 0) {  // continuation of a chain from above
    if (T(t).usave > 0) {            // three upper neighbours
      if (T(t).uside == kLeft) {
        T(tn).u0 = T(t).u1;
        T(t).u1 = -1;
        T(tn).u1 = T(t).usave;

        T(T(t).u0).d0 = t;
        T(T(tn).u0).d0 = tn;
        T(T(tn).u1).d0 = tn;
      } else {  // the third one is on the right
        T(tn).u1 = -1;
        T(tn).u0 = T(t).u1;
        T(t).u1 = T(t).u0;
        T(t).u0 = T(t).usave;

        T(T(t).u0).d0 = t;
        T(T(t).u1).d0 = t;
        T(T(tn).u0).d0 = tn;
      }
      T(t).usave = T(tn).usave = 0;
    } else {
      T(tn).u0 = T(t).u1;
      T(t).u1 = T(tn).u1 = -1;
      T(T(tn).u0).d0 = tn;
    }
  } else {  // a fresh segment or an upward cusp
    int const tmpU = T(t).u0;
    int const td0 = T(tmpU).d0;
    int const td1 = T(tmpU).d1;
    if (td0 > 0 && td1 > 0) {  // upward cusp
      if (T(td0).rseg > 0 && !is_left_of(T(td0).rseg, s.v1)) {
        T(t).u0 = T(t).u1 = T(tn).u1 = -1;
        T(T(tn).u0).d1 = tn;
      } else {  // the cusp goes leftwards
        T(tn).u0 = T(tn).u1 = T(t).u1 = -1;
        T(T(t).u0).d0 = t;
      }
    } else {  // fresh segment
      T(T(t).u0).d0 = t;
      T(T(t).u0).d1 = tn;
    }
  }
}

// Marks the lower neighbour d (split by the segment into t and tn above it)
// and remembers a third upper neighbour it may have had.
void LinkBelow(int d, int t, int tn) {
  if (T(d).u0 > 0 && T(d).u1 > 0) {
    if (T(d).u0 == t) {  // passes through the left side
      T(d).usave = T(d).u1;
      T(d).uside = kLeft;
    } else {
      T(d).usave = T(d).u0;
      T(d).uside = kRight;
    }
  }
  T(d).u0 = t;
  T(d).u1 = tn;
}

// Merges, along one side of the new segment, the trapezoids it split that
// have the same segments on both sides.
void merge_trapezoids(int segnum, int tfirst, int tlast, int side) {
  int t = tfirst;
  for (int steps = 0; steps < 2 * kTrapSize && !gBad; ++steps) {
    if (!(t > 0 && GreaterOrEqual(T(t).lo, T(tlast).lo))) break;
    int tnext;
    bool cond;
    if (side == kLeft)
      cond = ((tnext = T(t).d0) > 0 && T(tnext).rseg == segnum) || ((tnext = T(t).d1) > 0 && T(tnext).rseg == segnum);
    else
      cond = ((tnext = T(t).d0) > 0 && T(tnext).lseg == segnum) || ((tnext = T(t).d1) > 0 && T(tnext).lseg == segnum);

    if (cond && T(t).lseg == T(tnext).lseg && T(t).rseg == T(tnext).rseg) {
      // Keep the upper one, t: its leaf takes the lower one's place.
      int const ptnext = Q(T(tnext).sink).parent;
      if (Q(ptnext).left == T(tnext).sink)
        Q(ptnext).left = T(t).sink;
      else
        Q(ptnext).right = T(t).sink;

      if ((T(t).d0 = T(tnext).d0) > 0) {
        if (T(T(t).d0).u0 == tnext)
          T(T(t).d0).u0 = t;
        else if (T(T(t).d0).u1 == tnext)
          T(T(t).d0).u1 = t;
      }
      if ((T(t).d1 = T(tnext).d1) > 0) {
        if (T(T(t).d1).u0 == tnext)
          T(T(t).d1).u0 = t;
        else if (T(T(t).d1).u1 == tnext)
          T(T(t).d1).u1 = t;
      }
      T(t).lo = T(tnext).lo;
      T(tnext).state = kTrapMerged;
    } else {
      t = tnext;
    }
  }
}

// The bottom of a trapezoid the segment leaves through its single lower
// neighbour (member below of the trapezoid: d0 or d1), when the segment's
// lower end was in the map already: the two halves close in a downward cusp
// on one side.
void CloseDownwardCusp(int t, int tn, int Trap::*below, int triseg, Point const& top) {
  if (triseg > 0 && is_left_of(triseg, top)) {  // left-right downward cusp
    T(T(t).*below).u0 = t;
    T(tn).d0 = T(tn).d1 = -1;
  } else {  // right-left downward cusp
    T(T(tn).*below).u1 = tn;
    T(t).d0 = T(t).d1 = -1;
  }
}

// Below a trapezoid with two lower neighbours: links them to the halves t
// and tn and answers the one the segment goes on through.
int ThroughTwoBelow(int t, int tn, Segment const& s, bool bottom) {
  bool throughD0;
  if (Near(T(t).lo.y, s.v0.y)) {
    throughD0 = T(t).lo.x > s.v0.x;
  } else {
    Point crossing;
    crossing.y = T(t).lo.y;
    double const yt = (crossing.y - s.v0.y) / (s.v1.y - s.v0.y);
    crossing.x = s.v0.x + yt * (s.v1.x - s.v0.x);
    throughD0 = LessThan(crossing, T(t).lo);
  }
  LinkAbove(t, tn, s);
  int const d0 = T(t).d0;
  int const d1 = T(t).d1;
  if (bottom) {  // only at the lowest trapezoid, when v1 was in the map
    T(d0).u0 = t;
    T(d0).u1 = -1;
    T(d1).u0 = tn;
    T(d1).u1 = -1;
    T(tn).d0 = d1;
    T(t).d1 = T(tn).d1 = -1;
    return T(t).d1;
  }
  if (throughD0) {
    T(d0).u0 = t;
    T(d0).u1 = tn;
    T(d1).u0 = tn;
    T(d1).u1 = -1;
    T(t).d1 = -1;
    return T(t).d0;
  }
  T(d0).u0 = t;
  T(d0).u1 = -1;
  T(d1).u0 = t;
  T(d1).u1 = tn;
  T(tn).d0 = d1;
  T(tn).d1 = -1;
  return d1;
}

// Splits the trapezoid t that the segment crosses into t (left) and a new
// tn (right), with their query leaves under t's sink, which becomes the
// segment's node. tn, or -1 when no trapezoid is left.
int SplitBySegment(int segnum, int t) {
  int const sk = T(t).sink;
  int const i1 = newnode();  // left trapezoid's leaf
  int const i2 = newnode();  // right trapezoid's leaf
  Q(sk).type = kSegmentNode;
  Q(sk).segnum = segnum;
  Q(sk).left = i1;
  Q(sk).right = i2;
  Q(i1).type = kLeafNode;
  Q(i1).trnum = t;
  Q(i1).parent = sk;
  int const tn = newtrap();
  Q(i2).type = kLeafNode;
  Q(i2).trnum = tn;
  Q(i2).parent = sk;
  T(tn) = T(t);
  T(t).sink = i1;
  T(tn).sink = i2;
  return tn;
}

// The ends of one insertion: the topmost and lowest trapezoids the segment
// crosses and the right halves made of them.
struct Threading {
  int tfirst = 0, tlast = 0, tfirstr = 0, tlastr = 0;
  bool tribot = false;  // the lower end was in the map already
  bool swapped = false;  // the segment runs upwards
};

// One step of the segment down through trapezoid t, split into t and tn:
// next gets the trapezoid it goes on through (none when not above 0); false
// when t has no trapezoid below, which a sound map never has.
bool ThreadStep(int segnum, int t, int tn, Segment const& s, Threading const& th, int& next) {
  bool const bottom = EqualTo(T(t).lo, T(th.tlast).lo) && th.tribot;
  // The contour's segment at the lower end, which tells how a downward cusp
  // at the bottom opens.
  int const triseg = th.swapped ? S(segnum).prev : S(segnum).next;
  if (T(t).d0 <= 0 && T(t).d1 <= 0) {  // no trapezoid below: cannot arise
    std::fputs("add_segment: error\n", stderr);
    return false;
  }
  if (T(t).d0 > 0 && T(t).d1 > 0) {
    next = ThroughTwoBelow(t, tn, s, bottom);
    return true;
  }
  // One trapezoid below.
  int Trap::*below = T(t).d0 > 0 ? &Trap::d0 : &Trap::d1;
  LinkAbove(t, tn, s);
  if (bottom)  // the bottom forms a triangle
    CloseDownwardCusp(t, tn, below, triseg, s.v0);
  else
    LinkBelow(T(t).*below, t, tn);
  next = T(t).*below;
  return true;
}

// Inserts one segment: its ends split the trapezoids that hold them (unless
// they are in the map already), then the segment is threaded down through
// every trapezoid it crosses, each split into a left and a right one, and the
// trapezoids on each side are merged again. 0, or a negative code.
int add_segment(int segnum) {
  Segment s = S(segnum);
  Threading th;
  if (GreaterThan(s.v1, s.v0)) {  // the higher end goes into v0
    std::swap(s.v0, s.v1);
    std::swap(s.root0, s.root1);
    th.swapped = true;
  }
  int upper;
  if (!inserted(segnum, th.swapped ? kLastPoint : kFirstPoint)) {
    th.tfirst = SplitAtPoint(s.v0, s.v1, s.root0, segnum, &upper);
  } else {  // v0 is in the map: the topmost trapezoid the segment crosses
    th.tfirst = locate_endpoint(s.v0, s.v1, s.root0);
  }
  if (!inserted(segnum, th.swapped ? kFirstPoint : kLastPoint)) {
    SplitAtPoint(s.v1, s.v0, s.root1, segnum, &th.tlast);
  } else {  // v1 is in the map: the lowest trapezoid the segment crosses
    th.tlast = locate_endpoint(s.v1, s.v0, s.root1);
    th.tribot = true;
  }
  // Thread the segment from the top down.
  int t = th.tfirst;
  for (int steps = 0; steps < kTrapSize && !gBad; ++steps) {
    if (!(t > 0 && GreaterOrEqual(T(t).lo, T(th.tlast).lo))) break;
    int const tn = SplitBySegment(segnum, t);
    if (t == th.tfirst) th.tfirstr = tn;
    if (EqualTo(T(t).lo, T(th.tlast).lo)) th.tlastr = tn;
    int next = 0;
    if (!ThreadStep(segnum, t, tn, s, th, next)) break;
    T(t).rseg = T(tn).lseg = segnum;
    t = next;
  }
  if (!gBad) {
    merge_trapezoids(segnum, th.tfirst, th.tlast, kLeft);
    merge_trapezoids(segnum, th.tfirstr, th.tlastr, kRight);
  }
  for (int used : {th.tfirst, th.tlast, th.tfirstr, th.tlastr}) {
    if (used < 0) return KXTrapezoidationBadTrapezoid;
    if (used >= kTrapSize) return KXTrapezoidationTrapezoidBeyondTable;
  }
  if (gBad) return KXTrapezoidationBadTrapezoid;
  S(segnum).inserted = 1;
  return 0;
}

// Moves the start nodes of a segment's ends down to their current leaves, so
// that later locations start closer.
bool find_new_roots(int segnum) {
  Segment& s = S(segnum);
  if (s.inserted) return true;
  int const t0 = locate_endpoint(s.v0, s.v1, s.root0);
  s.root0 = T(t0).sink;
  int const t1 = locate_endpoint(s.v1, s.v0, s.root1);
  s.root1 = T(t1).sink;
  return !gBad;
}

// Inserts the segments chosen next for the insertions from + 1 to to: 0, or
// the first negative code.
int AddSegments(int from, int to) {
  for (int i = from + 1; i <= to; ++i)
    if (int const code = add_segment(choose_segment()); code != 0) return code;
  return 0;
}

// The trapezoidation, in log*(n) phases: after each, every segment's start
// nodes move down to the leaves its ends lie in.
int construct_trapezoids(int n) {
  int const first = choose_segment();
  ResetUsed(gTrap);
  ResetUsed(gQuery);
  int const root = init_query_structure(first);
  for (int i = 1; i <= n; ++i) gSeg[i].root0 = gSeg[i].root1 = root;
  int const phases = math_logstar_n(n);
  for (int h = 1; h <= phases; ++h) {
    if (int const code = AddSegments(math_N(n, h - 1), math_N(n, h)); code != 0) return code;
    for (int i = 1; i <= n; ++i)
      if (!find_new_roots(i)) return KXTrapezoidationBadTrapezoid;
  }
  if (int const code = AddSegments(math_N(n, phases), n); code != 0) return code;
  return gBad ? KXTrapezoidationBadTrapezoid : 0;
}

// ---- Monotone polygons ------------------------------------------------------

// Whether the trapezoid can start the walk: inside the polygon, a triangle
// (closed above or below), its right segment running upwards.
bool inside_polygon(Trap const& t) {
  if (t.state != kTrapValid) return false;
  if (t.lseg <= 0 || t.rseg <= 0) return false;
  if ((t.u0 <= 0 && t.u1 <= 0) || (t.d0 <= 0 && t.d1 <= 0)) return GreaterThan(S(t.rseg).v1, S(t.rseg).v0);
  return false;
}

// The signed cosine of the angle at vp0 from vpnext to vp1, below -1 on the
// far side, so that the largest value is the first chain met turning from
// (vp0, vp1).
double get_angle(Point const& vp0, Point const& vpnext, Point const& vp1) {
  Point const a{vpnext.x - vp0.x, vpnext.y - vp0.y};
  Point const b{vp1.x - vp0.x, vp1.y - vp0.y};
  double const dot = a.x * b.x + a.y * b.y;
  double const lengths = std::sqrt(a.x * a.x + a.y * a.y) * std::sqrt(b.x * b.x + b.y * b.y);
  if (a.x * b.y - b.x * a.y >= 0) return dot / lengths;
  return -1.0 * dot / lengths - 2;
}

// The chain position at vertex v0 of the monotone polygon the diagonal
// (v0, v1) lies in: -1 when none qualifies.
int ChainSlot(int v0, int v1) {
  VertexChain const& vp0 = V(v0);
  VertexChain const& vp1 = V(v1);
  double angle = -4.0;
  int slot = -1;
  for (int i = 0; i < 4; ++i) {
    int const next = vp0.vnext[i];
    if (next <= 0 || next >= kVertexSize) continue;
    double const value = get_angle(vp0.pt, gVert[next].pt, vp1.pt);
    if (value > angle) {
      angle = value;
      slot = i;
    }
  }
  return slot;
}

// Splits the monotone polygon mcur along the diagonal (v0, v1), given
// counter-clockwise. The new polygon's number, or -999.
int make_new_monotone_poly(int mcur, int v0, int v1) {
  if (v0 < 0 || v0 >= kVertexSize || v1 < 0 || v1 >= kVertexSize || v0 == v1) return KXTrapezoidationSplitOutsideTables;
  if (mcur < 0 || mcur >= kMonotoneSize) return KXTrapezoidationSplitOutsideTables;
  VertexChain& vp0 = gVert[v0];
  VertexChain& vp1 = gVert[v1];
  int const ip = ChainSlot(v0, v1);
  int const iq = ChainSlot(v1, v0);
  if (ip < 0 || iq < 0) return KXTrapezoidationSplitOutsideTables;
  int const p = vp0.vpos[ip];
  int const q = vp1.vpos[iq];
  if (p < 0 || p >= kChainSize || q < 0 || q >= kChainSize) return KXTrapezoidationSplitOutsideTables;
  int const pNext = gChain[p].next;
  if (pNext < 0 || pNext >= kChainSize || gChain[q].prev < 0 || gChain[q].prev >= kChainSize)
    return KXTrapezoidationSplitOutsideTables;
  int const nf0 = vp0.nextfree;
  int const nf1 = vp1.nextfree;
  if (nf0 < 0 || nf0 >= 4 || nf1 < 0 || nf1 >= 4) return KXTrapezoidationSplitOutsideTables;
  if (gMonNext + 1 >= kMonotoneSize || gChainNext + 2 >= kChainSize) return KXTrapezoidationSplitOutsideTables;

  int const mnew = ++gMonNext;
  int const i = ++gChainNext;  // for the new polygon
  int const j = ++gChainNext;

  gChain[i].vnum = v0;
  gChain[j].vnum = v1;

  gChain[i].next = pNext;
  gChain[pNext].prev = i;
  gChain[i].prev = j;
  gChain[j].next = i;
  // Read after the line above, which changes it when q follows p.
  int const qPrev = gChain[q].prev;
  gChain[j].prev = qPrev;
  gChain[qPrev].next = j;

  gChain[p].next = q;
  gChain[q].prev = p;

  vp0.vnext[ip] = v1;

  vp0.vpos[nf0] = i;
  vp0.vnext[nf0] = gChain[gChain[i].next].vnum;
  vp1.vpos[nf1] = j;
  vp1.vnext[nf1] = v0;

  vp0.nextfree++;
  vp1.nextfree++;

  gMon[mcur] = p;
  gMon[mnew] = i;
  return mnew;
}

// A trapezoid the walk goes on to from the one it visits: in the current
// monotone polygon or in the one a diagonal split off, entered from above
// or from below.
struct Go {
  bool inNew;
  int trap;
  int dir;
};

// The visit of one trapezoid: where the walk goes on, in the order of the
// published recursive walk.
struct Step {
  Visit const& cur;
  Visit next[4];
  int count = 0;

  explicit Step(Visit const& visit) : cur(visit) {}
  // Goes on within the current polygon.
  void Pass(std::initializer_list<Go> goes) { Push(cur.mcur, goes); }
  // Splits the current polygon along the diagonal (a, b) and goes on: 0, or
  // the split's negative code.
  int Split(int a, int b, std::initializer_list<Go> goes) {
    int const mnew = make_new_monotone_poly(cur.mcur, a, b);
    if (mnew < 0) return mnew;
    Push(mnew, goes);
    return 0;
  }

 private:
  void Push(int mnew, std::initializer_list<Go> goes) {
    for (Go const& g : goes) next[count++] = Visit{g.inNew ? mnew : cur.mcur, g.trap, cur.trnum, g.dir};
  }
};

// A trapezoid closed above (no upper neighbour).
int VisitClosedAbove(Trap const& t, Step& step) {
  Visit const& cur = step.cur;
  if (t.d0 <= 0 || t.d1 <= 0) {
    step.Pass({{false, t.u0, kFromDown}, {false, t.u1, kFromDown}, {false, t.d0, kFromUp}, {false, t.d1, kFromUp}});
    return 0;
  }
  // A downward opening triangle.
  int const v0 = T(t.d1).lseg;
  int const v1 = t.lseg;
  if (cur.from == t.d1) return step.Split(v1, v0, {{false, t.d1, kFromUp}, {true, t.d0, kFromUp}});
  return step.Split(v0, v1, {{false, t.d0, kFromUp}, {true, t.d1, kFromUp}});
}

// A trapezoid closed below (no lower neighbour).
int VisitClosedBelow(Trap const& t, Step& step) {
  Visit const& cur = step.cur;
  if (t.u0 <= 0 || t.u1 <= 0) {
    step.Pass({{false, t.u0, kFromDown}, {false, t.u1, kFromDown}, {false, t.d0, kFromUp}, {false, t.d1, kFromUp}});
    return 0;
  }
  // An upward opening triangle.
  int const v0 = t.rseg;
  int const v1 = T(t.u0).rseg;
  if (cur.from == t.u1) return step.Split(v1, v0, {{false, t.u1, kFromDown}, {true, t.u0, kFromDown}});
  return step.Split(v0, v1, {{false, t.u0, kFromDown}, {true, t.u1, kFromDown}});
}

// A trapezoid with two upper neighbours: a downward cusp, with or without
// an upward one.
int VisitTwoAbove(Trap const& t, Step& step) {
  Visit const& cur = step.cur;
  if (t.d0 > 0 && t.d1 > 0) {  // downward and upward cusps
    int const v0 = T(t.d1).lseg;
    int const v1 = T(t.u0).rseg;
    if ((cur.dir == kFromDown && t.d1 == cur.from) || (cur.dir == kFromUp && t.u1 == cur.from))
      return step.Split(v1, v0, {{false, t.u1, kFromDown}, {false, t.d1, kFromUp}, {true, t.u0, kFromDown},
                                 {true, t.d0, kFromUp}});
    return step.Split(v0, v1, {{false, t.u0, kFromDown}, {false, t.d0, kFromUp}, {true, t.u1, kFromDown},
                               {true, t.d1, kFromUp}});
  }
  // Only a downward cusp.
  if (EqualTo(t.lo, S(t.lseg).v1)) {
    int const v0 = T(t.u0).rseg;
    int const v1 = S(t.lseg).next;
    if (cur.dir == kFromUp && t.u0 == cur.from)
      return step.Split(v1, v0, {{false, t.u0, kFromDown}, {true, t.d0, kFromUp}, {true, t.u1, kFromDown},
                                 {true, t.d1, kFromUp}});
    return step.Split(v0, v1, {{false, t.u1, kFromDown}, {false, t.d0, kFromUp}, {false, t.d1, kFromUp},
                               {true, t.u0, kFromDown}});
  }
  int const v0 = t.rseg;
  int const v1 = T(t.u0).rseg;
  if (cur.dir == kFromUp && t.u1 == cur.from)
    return step.Split(v1, v0, {{false, t.u1, kFromDown}, {true, t.d1, kFromUp}, {true, t.d0, kFromUp},
                               {true, t.u0, kFromDown}});
  return step.Split(v0, v1, {{false, t.u0, kFromDown}, {false, t.d0, kFromUp}, {false, t.d1, kFromUp},
                             {true, t.u1, kFromDown}});
}

// A trapezoid with two lower neighbours and one upper: only an upward cusp.
int VisitUpwardCusp(Trap const& t, Step& step) {
  Visit const& cur = step.cur;
  if (EqualTo(t.hi, S(t.lseg).v0)) {
    int const v0 = T(t.d1).lseg;
    int const v1 = t.lseg;
    if (!(cur.dir == kFromDown && t.d0 == cur.from))
      return step.Split(v1, v0, {{false, t.u1, kFromDown}, {false, t.d1, kFromUp}, {false, t.u0, kFromDown},
                                 {true, t.d0, kFromUp}});
    return step.Split(v0, v1, {{false, t.d0, kFromUp}, {true, t.u0, kFromDown}, {true, t.u1, kFromDown},
                               {true, t.d1, kFromUp}});
  }
  int const v0 = T(t.d1).lseg;
  int const v1 = S(t.rseg).next;
  if (cur.dir == kFromDown && t.d1 == cur.from)
    return step.Split(v1, v0, {{false, t.d1, kFromUp}, {true, t.u1, kFromDown}, {true, t.u0, kFromDown},
                               {true, t.d0, kFromUp}});
  return step.Split(v0, v1, {{false, t.u0, kFromDown}, {false, t.d0, kFromUp}, {false, t.u1, kFromDown},
                             {true, t.d1, kFromUp}});
}

// A trapezoid with one upper and one lower neighbour: split when its top
// and bottom are vertices on opposite sides.
int VisitNoCusp(Trap const& t, Step& step) {
  Visit const& cur = step.cur;
  bool const lrDown = EqualTo(t.hi, S(t.lseg).v0) && EqualTo(t.lo, S(t.rseg).v0);
  bool const lrUp = !lrDown && EqualTo(t.hi, S(t.rseg).v1) && EqualTo(t.lo, S(t.lseg).v1);
  if (!lrDown && !lrUp) {  // no split possible
    step.Pass({{false, t.u0, kFromDown}, {false, t.d0, kFromUp}, {false, t.u1, kFromDown}, {false, t.d1, kFromUp}});
    return 0;
  }
  int const v0 = lrDown ? t.rseg : S(t.rseg).next;
  int const v1 = lrDown ? t.lseg : S(t.lseg).next;
  if (cur.dir == kFromUp)
    return step.Split(v1, v0, {{false, t.u0, kFromDown}, {false, t.u1, kFromDown}, {true, t.d1, kFromUp},
                               {true, t.d0, kFromUp}});
  return step.Split(v0, v1, {{false, t.d1, kFromUp}, {false, t.d0, kFromUp}, {true, t.u0, kFromDown},
                             {true, t.u1, kFromDown}});
}

// Adds the diagonals a trapezoid needs and gathers where the walk goes on:
// 0, or a negative code.
int VisitTrapezoid(Trap const& t, Step& step) {
  if (t.u0 <= 0 && t.u1 <= 0) return VisitClosedAbove(t, step);
  if (t.d0 <= 0 && t.d1 <= 0) return VisitClosedBelow(t, step);
  if (t.u0 > 0 && t.u1 > 0) return VisitTwoAbove(t, step);
  if (t.d0 > 0 && t.d1 > 0) return VisitUpwardCusp(t, step);
  return VisitNoCusp(t, step);
}

// Walks every trapezoid reachable from the start, adding a diagonal wherever a
// trapezoid joins two vertices that are not on one segment. The walk visits
// the trapezoids in the order of the published recursive walk, on an explicit
// stack. 0, or -999.
int traverse_polygon(int mcur, int trnum, int from, int dir) {
  int top = 0;
  gWalk[top++] = Visit{mcur, trnum, from, dir};
  while (top > 0) {
    Visit const cur = gWalk[--top];
    if (cur.trnum <= 0) continue;
    if (cur.trnum >= gTrapNext) return KXTrapezoidationSplitOutsideTables;
    if (gVisited[cur.trnum]) continue;
    gVisited[cur.trnum] = 1;
    Trap const t = gTrap[cur.trnum];
    Step step(cur);
    if (int const code = VisitTrapezoid(t, step); code < 0) return code;
    if (gBad) return KXTrapezoidationSplitOutsideTables;
    // Pushed in reverse, so that the first call of the recursive walk comes
    // off the stack first and is walked whole before the next.
    for (int k = step.count - 1; k >= 0; --k) gWalk[top++] = step.next[k];
  }
  return 0;
}

// The number of monotone polygons, or -999.
int monotonate_trapezoids(int n) {
  std::memset(static_cast<void*>(gVert), 0, sizeof gVert);
  std::memset(gVisited, 0, sizeof gVisited);
  std::memset(static_cast<void*>(gChain), 0, sizeof gChain);
  std::memset(gMon, 0, sizeof gMon);

  int start = 0;
  for (int i = 1; i < gTrapNext; ++i) {
    if (inside_polygon(gTrap[i])) {
      start = i;
      break;
    }
  }
  if (start == 0) return 0;  // no trapezoid inside the polygon

  for (int i = 1; i <= n; ++i) {
    gChain[i].prev = gSeg[i].prev;
    gChain[i].next = gSeg[i].next;
    gChain[i].vnum = i;
    gVert[i].pt = gSeg[i].v0;
    gVert[i].vnext[0] = gSeg[i].next;
    gVert[i].vpos[0] = i;
    gVert[i].nextfree = 1;
  }
  gChainNext = n;
  gMonNext = 0;
  gMon[0] = 1;

  Trap const& t = gTrap[start];
  int code = 0;
  if (t.u0 > 0)
    code = traverse_polygon(0, start, t.u0, kFromUp);
  else if (t.d0 > 0)
    code = traverse_polygon(0, start, t.d0, kFromDown);
  if (code < 0) return code;
  if (gBad) return KXTrapezoidationSplitOutsideTables;
  return ++gMonNext;
}

// ---- Triangles --------------------------------------------------------------

enum ChainSide : int { kRightSingle = 1, kLeftSingle = 2 };

// Appends a triangle to the output: false when the output is full.
bool EmitTriangle(int (*op)[3], int& opCount, int a, int b, int c) {
  if (opCount >= kMaxTriangleIndex) return false;
  op[opCount][0] = a;
  op[opCount][1] = b;
  op[opCount][2] = c;
  ++opCount;
  return true;
}

// Cuts one monotone polygon into triangles from its top vertex (chain
// position posmax) down, along a reflex chain. 0, or a negative code.
int triangulate_single_polygon(int nvert, int posmax, int side, int (*op)[3], int& opCount) {
  // The chain starts with the top vertex and the next one when the right
  // side is a single segment, else with the two after the top; it ends at
  // the bottom, the vertex before the top or the top itself.
  int const from = side == kRightSingle ? posmax : C(posmax).next;
  int rc[kReflexSize];
  rc[0] = C(from).vnum;
  int const second = C(from).next;
  rc[1] = C(second).vnum;
  int ri = 1;
  int vpos = C(second).next;
  int v = C(vpos).vnum;
  int endv = C(posmax).vnum;
  if (side == kRightSingle && (endv = C(C(posmax).prev).vnum) == 0) endv = nvert;
  int steps = 0;
  while ((v != endv || ri > 1) && !gBad) {
    if (++steps > 2 * kChainSize + 8) return KXTrapezoidationSplitOutsideTables;
    if (ri > 0 && Cross(V(v).pt, V(rc[ri - 1]).pt, V(rc[ri]).pt) > 0) {  // convex corner: cut it off
      if (!EmitTriangle(op, opCount, rc[ri - 1], rc[ri], v)) return KXTrapezoidationTriangleTableFull;
      --ri;
    } else {  // reflex corner or empty chain: v joins the chain
      if (ri + 1 > kMaxReflexTop) return KXTrapezoidationReflexChainFull;
      rc[++ri] = v;
      vpos = C(vpos).next;
      v = C(vpos).vnum;
    }
  }
  if (gBad || ri < 1) return KXTrapezoidationSplitOutsideTables;
  // The bottom vertex closes the last triangle.
  if (!EmitTriangle(op, opCount, rc[ri - 1], rc[ri], v)) return KXTrapezoidationTriangleTableFull;
  return 0;
}

// The triangles of all monotone polygons (each polygon once): their count, or
// a negative code.
int triangulate_monotone_polygons(int nvert, int nmonpoly, int (*op)[3]) {
  int opCount = 0;
  for (int i = 0; i < nmonpoly; ++i) {
    int const start = gMon[i];
    int vcount = 1;
    bool processed = false;
    int const vfirst = C(start).vnum;
    Point ymax = V(vfirst).pt;
    Point ymin = ymax;
    int posmax = start;
    C(start).marked = 1;
    int p = C(start).next;
    int v;
    while ((v = C(p).vnum) != vfirst && !gBad) {
      if (C(p).marked) {
        processed = true;
        break;
      }
      C(p).marked = 1;
      if (GreaterThan(V(v).pt, ymax)) {
        ymax = V(v).pt;
        posmax = p;
      }
      if (LessThan(V(v).pt, ymin)) ymin = V(v).pt;
      p = C(p).next;
      ++vcount;
    }
    if (gBad) return KXTrapezoidationSplitOutsideTables;
    if (processed || vcount < 3) continue;

    if (vcount == 3) {  // already a triangle
      if (!EmitTriangle(op, opCount, C(p).vnum, C(C(p).next).vnum, C(C(p).prev).vnum))
        return KXTrapezoidationTriangleTableFull;
    } else {
      int const below = C(C(posmax).next).vnum;
      int const side = EqualTo(V(below).pt, ymin) ? kLeftSingle : kRightSingle;
      int const code = triangulate_single_polygon(nvert, posmax, side, op, opCount);
      if (code < 0) return code;
    }
    if (gBad) return KXTrapezoidationSplitOutsideTables;
  }
  return opCount;
}

// Checks the input before any table is touched: the number of points in all,
// or -203.
int CheckInput(int ncontours, int const* cntr, double const (*vertices)[2], int (*triangles)[3]) {
  if (ncontours < 1 || cntr == nullptr || vertices == nullptr || triangles == nullptr) return KXTrapezoidationBadInput;
  int total = 0;
  for (int c = 0; c < ncontours; ++c) {
    if (cntr[c] < 3 || cntr[c] > KXTrapezoidationMaxPoints) return KXTrapezoidationBadInput;
    total += cntr[c];
    if (total > KXTrapezoidationMaxPoints) return KXTrapezoidationBadInput;
  }
  for (int i = 1; i <= total; ++i)
    if (!std::isfinite(vertices[i][0]) || !std::isfinite(vertices[i][1])) return KXTrapezoidationBadInput;
  return total;
}

}  // namespace

int triangulate_polygon(int ncontours, int const* cntr, double const (*vertices)[2], int (*triangles)[3]) {
  int const n = CheckInput(ncontours, cntr, vertices, triangles);
  if (n < 0) return n;

  std::lock_guard<std::mutex> hold(gLock);
  gBad = false;
  gSegCount = n;
  std::memset(static_cast<void*>(gSeg), 0, sizeof gSeg);

  // Segment i runs from point i to the next point of its contour.
  int first = 1;
  for (int c = 0; c < ncontours; ++c) {
    int const last = first + cntr[c] - 1;
    for (int i = first; i <= last; ++i) {
      int const next = i == last ? first : i + 1;
      gSeg[i].v0 = Point{vertices[i][0], vertices[i][1]};
      gSeg[i].v1 = Point{vertices[next][0], vertices[next][1]};
      gSeg[i].next = next;
      gSeg[i].prev = i == first ? last : i - 1;
      gSeg[i].inserted = 0;
    }
    first = last + 1;
  }

  generate_random_ordering(n);
  int const built = construct_trapezoids(n);
  if (built != 0) return built < 0 ? built : KXTrapezoidationBadTrapezoid;
  int const polygons = monotonate_trapezoids(n);
  if (polygons < 0) return polygons;
  return triangulate_monotone_polygons(n, polygons, triangles);
}
