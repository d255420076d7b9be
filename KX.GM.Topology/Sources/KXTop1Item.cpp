#include "KXTop1Item.h"

#include "KXError.h"
#include "KXTagGM.h"
#include "KXTop1Edge.h"
#include "KXTop1Face.h"
#include "KXTop1Shell.h"
#include "KXTop1Solid.h"
#include "KXTop1SolidSet.h"
#include "KXTop1Vertex.h"
#include "KXTop1Wire.h"
#include "KXTypeNames.h"

KX_DEFINE_TYPE(KXTop1Item, KX3DObject)

namespace {
char const kSource[] = "KX.GM.Topology/Sources/KXTop1Item";
}  // namespace

KXTop1Item::KXTop1Item() { InitItem(-1, Undefined); }

KXTop1Item::~KXTop1Item() { InitItem(-999, Undefined); }

int KXTop1Item::GetTopDimension(TopType type) {
  switch (type) {
    case Vertex:
      return 0;
    case Edge:
    case Wire:
    case 16:
      return 1;
    case Face:
    case Shell:
      return 2;
    case Solid:
    case SolidSet:
      return 3;
    default:
      return -1;
  }
}

int KXTop1Item::GetTopDepth(TopType type) {
  switch (type) {
    case Vertex:
      return 0;
    case Edge:
      return 1;
    case Wire:
      return 2;
    case Face:
      return 3;
    case Shell:
      return 4;
    case Solid:
      return 5;
    default:
      return kMaxDepth;
  }
}

char16_t const* KXTop1Item::GetTopElementName(TopType type) {
  switch (type) {
    case Vertex:
      return KXTagGMVertex;
    case Edge:
      return KXTagGMEdge;
    case Wire:
      return KXTagGMWire;
    case Face:
      return KXTagGMFace;
    case Shell:
      return KXTagGMShell;
    case Solid:
      return KXTagGMSolid;
    case SolidSet:
      return KXTagGMSolidSet;
    default:
      return nullptr;
  }
}

char16_t const* KXTop1Item::GetTopWord(TopType type) {
  switch (type) {
    case Vertex:
      return u"Vx";
    case Edge:
      return u"Edge";
    case Wire:
      return u"Wire";
    case Face:
      return u"Face";
    case Shell:
      return u"Shell";
    case Solid:
      return u"Solid";
    case SolidSet:
      return u"SolidSet";
    case Undefined:
      return u"Undefined";
    default:
      return u"?Undefined?";
  }
}

// ---------------------------------------------------------------------------
// Life cycle

void KXTop1Item::InitItem(int tag, TopType type) {
  _tag = tag;
  _topType = type;
  _container = nullptr;
  _refCount = 0;
  _mark = 0;
  _polSides.RemoveAll();
  _types.RemoveAll();
  _support = nullptr;
  _reps.RemoveAll();
  _repOrients.RemoveAll();
  _borders.RemoveAll();
  _borderOrients.RemoveAll();
}

void KXTop1Item::ClearItem(int full) {
  if (full) {
    InitItem(-999, Undefined);
    return;
  }
  ClearGeomSupport();
  ClearGeomRep();
  ClearTopBorder();
  InitTesselation();
}

void KXTop1Item::CopyItem(R<KXTop1Item> const& source) {
  KXTop1Item const* src = source.Get();
  // Copying an item onto itself would release what it is about to copy.
  if (src == this) return;
  ClearItem(0);
  if (!src) return;
  // The container link is counted: drop it before InitItem forgets it.
  SetContainer(nullptr);
  InitItem(-1, src->_topType);
  InitTesselation();
  SetGeomSupport(src->_support, src->_supportOrient);
  SetGeomRep(src->_reps, src->_repOrients);
  SetTopBorder(src->_borders, src->_borderOrients);
  SetContainer(src->_container);
  _polSides = src->_polSides;
  _types = src->_types;
  _refCount = 0;
  _mark = 0;
  material = src->material;
}

void KXTop1Item::CopyGeomInItem(R<KXTop1Item> const& source) {
  KXTop1Item const* src = source.Get();
  if (!src || src == this) return;
  SetGeomSupport(src->_support, src->_supportOrient);
  SetGeomRep(src->_reps, src->_repOrients);
}

// ---------------------------------------------------------------------------
// Borders

void KXTop1Item::AddTopBorder(R<KXTop1Item> const& item, short orient, int once) {
  KXTop1Item* b = item.Get();
  if (!b) return;
  if (once && IsTopBorder(item)) return;
  _borders.Add(item);
  _borderOrients.Add(orient);
  b->IncrementRef();
}

