#include "KXPolygon.h"

#include <cmath>

#include "KX3DGeometryModel.h"
#include "KXError.h"
#include "KXPredicates.h"

namespace {

char const kSource[] = "KX.3D.Tesselation/Sources/KXPolygon";

// Two heights closer than this are level.
constexpr double kLevel = 0.1;
// The stack triangulation's orientation threshold on flattened determinants.
constexpr double kTurn = 1e-9;

bool Level(double a, double b) { return a == b || std::fabs(a - b) < kLevel; }

// Whether the same-chain test lets the triangle (u, g, t) be cut off, with o
// the orientation of u, g, t and t on the left chain or not.
bool Convex(double o, bool tLeft) { return (o > kTurn && tLeft) || (o < -kTurn && !tLeft); }

double Orient(Pointbase const& a, Pointbase const& b, Pointbase const& c, int flatten) {
  double const pa[2] = {a.x, a.y}, pb[2] = {b.x, b.y}, pc[2] = {c.x, c.y};
  return orient2d(pa, pb, pc, flatten);
}

}  // namespace

bool Pointbase::IsAbove(Pointbase const& q) const {
  return y > q.y + kLevel || (Level(y, q.y) && x < q.x);
}

bool Pointbase::IsBelow(Pointbase const& q) const {
  return y < q.y - kLevel || (Level(y, q.y) && x > q.x);
}

void Linebase::SetKeyValue(double y) {
  double const x1 = endp[0]->x, y1 = endp[0]->y, x2 = endp[1]->x, y2 = endp[1]->y;
  key = y1 != y2 ? x1 + (y - y1) * (x2 - x1) / (y2 - y1) : (x1 < x2 ? x1 : x2);
}

KXPolygon::KXPolygon() { exactinit(); }

KXPolygon::~KXPolygon() {
  _tree.MakeEmpty();
  for (Pointbase* v : _vertices) delete v;
  for (Linebase* e : _edges) delete e;
}

void KXPolygon::AddPoint(double x, double y, int externalIndex, int newContour) {
  unsigned const id = static_cast<unsigned>(_vertices.count) + 1;
  Pointbase* const v = new Pointbase;
  v->id = id;
  v->x = x;
  v->y = y;
  _vertices.Add(v);
  _external.Add(externalIndex);
  _edges.Add(nullptr);
  _incidence.Add();
  if (newContour || _ncontours == 0) {
    _contourEnds.Add(id);
    _contourClosed.Add(0);
    ++_ncontours;
    return;
  }
  KXInteger const c = _ncontours - 1;
  unsigned const previous = _contourEnds[c];
  _contourEnds[c] = id;
  // A point added after the contour was closed reopens it: the closing edge
  // of the former last vertex becomes the edge to the new one.
  Linebase*& slot = _edges[static_cast<KXInteger>(previous) - 1];
  if (!slot) {
    slot = new Linebase;
  }
  _contourClosed[c] = 0;
  slot->id = previous;
  slot->endp[0] = Vertex(previous);
  slot->endp[1] = v;
}

void KXPolygon::ClosePolygon() {
  if (_ncontours == 0) return;
  KXInteger const c = _ncontours - 1;
  if (_contourClosed[c]) return;
  unsigned const last = _contourEnds[c];
  unsigned const first = c == 0 ? 1 : _contourEnds[c - 1] + 1;
  Linebase* const e = new Linebase;
  e->id = last;
  e->endp[0] = Vertex(last);
  e->endp[1] = Vertex(first);
  _edges[static_cast<KXInteger>(last) - 1] = e;
  _contourClosed[c] = 1;
}

Pointbase* KXPolygon::Vertex(unsigned id) const {
  if (id == 0 || id > static_cast<unsigned>(_vertices.count)) return nullptr;
  return _vertices[static_cast<KXInteger>(id) - 1];
}

