// The walks over the graph below an item.

#include "KXTop1Item.h"

namespace {

// Depth-first pre-order collection of GetTopBordersLevel; depth is bounded by
// the clamped level (at most KXTop1Item::kMaxDepth).
void CollectLevel(KXTop1Item const& item, int depth, int level, bool onlyLevel, KXTList<R<KXTop1Item>>& out) {
  for (int i = 0; i < item.GetNbTopBorder(); ++i) {
    KXTop1Item* b = item.GetTopBorderItem(i);
    if (!b || b->IsMarked()) continue;
    int d = depth + 1;
    if (d == level || !onlyLevel) {
      out.Add(R<KXTop1Item>(b));
      b->SetMark(1);
    }
    if (d < level) CollectLevel(*b, d, level, onlyLevel, out);
  }
}

}  // namespace

void KXTop1Item::GetTopBordersLevel(short level, KXTList<R<KXTop1Item>>& out, short onlyLevel) const {
  out.RemoveAll();
  if (level < 1) return;
  if (level == 1) {
    out = _borders;
    return;
  }
  int clamped = level;
  if (clamped > GetTopDepth(_topType)) clamped = GetTopDepth(_topType);
  if (clamped < 1) return;
  CollectLevel(*this, 0, clamped, onlyLevel != 0, out);
  for (R<KXTop1Item> const& r : out)
    if (KXTop1Item* p = r.Get()) p->SetMark(0);
}

void KXTop1Item::GetTopBordersLevelWithType(short level, KXTList<R<KXTop1Item>>& out, KXString const& type) const {
  GetTopBordersLevel(level, out, 1);
  for (int i = out.count - 1; i >= 0; --i) {
    KXTop1Item* p = out[i].Get();
    if (!p || !p->HasType(type)) out.Remove(i);
  }
}

void KXTop1Item::GetSolids(KXTList<R<KXTop1Item>>& out) const {
  if (_topType == Solid)
    out.Add(R<KXTop1Item>(this));
  else if (_topType == SolidSet)
    GetTopBordersLevel(1, out, 1);
}

void KXTop1Item::GetFaces(KXTList<R<KXTop1Item>>& out) const {
  switch (_topType) {
    case Face:
      out.Add(R<KXTop1Item>(this));
      return;
    case Shell:
      return GetTopBordersLevel(1, out, 1);
    case Solid:
      return GetTopBordersLevel(2, out, 1);
    case SolidSet:
      return GetTopBordersLevel(3, out, 1);
    default:
      return;
  }
}

namespace {

// One more reference to g. A geometry item seen for the first time also
// counts the reference it makes to its own support, whichever path reached
// it first (as a representation or as another item's support), so that the
// counts of a graph that shares nothing equal the use counts.
void CountGeom(KXTDictionary<R<KXGeomItem>, int>& geom, KXGeomItem* g) {
  for (int step = 0; g && step < 8; ++step) {
    int found;
    int* v = geom.GetCreate(R<KXGeomItem>(g), found);
    if (found) {
      ++*v;
      return;
    }
    *v = 1;
    g = g->GetSupportItem();
  }
}

}  // namespace

void KXTop1Item::GetAllNbRef(KXTDictionary<R<KXGeomItem>, int>& geom,
                             KXTDictionary<R<KXTop1Item>, int>& top) const {
  _GetAllNbRef(geom, top);
}

void KXTop1Item::_GetAllNbRef(KXTDictionary<R<KXGeomItem>, int>& geom,
                              KXTDictionary<R<KXTop1Item>, int>& top) const {
  CountGeom(geom, _support.Get());
  for (R<KXGeomItem> const& r : _reps) CountGeom(geom, r.Get());
  for (R<KXTop1Item> const& r : _borders) {
    KXTop1Item* b = r.Get();
    if (!b) continue;
    int found;
    int* v = top.GetCreate(r, found);
    if (found) {
      ++*v;
      continue;
    }
    *v = 1;
    b->_GetAllNbRef(geom, top);
  }
}

void KXTop1Item::GetAllGeomAndTop(KXTList<R<KXGeomItem>>& geom, KXTList<R<KXTop1Item>>& top) const {
  // Membership by reference equality, through sets seeded with what the
  // lists already hold so that the walk stays linear.
  KXTHashtable<R<KXGeomItem>> seenGeom;
  KXTHashtable<R<KXTop1Item>> seenTop;
  for (R<KXGeomItem> const& g : geom) seenGeom.Insert(g);
  for (R<KXTop1Item> const& t : top) seenTop.Insert(t);
  // The item's own geometry first, then each new border followed by what
  // lies below it.
  struct Walker {
    KXTList<R<KXGeomItem>>& geom;
    KXTList<R<KXTop1Item>>& top;
    KXTHashtable<R<KXGeomItem>>& seenGeom;
    KXTHashtable<R<KXTop1Item>>& seenTop;
    void AddGeom(R<KXGeomItem> const& g) {
      int found;
      seenGeom.LocateInsert(g, found);
      if (!found) geom.Add(g);
    }
    void Visit(KXTop1Item const& item) {
      R<KXGeomItem> s;
      short o;
      item.GetGeomSupport(s, o);
      if (s.Get()) AddGeom(s);
      for (int i = 0; i < item.GetNbGeomRep(); ++i) {
        KXGeomItem* g = item.GetGeomRepItem(i);
        if (!g) continue;
        R<KXGeomItem> rg(g);
        int found;
        seenGeom.LocateInsert(rg, found);
        if (found) continue;
        geom.Add(rg);
        if (KXGeomItem* gs = g->GetSupportItem()) AddGeom(R<KXGeomItem>(gs));
      }
      for (int i = 0; i < item.GetNbTopBorder(); ++i) {
        KXTop1Item* b = item.GetTopBorderItem(i);
        if (!b) continue;
        R<KXTop1Item> rb(b);
        int found;
        seenTop.LocateInsert(rb, found);
        if (found) continue;
        top.Add(rb);
        Visit(*b);
      }
    }
  } walker{geom, top, seenGeom, seenTop};
  walker.Visit(*this);
}

void KXTop1Item::AddFamillyAndRep(KXTList<R<KXTop1Item>>& top, KXTList<R<KXGeomItem>>& geom) const {
  AddFamillyAndRep2(top, geom);
  for (R<KXTop1Item> const& t : top)
    if (KXTop1Item* p = t.Get()) p->SetMark(0);
  for (R<KXGeomItem> const& g : geom)
    if (KXGeomItem* p = g.Get()) p->SetCollected(0);
}

void KXTop1Item::AddFamillyAndRep2(KXTList<R<KXTop1Item>>& top, KXTList<R<KXGeomItem>>& geom) const {
  if (KXGeomItem* s = _support.Get(); s && !s->IsCollected()) {
    geom.Add(_support);
    s->SetCollected(1);
  }
  for (R<KXGeomItem> const& r : _reps) {
    KXGeomItem* g = r.Get();
    if (!g || g->IsCollected()) continue;
    geom.Add(r);
    g->AddSupports(geom);
  }
  for (R<KXTop1Item> const& r : _borders) {
    KXTop1Item* b = r.Get();
    if (!b || b->IsMarked()) continue;
    top.Add(r);
    b->SetMark(1);
    b->AddFamillyAndRep2(top, geom);
  }
}