void KXTop1Item::SetTopBorder(KXTList<R<KXTop1Item>> const& items, KXTList<short> const& orients) {
  if (items.count != orients.count) return;
  // Copies first: the lists given may be this item's own.
  KXTList<R<KXTop1Item>> newItems(items);
  KXTList<short> newOrients(orients);
  ClearTopBorder();
  _borders = std::move(newItems);
  _borderOrients = std::move(newOrients);
  for (R<KXTop1Item> const& b : _borders)
    if (KXTop1Item* p = b.Get()) p->IncrementRef();
}

void KXTop1Item::ClearTopBorder() {
  UnRefTopBorder();
  _borders.RemoveAll();
  _borderOrients.RemoveAll();
}

void KXTop1Item::UnRefTopBorder() {
  for (R<KXTop1Item> const& b : _borders)
    if (KXTop1Item* p = b.Get()) p->DecrementRef();
}

void KXTop1Item::GetTopBorder(int i, R<KXTop1Item>& out) const {
  if (i < 0 || i >= _borders.count)
    out = nullptr;
  else
    out = _borders[i];
}

void KXTop1Item::GetTopBorder(int i, R<KXTop1Item>& out, short& orient) const {
  if (_borders.count != _borderOrients.count || i < 0 || i >= _borders.count) {
    out = nullptr;
    orient = 0;
    return;
  }
  out = _borders[i];
  orient = _borderOrients[i];
}

bool KXTop1Item::IsTopBorder(R<KXTop1Item> const& item) const {
  for (R<KXTop1Item> const& b : _borders)
    if (b.IsSame(item)) return true;
  return false;
}

void KXTop1Item::InvertBorders() {
  if (_borderOrients.count == 0) return;
  for (short& o : _borderOrients) o = static_cast<short>(-o);
  _borderOrients.ReverseOrder();
  _borders.ReverseOrder();
}

// ---------------------------------------------------------------------------
// Support and representations

void KXTop1Item::SetGeomSupport(R<KXGeomItem> const& g, short orient) {
  R<KXGeomItem> keep(g);  // g may be this item's own support
  if (KXGeomItem* old = _support.Get()) old->DecrementUseCount();
  _support = keep;
  _supportOrient = orient;
  if (KXGeomItem* now = _support.Get()) now->IncrementUseCount();
}

void KXTop1Item::ClearGeomSupport() {
  if (KXGeomItem* old = _support.Get()) old->DecrementUseCount();
  _support = nullptr;
  _supportOrient = 0;
}

void KXTop1Item::AddGeomRep(R<KXGeomItem> const& g, short orient, int once) {
  KXGeomItem* p = g.Get();
  if (!p) return;
  if (once && IsGeomRep(-1, g)) return;
  _reps.Add(g);
  _repOrients.Add(orient);
  p->IncrementUseCount();
}

void KXTop1Item::SetGeomRep(KXTList<R<KXGeomItem>> const& reps, KXTList<short> const& orients) {
  if (reps.count != orients.count) return;
  KXTList<R<KXGeomItem>> newReps(reps);
  KXTList<short> newOrients(orients);
  ClearGeomRep();
  _reps = std::move(newReps);
  _repOrients = std::move(newOrients);
  for (int i = 0; i < _reps.count;) {
    if (KXGeomItem* p = _reps[i].Get()) {
      p->IncrementUseCount();
      ++i;
    } else {
      _reps.Remove(i);
      _repOrients.Remove(i);
    }
  }
}

void KXTop1Item::ClearGeomRep() {
  UnRefGeomRep();
  _reps.RemoveAll();
  _repOrients.RemoveAll();
}

void KXTop1Item::UnRefGeomRep() {
  for (R<KXGeomItem> const& g : _reps)
    if (KXGeomItem* p = g.Get()) p->DecrementUseCount();
}

void KXTop1Item::RemoveGeomRep(R<KXGeomItem> const& g) {
  for (int i = 0; i < _reps.count; ++i) {
    if (_reps[i].IsSame(g)) {
      if (KXGeomItem* p = _reps[i].Get()) p->DecrementUseCount();
      _reps.Remove(i);
      if (i < _repOrients.count) _repOrients.Remove(i);
      return;
    }
  }
}

void KXTop1Item::RemoveGeomRepOn(R<KXGeomItem> const& s) {
  for (int i = _reps.count - 1; i >= 0; --i) {
    KXGeomItem* p = _reps[i].Get();
    if (p && p->IsSupport(s)) {
      p->DecrementUseCount();
      _reps.Remove(i);
      if (i < _repOrients.count) _repOrients.Remove(i);
    }
  }
}