Linebase* KXPolygon::Edge(unsigned id) const {
  if (id == 0 || id > static_cast<unsigned>(_edges.count)) return nullptr;
  return _edges[static_cast<KXInteger>(id) - 1];
}

int KXPolygon::GetVertexType(unsigned id) const {
  Pointbase const* v = Vertex(id);
  return v ? v->type : 0;
}

int KXPolygon::Contour(unsigned v) const {
  int low = 0, high = _ncontours - 1;
  while (low < high) {
    int const mid = (low + high) / 2;
    if (_contourEnds[mid] < v) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

unsigned KXPolygon::Previous(unsigned v) const {
  int const c = Contour(v);
  unsigned const first = c == 0 ? 1 : _contourEnds[c - 1] + 1;
  return v == first ? _contourEnds[c] : v - 1;
}

unsigned KXPolygon::Next(unsigned v) const {
  int const c = Contour(v);
  unsigned const first = c == 0 ? 1 : _contourEnds[c - 1] + 1;
  return v == _contourEnds[c] ? first : v + 1;
}

bool KXPolygon::IsMerge(unsigned helper) const {
  Pointbase const* h = Vertex(helper);
  return h && h->type == Pointbase::Merge;
}

int KXPolygon::MissingEdge(int line) {
  KXError::SetNonSystemError(kSource, line, "partition2Monotone.PleaseCheckYourInputPolygon");
  return 1;
}

int KXPolygon::Initialize() {
  if (_initialized) return 0;
  for (KXInteger i = 0; i < _vertices.count; ++i) {
    Pointbase& v = *_vertices[i];
    Pointbase const& p = *Vertex(Previous(v.id));
    Pointbase const& n = *Vertex(Next(v.id));
    if (p.IsAbove(v) && v.IsAbove(n)) {
      v.type = Pointbase::RegularDown;
    } else if (v.IsAbove(p) && n.IsAbove(v)) {
      v.type = Pointbase::RegularUp;
    } else {
      double const o = Orient(p, v, n, 0);
      if (p.IsAbove(v) && n.IsAbove(v)) {
        v.type = o > 0 ? Pointbase::End : Pointbase::Merge;
      } else if (p.IsBelow(v) && n.IsBelow(v)) {
        v.type = o > 0 ? Pointbase::Start : Pointbase::Split;
      }
    }
    if (_queue.Add(PointbaseRef{&v}) < 0) {
      KXError::SetNonSystemError(kSource, __LINE__, "Initialize.FAILED") << static_cast<KXInteger>(v.id);
      return 1;
    }
    if (Edge(v.id)) (void)_incidence[i].Add(v.id);
  }
  _initialized = true;
  return 0;
}

void KXPolygon::UpdateKey(double y) {
  _tree.InOrder([](Tree::Node* node, double at) { node->data->SetKeyValue(at); }, _tree.Root(), y);
}

void KXPolygon::addDiagonal(unsigned a, unsigned b) {
  Linebase* const d = new Linebase;
  d->id = static_cast<unsigned>(_edges.count) + 1;
  d->endp[0] = Vertex(a);
  d->endp[1] = Vertex(b);
  d->type = Linebase::Diagonal;
  _edges.Add(d);
  (void)_incidence[static_cast<KXInteger>(a) - 1].Add(d->id);
  (void)_incidence[static_cast<KXInteger>(b) - 1].Add(d->id);
  _diagonals.Add(d->id);
}

int KXPolygon::handleStartVertex(Pointbase const& v) {
  UpdateKey(v.y);
  Linebase* const next = Edge(v.id);
  if (!next) return MissingEdge(__LINE__);
  next->helper = v.id;
  next->SetKeyValue(v.y);
  return _tree.Insert(next);
}

int KXPolygon::handleEndVertex(Pointbase const& v) {
  UpdateKey(v.y);
  Linebase* const previous = Edge(Previous(v.id));
  if (!previous) return MissingEdge(__LINE__);
  if (!Vertex(previous->helper)) {
    KXError::SetNonSystemError(kSource, __LINE__, "handleEndVertex.pbNULL") << static_cast<KXInteger>(v.id);
    return 1;
  }
  if (IsMerge(previous->helper)) addDiagonal(v.id, previous->helper);
  _tree.Delete(previous->key);
  return 0;
}

int KXPolygon::handleSplitVertex(Pointbase const& v) {
  UpdateKey(v.y);
  Tree::Node* node;
  if (_tree.FindMaxSmallerThan(v.x, node)) return 1;
  Linebase* const left = node->data;
  Linebase* const next = Edge(v.id);
  if (!next || !Vertex(left->helper)) return MissingEdge(__LINE__);
  addDiagonal(v.id, left->helper);
  left->helper = v.id;
  next->helper = v.id;
  next->SetKeyValue(v.y);
  return _tree.Insert(next);
}

int KXPolygon::handleMergeVertex(Pointbase const& v) {
  UpdateKey(v.y);
  Linebase* const previous = Edge(Previous(v.id));
  if (!previous) return MissingEdge(__LINE__);
  if (!Vertex(previous->helper)) {
    KXError::SetNonSystemError(kSource, __LINE__, "handleMergeVertex.pointNULL") << static_cast<KXInteger>(v.id);
    return 1;
  }
  if (IsMerge(previous->helper)) addDiagonal(v.id, previous->helper);
  _tree.Delete(previous->key);
  Tree::Node* node;
  if (_tree.FindMaxSmallerThan(v.x, node)) return 1;
  Linebase* const left = node->data;
  if (!Vertex(left->helper)) {
    KXError::SetNonSystemError(kSource, __LINE__, "handleMergeVertex.pointNULL") << static_cast<KXInteger>(v.id);
    return 1;
  }
  if (IsMerge(left->helper)) addDiagonal(v.id, left->helper);
  left->helper = v.id;
  return 0;
}

int KXPolygon::handleRegularVertexDown(Pointbase const& v) {
  UpdateKey(v.y);
  Linebase* const previous = Edge(Previous(v.id));
  Linebase* const next = Edge(v.id);
  if (!previous || !next) return MissingEdge(__LINE__);
  if (!Vertex(previous->helper)) {
    // Both this handler and the merge handler report a missing helper so.
    KXError::SetNonSystemError(kSource, __LINE__, "handleMergeVertex.pointNULL") << static_cast<KXInteger>(v.id);
    return 1;
  }
  if (IsMerge(previous->helper)) addDiagonal(v.id, previous->helper);
  _tree.Delete(previous->key);
  next->helper = v.id;
  next->SetKeyValue(v.y);
  return _tree.Insert(next);
}

int KXPolygon::handleRegularVertexUp(Pointbase const& v) {
  UpdateKey(v.y);
  Tree::Node* node;
  if (_tree.FindMaxSmallerThan(v.x, node)) return 1;
  Linebase* const left = node->data;
  if (!Vertex(left->helper)) return MissingEdge(__LINE__);
  if (IsMerge(left->helper)) addDiagonal(v.id, left->helper);
  left->helper = v.id;
  return 0;
}

int KXPolygon::partition2Monotone() {
  if (_queue.count == 0) {
    KXError::SetNonSystemError(kSource, __LINE__, "partition2Monotone.EmptyPolygon");
    return 1;
  }
  // Every contour must be closed: an open one lacks the edge that leaves its
  // last vertex, which the sweep would otherwise look for.
  for (KXInteger c = 0; c < _ncontours; ++c)
    if (!_contourClosed[c]) {
      KXError::SetNonSystemError(kSource, __LINE__, "partition2Monotone.PleaseCheckYourInputPolygon") << c;
      return 1;
    }
  if (_queue[_queue.count - 1].p->type != Pointbase::Start) {
    KXError::SetNonSystemError(kSource, __LINE__, "partition2Monotone.PleaseCheckYourInputPolygon")
        << static_cast<KXInteger>(_queue[_queue.count - 1].p->id);
    return 1;
  }
  int result = 0;
  while (_queue.count) {
    Pointbase const v = *_queue[_queue.count - 1].p;
    _queue.Remove(_queue.count - 1);
    switch (v.type) {
      case Pointbase::Start:
        result = handleStartVertex(v);
        break;
      case Pointbase::End:
        result = handleEndVertex(v);
        break;
      case Pointbase::Merge:
        result = handleMergeVertex(v);
        break;
      case Pointbase::Split:
        result = handleSplitVertex(v);
        break;
      case Pointbase::RegularUp:
        result = handleRegularVertexUp(v);
        break;
      case Pointbase::RegularDown:
        result = handleRegularVertexDown(v);
        break;
      default:
        KXError::SetNonSystemError(kSource, __LINE__, "partition2Monotone.NoDuplicatedPointsPlease")
            << static_cast<KXInteger>(v.id);
        return 1;
    }
  }
  return result;
}

double KXPolygon::angleCosb(double const* a, double const* b, double const* c) {
  double const ux = a[0] - b[0], uy = a[1] - b[1], vx = c[0] - b[0], vy = c[1] - b[1];
  double const lengths = std::sqrt(ux * ux + uy * uy) * std::sqrt(vx * vx + vy * vy);
  if (lengths == 0) return 1;
  return (ux * vx + uy * vy) / lengths;
}

unsigned KXPolygon::selectNextEdge(Linebase* edge) {
  Pointbase* const b = edge->endp[1];
  KXTListOrdered<unsigned> const& at = _incidence[static_cast<KXInteger>(b->id) - 1];
  if (at.count == 1) return at[0];
  double const pa[2] = {edge->endp[0]->x, edge->endp[0]->y}, pb[2] = {b->x, b->y};
  unsigned left = 0, right = 0;
  double leftCos = 0, rightCos = 0;
  for (unsigned id : at) {
    if (id == edge->id) continue;
    Linebase* const f = Edge(id);
    if (!f) continue;
    if (f->endp[0] != b) {
      Pointbase* const swap = f->endp[0];
      f->endp[0] = f->endp[1];
      f->endp[1] = swap;
    }
    double const pc[2] = {f->endp[1]->x, f->endp[1]->y};
    double const o = orient2d(pa, pb, pc, 0);
    double const cosb = angleCosb(pa, pb, pc);
    if (o > 0) {
      if (!left || cosb > leftCos) {
        left = id;
        leftCos = cosb;
      }
    } else if (!right || cosb < rightCos) {
      right = id;
      rightCos = cosb;
    }
  }
  return left ? left : right;
}

int KXPolygon::searchMonotones() {
  KXInteger const total = _edges.count;
  // The walk's copy of the edges: input edges leave it as they are walked;
  // diagonals stay, so that each is walked once from either side.
  KXTList<char> present;
  present.AddSet(total);
  KXInteger remaining = 0;
  for (KXInteger i = 0; i < total; ++i) {
    present[i] = _edges[i] != nullptr;
    remaining += present[i];
  }
  KXInteger const diagonals = _diagonals.count;
  KXInteger first = 0;
  while (diagonals < remaining) {
    while (first < total && (!present[first] || _edges[first]->type != Linebase::Input)) ++first;
    if (first == total) break;
    Linebase* current = _edges[first];
    Pointbase* const start = current->endp[0];
    KXTList<KXUInteger>& piece = *_pieces.Add();
    piece.Add(start->id);
    for (KXInteger steps = 0;; ++steps) {
      if (steps >= 2 * total) {
        _pieces.Remove(_pieces.count - 1);
        KXError::SetNonSystemError(kSource, __LINE__, "searchMonotones.Loop") << static_cast<KXInteger>(start->id);
        return 1;
      }
      if (current->type == Linebase::Input && present[current->id - 1]) {
        present[current->id - 1] = 0;
        --remaining;
        (void)_incidence[static_cast<KXInteger>(current->endp[0]->id) - 1].RemoveValue(current->id);
      }
      Pointbase* const b = current->endp[1];
      if (b == start) break;
      piece.Add(b->id);
      unsigned const next = selectNextEdge(current);
      Linebase* const chosen = Edge(next);
      if (!chosen) {
        _pieces.Remove(_pieces.count - 1);
        KXError::SetNonSystemError(kSource, __LINE__, "searchMonotones.nexteNULL") << static_cast<KXInteger>(b->id);
        return 1;
      }
      if (chosen->endp[0] != b) {
        chosen->endp[1] = chosen->endp[0];
        chosen->endp[0] = b;
      }
      current = chosen;
    }
  }
  return 0;
}

void KXPolygon::AddTriangle(unsigned a, unsigned b, unsigned c) {
  Triangle* const t = _triangles.Add();
  t->v[0] = a;
  t->v[1] = b;
  t->v[2] = c;
}

namespace {

// The piece's vertices in the sweep's order, each marked with its chain: on
// the left chain when above its successor in the walk.
void QueuePiece(KXTList<KXUInteger> const& piece, KXTList<Pointbase*> const& vertices,
                KXTListOrdered<Pointbase>& queue) {
  KXInteger const n = piece.count;
  for (KXInteger i = 0; i < n; ++i) {
    Pointbase v = *vertices[static_cast<KXInteger>(piece[i]) - 1];
    Pointbase const& next = *vertices[static_cast<KXInteger>(piece[(i + 1) % n]) - 1];
    v.left = v.IsAbove(next);
    (void)queue.Add(v);
  }
}

// Whether every triangle of the fan from c over the stack from its bottom
// (c, s[i + 1], s[i])
// turns the way the fan's triangles turn on c's chain (counter-clockwise on
// the left chain), strictly: then c sees each stacked vertex.
bool SeesStack(Pointbase const& c, KXTList<Pointbase> const& stack, KXInteger bottom) {
  for (KXInteger i = bottom; i + 1 < stack.count; ++i) {
    double const o = Orient(c, stack[i + 1], stack[i], 0);
    if (c.left ? !(o > 0) : !(o < 0)) return false;
  }
  return true;
}

Pointbase Pop(KXTList<Pointbase>& list) {
  Pointbase const top = list[list.count - 1];
  list.Remove(list.count - 1);
  return top;
}

}  // namespace

void KXPolygon::triangulateMonotone(KXTList<KXUInteger> const& piece) { TriangulatePiece(piece, false); }

void KXPolygon::triangulateMonotone2(KXTList<KXUInteger> const& piece) { TriangulatePiece(piece, true); }

void KXPolygon::FanFrom(Pointbase const& c, KXTList<Pointbase>& stack) {
  while (stack.count > 1) {
    Pointbase const t = Pop(stack);
    AddTriangle(c.id, t.id, stack[stack.count - 1].id);
  }
}

void KXPolygon::TriangulatePiece(KXTList<KXUInteger> const& piece, bool alternating) {
  KXTListOrdered<Pointbase> queue;
  QueuePiece(piece, _vertices, queue);
  // A piece of fewer than three vertices (degenerate input) has no triangle.
  if (queue.count < 3) return;
  KXTList<Pointbase> stack;
  stack.Add(Pop(queue));
  stack.Add(Pop(queue));
  while (queue.count > 1) {
    Pointbase const u = queue[queue.count - 1];
    if (u.left == stack[stack.count - 1].left) {
      // The same chain: cut off the stacked vertices u sees.
      while (stack.count >= 2) {
        Pointbase const& t = stack[stack.count - 1];
        Pointbase const& g = stack[stack.count - 2];
        if (!Convex(Orient(u, g, t, 1), t.left)) break;
        AddTriangle(u.id, g.id, t.id);
        stack.Remove(stack.count - 1);
      }
      stack.Add(u);
      queue.Remove(queue.count - 1);
      continue;
    }
    Pointbase const top = stack[stack.count - 1];
    if (!alternating) {
      // The other chain: u sees the whole stack; fan from it.
      FanFrom(u, stack);
      stack.RemoveAll();
      stack.Add(top);
      stack.Add(u);
      queue.Remove(queue.count - 1);
      continue;
    }
    // The other chain, alternating: triangles alternate between the stack's
    // bottom side (up steps, which cut off the bottom vertex) and the current
    // chain (down steps, which move the current vertex one further down its
    // chain) while the down steps are convex; then the rest is fanned from
    // the current vertex. The vertex first met sees the whole stack, a lower
    // one need not (a stacked vertex may lie inside the down step's
    // triangle), so a down step is also taken only when its new vertex sees
    // every vertex left on the stack.
    Pointbase current = u;
    Pointbase lastS1 = top;
    bool alternate = true;
    // The stack's bottom is stack[bottom]: up steps move it up.
    KXInteger bottom = 0;
    while (stack.count - bottom > 1) {
      Pointbase const s0 = stack[bottom];
      lastS1 = stack[bottom + 1];
      AddTriangle(current.id, lastS1.id, s0.id);
      ++bottom;
      if (stack.count - bottom == 1 || !alternate) continue;
      alternate = false;
      if (queue.count >= 2) {
        Pointbase const& below = queue[queue.count - 2];
        if (below.left == current.left && Convex(Orient(stack[bottom], current, below, 1), below.left) &&
            SeesStack(below, stack, bottom)) {
          AddTriangle(stack[bottom].id, current.id, below.id);
          queue.Remove(queue.count - 1);
          current = queue[queue.count - 1];
          alternate = true;
        }
      }
    }
    stack.RemoveAll();
    stack.Add(lastS1);
    stack.Add(current);
    queue.Remove(queue.count - 1);
  }
  // A down step may have taken the lowest vertex: then nothing is left.
  if (queue.count) FanFrom(queue[queue.count - 1], stack);
}

int KXPolygon::Triangulate(int variant) {
  if (Initialize() || partition2Monotone()) return 1;
  // A tracing failure keeps the pieces traced before it.
  (void)searchMonotones();
  for (KXTList<KXUInteger> const& piece : _pieces) {
    if (variant == 1) {
      triangulateMonotone(piece);
    } else {
      triangulateMonotone2(piece);
    }
  }
  return 0;
}

int KXPolygon::triangulation() { return Triangulate(1); }

int KXPolygon::triangulation2() { return Triangulate(2); }

void KXPolygon::GetTriangles(KXTList<KXInteger>& out) const {
  for (Triangle const& t : _triangles)
    for (unsigned v : t.v) out.Add(_external[static_cast<KXInteger>(v) - 1]);
}

void KXPolygon::GetTriangles(R<KX3DGeometryModel>& model) const {
  if (!model) return;
  for (Triangle const& t : _triangles) {
    for (unsigned v : t.v) model->indices.Add(static_cast<KXInteger>(v) - 1);
    ++model->triangleCount;
  }
}

int KXInvertTriangleIfNecessary(KXDVector3 const& normal, KX3DGeometryModel& model, int const*) {
  KXInteger const vertices = model.vertices.count;
  for (KXInteger t = 0; t < model.triangleCount && 3 * t + 2 < model.indices.count; ++t) {
    KXInteger* const i = &model.indices[3 * t];
    if (i[0] < 0 || i[1] < 0 || i[2] < 0 || i[0] >= vertices || i[1] >= vertices || i[2] >= vertices) continue;
    KXDPoint3 const& a = model.vertices[i[0]].position;
    KXDPoint3 const& b = model.vertices[i[1]].position;
    KXDPoint3 const& c = model.vertices[i[2]].position;
    if ((b - a).Cross(c - a).Dot(normal) < 0) {
      KXInteger const swap = i[0];
      i[0] = i[2];
      i[2] = swap;
    }
  }
  return 0;
}