R<KXGeomItem> KXTop1Item::GetGeomRep(int i, short& orient) const {
  if (i < 0 || i >= _reps.count) {
    orient = 0;
    return nullptr;
  }
  orient = i < _repOrients.count ? _repOrients[i] : 0;
  return _reps[i];
}

short KXTop1Item::GetGeomRepOrient(R<KXGeomItem> const& g) const {
  KXGeomItem* want = g.Get();
  if (!want) return 0;
  for (int i = 0; i < _reps.count; ++i)
    if (_reps[i].Get() == want) return i < _repOrients.count ? _repOrients[i] : 0;
  return 0;
}

void KXTop1Item::InvertGeomRep(int i) {
  if (i < 0 || i >= _repOrients.count) return;
  _repOrients[i] = static_cast<short>(-_repOrients[i]);
}

bool KXTop1Item::IsGeomRep(int i, R<KXGeomItem> const& g) const {
  if (i < 0) {
    for (R<KXGeomItem> const& r : _reps)
      if (r.IsSame(g)) return true;
    return false;
  }
  return i < _reps.count && _reps[i].IsSame(g);
}

bool KXTop1Item::IsGeomRep__(int i, KXObjectRefBase const& ref) const {
  return i >= 0 && i < _reps.count && _reps[i].IsSame(ref);
}

void KXTop1Item::GetGeomRepsOn(KXTList<R<KXGeomItem>>& out, R<KXGeomItem> const& s) const {
  out.RemoveAll();
  for (R<KXGeomItem> const& r : _reps)
    if (KXGeomItem* p = r.Get(); p && p->IsSupport(s)) out.Add(r);
}

void KXTop1Item::GetGeomRepsOn2(KXTList<R<KXGeomItem>>& out, R<KXGeomItem> const& s) const {
  out.RemoveAll();
  for (R<KXGeomItem> const& r : _reps)
    if (KXGeomItem* p = r.Get(); p && p->IsSupportLevel2(s)) out.Add(r);
}

void KXTop1Item::GetGeomRepOn(R<KXGeomItem> const& s, R<KXGeomItem>& out, short& orient) const {
  for (int i = 0; i < _reps.count; ++i) {
    KXGeomItem* p = _reps[i].Get();
    if (p && (p->IsSupport(s) || p->IsSupportLevel2(s))) {
      out = _reps[i];
      orient = i < _repOrients.count ? _repOrients[i] : 0;
      return;
    }
  }
}

void KXTop1Item::GetGeomRepOn(R<KXGeomItem> const& s, R<KXGeomItem>& out) const {
  out = nullptr;
  for (R<KXGeomItem> const& r : _reps)
    if (KXGeomItem* p = r.Get(); p && (p->IsSupport(s) || p->IsSupportLevel2(s))) out = r;
}

void KXTop1Item::GetGeomRepOn(R<KXGeomItem> const& s, R<KXGeomItem>& first, R<KXGeomItem>& second) const {
  first = nullptr;
  second = nullptr;
  if (!s.Get()) return;
  for (R<KXGeomItem> const& r : _reps) {
    KXGeomItem* p = r.Get();
    if (!p || !p->IsSupport(s)) continue;
    if (!first.Get()) {
      first = r;
    } else {
      second = r;
      return;
    }
  }
}

bool KXTop1Item::IsOnPlane() const {
  if (_topType != Face || _reps.count == 0) return false;
  KXGeomItem* p = _reps[0].Get();
  return p && p->GetGeomType() == KXGeomItem::Plane;
}

// ---------------------------------------------------------------------------
// Container

void KXTop1Item::SetContainer(R<KXTop1Item> const& container) {
  R<KXTop1Item> keep(container);
  if (KXTop1Item* old = _container.Get()) old->DecrementRef();
  _container = keep;
  if (KXTop1Item* now = _container.Get()) now->IncrementRef();
}

void KXTop1Item::PutContainerOnBorder(R<KXTop1Item> const& container) { _PutContainerDepth(container, 0); }

void KXTop1Item::_PutContainerDepth(R<KXTop1Item> const& container, int depth) {
  SetContainer(container);
  if (depth >= kMaxDepth) return;
  for (int i = 0; i < _borders.count; ++i)
    if (KXTop1Item* b = _borders[i].Get()) b->_PutContainerDepth(container, depth + 1);
}

// ---------------------------------------------------------------------------
// Semantic types and polygon sides

bool KXTop1Item::AddType(KXString const& name, int propagate) {
  bool absent = !_types.Contains(name);
  _AddTypeDepth(name, propagate, 0);
  return absent;
}

void KXTop1Item::_AddTypeDepth(KXString const& name, int propagate, int depth) {
  _types.Insert(name);
  if (propagate) _AddTypeInBorderDepth(name, propagate, depth);
}

void KXTop1Item::AddTypeInBorder(KXString const& name, int propagate) { _AddTypeInBorderDepth(name, propagate, 0); }

void KXTop1Item::_AddTypeInBorderDepth(KXString const& name, int propagate, int depth) {
  if (depth < kMaxDepth) {
    for (int i = 0; i < _borders.count; ++i)
      if (KXTop1Item* b = _borders[i].Get()) b->_AddTypeDepth(name, propagate, depth + 1);
  }
  _types.Insert(name);
}

void KXTop1Item::AddTypes(NameSet const& names) {
  for (KXInteger i = 0; i < names.GetCount(); ++i) _types.Insert(names.At(i));
}

void KXTop1Item::AddAllTypesFrom(R<KXTop1Item> const& other) {
  if (KXTop1Item const* o = other.Get(); o && o != this) AddTypes(o->_types);
}

void KXTop1Item::RemoveTypes(int recursive) {
  if (recursive)
    _RemoveTypesDepth(0);
  else
    _types.RemoveAll();
}

void KXTop1Item::_RemoveTypesDepth(int depth) {
  _types.RemoveAll();
  if (depth >= kMaxDepth) return;
  for (int i = 0; i < _borders.count; ++i)
    if (KXTop1Item* b = _borders[i].Get()) b->_RemoveTypesDepth(depth + 1);
}

void KXTop1Item::AddPolSide(KXString const& name, int) { _polSides.Insert(name); }

void KXTop1Item::AddPolSides(NameSet const& names, int once) {
  for (KXInteger i = 0; i < names.GetCount(); ++i) AddPolSide(names.At(i), once);
}

void KXTop1Item::AddPolSidesFrom(R<KXTop1Item> const& other) {
  if (KXTop1Item const* o = other.Get(); o && o != this) AddPolSides(o->_polSides, 1);
}

void KXTop1Item::RemovePolSides(int recursive) {
  if (recursive)
    _RemovePolSidesDepth(0);
  else
    _polSides.RemoveAll();
}

void KXTop1Item::_RemovePolSidesDepth(int depth) {
  _polSides.RemoveAll();
  if (depth >= kMaxDepth) return;
  for (int i = 0; i < _borders.count; ++i)
    if (KXTop1Item* b = _borders[i].Get()) b->_RemovePolSidesDepth(depth + 1);
}

// ---------------------------------------------------------------------------
// Material and tessellation

void KXTop1Item::SetMaterial(R<KX3DMaterial> const& m) { SetMaterialOnType(m, KXTypeUnknown); }

void KXTop1Item::SetMaterialOnType(R<KX3DMaterial> const& m, KXString const& type) {
  bool const any = type == KXTypeUnknown;
  KX3DMaterial* mat = m.Get();
  material = m;
  if (KX3DGeometry* g = _tessGeometry.Get(); g && (any || HasType(type))) {
    if (mat)
      g->material = m;
    else if (KXTop1Item* c = _container.Get())
      g->material = c->material;
    else
      g->material = nullptr;
  }
  KXTList<R<KXTop1Item>> solids, faces;
  GetSolids(solids);
  GetFaces(faces);
  for (R<KXTop1Item> const& r : solids) {
    KXTop1Item* s = r.Get();
    if (!s || !s->_tessGeometry.Get() || !(any || s->HasType(type))) continue;
    if (mat) s->_tessGeometry->material = m;
  }
  for (R<KXTop1Item> const& r : faces) {
    KXTop1Item* f = r.Get();
    if (!f) continue;
    KX3DGeometry* g = f->_tessGeometry.Get();
    if (!g || !(any || f->HasType(type))) continue;
    if (mat) {
      if (_oneGeometry == 0 && g->material.Get()) continue;
      g->material = m;
    } else if (KXTop1Item* c = f->_container.Get()) {
      g->material = c->material;
    }
  }
}

void KXTop1Item::InitTesselation() {
  if (_topType != Face && _topType != Solid && _topType != SolidSet) return;
  if (KX3DGeometryModel* model = _tessModel.Get())
    model->Reset();
  else
    _tessModel = new KX3DGeometryModel();
  if (!_tessGeometry.Get()) _tessGeometry = new KX3DGeometry();
  // An empty model always fits in a geometry record.
  (void)_tessGeometry->Set(*_tessModel);
}

void KXTop1Item::SetOneTesselation3D(int one) {
  _oneGeometry = one != 0;
  if (_topType != SolidSet) return;
  for (R<KXTop1Item> const& b : _borders)
    if (KXTop1Item* s = b.Get()) s->_oneGeometry = _oneGeometry;
}

void KXTop1Item::CleanTesselation() {
  // Every list that indexes into the vertices is emptied with them, so that
  // no fan or strip points past the emptied index list.
  if (KX3DGeometryModel* model = _tessModel.Get()) model->Reset();
}

// ---------------------------------------------------------------------------
// Descriptions and box

void KXTop1Item::GetDescription(KXString& out) const {
  out = GetTopWord(_topType);
  out += u"_";
  out += KXString::Format(_tag);
}

KXString KXTop1Item::GetDescription2() const {
  KXString out;
  GetDescription2(out);
  return out;
}

void KXTop1Item::GetDescription2(KXString& out) const {
  switch (_topType) {
    case Vertex:
      return _As<KXTop1Vertex>().GetDescription(out);
    case Edge:
      return _As<KXTop1Edge>().GetDescription(out);
    case Wire:
      return _As<KXTop1Wire>().GetDescription(out);
    case Face:
      return _As<KXTop1Face>().GetDescription(out);
    case Shell:
      return _As<KXTop1Shell>().GetDescription(out);
    case Solid:
      return _As<KXTop1Solid>().GetDescription(out);
    case SolidSet:
      return _As<KXTop1SolidSet>().GetDescription(out);
    default:
      return GetDescription(out);
  }
}

void KXTop1Item::Get3DBox(KXDBox& box) const {
  box = KXDBox();
  switch (_topType) {
    case Vertex:
      return _As<KXTop1Vertex>().Get3DBox(box);
    case Edge:
      return _As<KXTop1Edge>().Get3DBox(box);
    case Wire:
      return _As<KXTop1Wire>().Get3DBox(box);
    case Face:
      return _As<KXTop1Face>().Get3DBox(box);
    case Shell:
      return _As<KXTop1Shell>().Get3DBox(box);
    case Solid:
      return _As<KXTop1Solid>().Get3DBox(box);
    case SolidSet:
      return _As<KXTop1SolidSet>().Get3DBox(box);
    default:
      return;
  }
}

// ---------------------------------------------------------------------------
// Validity

int KXTop1Item::_ReportInvalid(char const* source, int line, char const* key, short append) const {
  KXStringFormater& f =
      append ? KXError::SetApplicativeError(source, line, key) : KXError::SetNonSystemError(source, line, key);
  f << GetDescription2();
  return 1;
}

int KXTop1Item::IsValid(short append) const {
  switch (_topType) {
    case Vertex:
      return _As<KXTop1Vertex>().IsValid(append);
    case Edge:
      return _As<KXTop1Edge>().IsValid(append);
    case Wire:
      return _As<KXTop1Wire>().IsValid(append);
    case Face:
      return _As<KXTop1Face>().IsValid(append);
    case Shell:
      return _As<KXTop1Shell>().IsValid(append);
    case Solid:
      return _As<KXTop1Solid>().IsValid(append);
    case SolidSet:
      return _As<KXTop1SolidSet>().IsValid(append);
    default:
      return 1;
  }
}

int KXTop1Item::IsValidList(short append) const {
  if (_reps.count != _repOrients.count || _borders.count != _borderOrients.count)
    return _ReportInvalid(kSource, __LINE__, "IsValidList.IncoherentListsSizes", append);
  return 0;
}

int KXTop1Item::IsValidBorders(TopType expected, short append) const {
  KXTList<R<KXTop1Item>> work(_borders);
  if (work.count == 0) return _ReportInvalid(kSource, __LINE__, "IsValidBorders.NoBorder", append);
  for (int i = 0; i < work.count; ++i) {
    KXTop1Item* b = work[i].Get();
    if (!b) return _ReportInvalid(kSource, __LINE__, "IsValidBorders.BorderNull", append);
    for (int j = i + 1; j < work.count; ++j)
      if (work[j].Get() == b) return _ReportInvalid(kSource, __LINE__, "IsValidBorders.OneRedondantBorder", append);
    if (b->_topType != expected)
      return _ReportInvalid(kSource, __LINE__, "IsValidBorders.BorderTwoDifferentsType", append);
  }
  return 0;
}
