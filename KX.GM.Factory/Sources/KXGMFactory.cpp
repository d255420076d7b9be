#include "KXGMFactory.h"

#include <algorithm>

#include "KXError.h"
#include "KXGMKernelGlobals.h"
#include "KXGenericNaming1.h"

KX_DEFINE_TYPE(KXGMFactory, KXObject)
KX_DEFINE_TYPE(KXGMFactory::KXGMFactoryRep, KX3DObjectPainted)

namespace {
char const kSource[] = "KX.GM.Factory/Sources/KXGMFactory";

bool Named(int type) {
  return type == KXTop1Item::Face || type == KXTop1Item::Solid || type == KXTop1Item::SolidSet;
}
}  // namespace

KXGMFactory::KXGMFactoryRep::~KXGMFactoryRep() = default;

int KXGMFactory::KXGMFactoryRep::Paint(KX3DPainter&) { return 0; }

// ---------------------------------------------------------------------------
// Construction and settings

KXGMFactory::KXGMFactory() : _buffers(new TriangulationBuffers) {
  (void)SetResolution(0.1, 0.001);
  _MakeDefaultPlane();
  _MakeMaterials();
}

KXGMFactory::~KXGMFactory() {
  ClearFactory(1);
  delete _buffers;
}

R<KXGMFactory> KXGMFactory::GetGlobalFactory() {
  KXGMKernelGlobals& g = KXGMKernelGlobals::Get();
  if (!g.factory) g.factory = new KXGMFactory();
  return R<KXGMFactory>(g.factory);
}

void KXGMFactory::_MakeDefaultPlane() {
  KXGeomPlane* plane = new KXGeomPlane(KXDPoint3(0, 0, 0), KXDVector3(0, 0, 1), KXDVector3(1, 0, 0));
  // Counted once so that it is never deleted while the factory lives.
  plane->SetUseCount(1);
  AddGeomItem(R<KXGeomItem>(plane));
}

void KXGMFactory::_MakeMaterials() {
  KX3DMaterial* first = new KX3DMaterial();
  first->hue = 210;
  first->saturation = 0.7f;
  first->diffusion = 0.5f;
  first->reflection = 0.3f;
  first->opacity = 1;
  first->roughness = 0.2f;
  _materials[0] = first;
  float const hues[2] = {300, 90};
  for (int i = 0; i < 2; ++i) {
    KX3DMaterial* m = new KX3DMaterial();
    first->Copy(R<KX3DMaterial>(m));
    m->hue = hues[i];
    _materials[i + 1] = m;
  }
}

R<KX3DMaterial> KXGMFactory::GetMaterial(int index) const {
  if (index < 0 || index > 2) return nullptr;
  return R<KX3DMaterial>(_materials[index].Get());
}

KXGMFactory& KXGMFactory::SetResolution(double linear, double angular) {
  if (linear > 1e-5 && linear <= 1.00001) {
    _linearResolution = linear;
    _linearResolution2 = linear * linear;
  }
  if (angular > 1e-5 && angular <= 0.03142592741012574) _angularResolution = angular;
  return *this;
}

void KXGMFactory::SetSag(double linear, double angular) {
  _linearSag = linear;
  _angularSag = angular;
  if (linear + 1e-5 < 1e9) _linearSag = std::min(linear, 50.0);
  if (angular + 1e-5 < 1e9) _angularSag = std::min(angular, 50.0);
  _linearSag = std::max(_linearSag, 0.01);
  _angularSag = std::max(_angularSag, 0.01);
  for (int i = 0; i < _curvePolylines.GetCount(); ++i) _curvePolylines.ValueAt(i).RemoveAll();
  for (int i = 0; i < _topPolylines.GetCount(); ++i) _topPolylines.ValueAt(i).RemoveAll();
  for (int i = 0; i < _edgeParams.GetCount(); ++i) _edgeParams.ValueAt(i).RemoveAll();
  for (int i = 0; i < _surfaceMeshes.GetCount(); ++i)
    if (KX3DGeometryModel* mesh = _surfaceMeshes.ValueAt(i).Get()) mesh->Reset();
  for (int i = 0; i < _topItems.GetCount(); ++i)
    if (KXTop1Item* item = _topItems.ValueAt(i).Get()) item->CleanTesselation();
}

// ---------------------------------------------------------------------------
// Registration

void KXGMFactory::_RegisterTopCaches(R<KXTop1Item> const& item, int tag) {
  KXTop1Item* p = item.Get();
  if (Named(p->GetTopType())) {
    KXGenericNaming1::CreateNode(item);
    R<KX3DGeometry> tess;
    p->GetTesselation(tess);
    if (tess.Get()) _tessToItem.Set(tess, item);
  }
  if (p->IsTopType(KXTop1Item::Edge)) {
    _topPolylines.Set(tag, KXTList<KXDPoint3>());
    _edgeParams.Set(tag, KXTList<double>());
  } else if (p->IsTopType(KXTop1Item::Vertex)) {
    _topPolylines.Set(tag, KXTList<KXDPoint3>());
  }
}

void KXGMFactory::AddTopItem(R<KXTop1Item> const& item) {
  KXTop1Item* p = item.Get();
  if (!p) return;
  int const tag = _newTopTag;
  _RegisterTopCaches(item, tag);
  _topItems.Set(tag, item);
  p->SetTopTag(tag);
  ++_newTopTag;
}

void KXGMFactory::AddTopItemWithTag(R<KXTop1Item> const& item, int tag) {
  KXTop1Item* p = item.Get();
  if (tag < 0 || tag == 2147483647 || _topItems.Contains(tag) || !p) return;
  if (_newTopTag <= tag) _newTopTag = tag + 1;
  _RegisterTopCaches(item, tag);
  _topItems.Set(tag, item);
  p->SetTopTag(tag);
}

void KXGMFactory::AddGeomItem(R<KXGeomItem> const& item) {
  if (!item.Get()) return;
  int const tag = _newGeomTag++;
  _geomItems.Set(tag, item);
  item->SetGeomTag(tag);
  if (_visuDebug) {
    _curvePolylines.Set(tag, KXTList<KXDPoint3>());
    KXObjectCounterHandler<KX3DGeometryModel> mesh;
    if (item->GetGeomDimension() == 2) mesh = new KX3DGeometryModel();
    _surfaceMeshes.Set(tag, mesh);
  }
}

void KXGMFactory::AddGeomItemWithTag(R<KXGeomItem> const& item, int tag) {
  if (tag < 0 || tag == 2147483647 || _geomItems.Contains(tag) || !item.Get()) return;
  if (_newGeomTag <= tag) _newGeomTag = tag + 1;
  _geomItems.Set(tag, item);
  item->SetGeomTag(tag);
  if (_visuDebug) {
    _curvePolylines.Set(tag, KXTList<KXDPoint3>());
    KXObjectCounterHandler<KX3DGeometryModel> mesh;
    if (item->GetGeomDimension() == 2) mesh = new KX3DGeometryModel();
    _surfaceMeshes.Set(tag, mesh);
  }
}

// ---------------------------------------------------------------------------
// Lookups and lists

R<KXTop1Item> KXGMFactory::GetTopFromTag(int tag) const { return _topItems.Get(tag); }

R<KXGeomItem> KXGMFactory::GetGeomFromTag(int tag) const { return _geomItems.Get(tag); }

int KXGMFactory::GetTopIndiceFromTag(int tag) const {
  if (tag < 0 || _topItems.GetCount() == 0) return -1;
  return _topItems.GetIndex(tag);
}

int KXGMFactory::GetGeomIndiceFromTag(int tag) const {
  if (tag < 0 || _geomItems.GetCount() <= 1) return -1;
  return _geomItems.GetIndex(tag);
}

void KXGMFactory::GetTop1ItemList(KXTList<R<KXTop1Item>>& list, int dim) const {
  bool const all = dim < 0 || dim > 3;
  for (int i = 0; i < _topItems.GetCount(); ++i) {
    KXTop1Item* p = _topItems.ValueAt(i).Get();
    if (p && (all || p->GetTopDimension() == dim)) list.Add(_topItems.ValueAt(i));
  }
}

void KXGMFactory::GetGeomItemList(KXTList<R<KXGeomItem>>& list, int dim) const {
  bool const all = dim < 0 || dim > 3;
  for (int i = 0; i < _geomItems.GetCount(); ++i) {
    KXGeomItem* p = _geomItems.ValueAt(i).Get();
    if (p && (all || p->GetGeomDimension() == dim)) list.Add(_geomItems.ValueAt(i));
  }
}

namespace {
/// The range rules of the lists by tag: false when the range is empty.
bool TagRange(int& from, int& to, int next) {
  if (from == -1) from = 0;
  if (to == -1) to = next;
  if (from > to) return false;
  from = std::max(from, 0);
  to = std::min(to, next);
  return true;
}
}  // namespace

void KXGMFactory::GetTopItemListFromTo(int from, int to, KXTList<R<KXTop1Item>>& list, int dim) const {
  if (!TagRange(from, to, _newTopTag)) return;
  bool const all = dim < 0 || dim > 3;
  for (int i = 0; i < _topItems.GetCount(); ++i) {
    KXTop1Item* p = _topItems.ValueAt(i).Get();
    int const tag = _topItems.KeyAt(i);
    if (p && tag >= from && tag <= to && (all || p->GetTopDimension() == dim)) list.Add(_topItems.ValueAt(i));
  }
}

void KXGMFactory::GetTopItemListFromToType(int from, int to, KXTList<R<KXTop1Item>>& list,
                                           KXTop1Item::TopType type) const {
  if (!TagRange(from, to, _newTopTag)) return;
  for (int i = 0; i < _topItems.GetCount(); ++i) {
    KXTop1Item* p = _topItems.ValueAt(i).Get();
    int const tag = _topItems.KeyAt(i);
    if (p && tag >= from && tag <= to && p->GetTopType() == type) list.Add(_topItems.ValueAt(i));
  }
}

R<KXGeomPlane> KXGMFactory::GetPlaneZ0() const {
  if (_geomItems.GetCount() > 0) {
    KXGeomItem* first = _geomItems.ValueAt(0).Get();
    if (first && first->GetGeomType() == KXGeomItem::Plane) return R<KXGeomPlane>(&first->_As<KXGeomPlane>());
  }
  KXError::SetNonSystemError(kSource, __LINE__, "GetPlaneZ0.NoZ0Plane");
  return nullptr;
}

R<KXTop1Item> KXGMFactory::GetTopFromTess3D(R<KX3DObject> const& object) const {
  R<KX3DGeometry> geometry;
  geometry.SafeSet(object);
  if (!geometry.Get()) return nullptr;
  return _tessToItem.Get(geometry);
}

// ---------------------------------------------------------------------------
// Deletion

int KXGMFactory::DelTopology(R<KXTop1Item> const& item) {
  // Held for the whole call: the caller's reference may be a table entry
  // that the cascade removes.
  R<KXTop1Item> const keep(item);
  KXTop1Item* p = keep.Get();
  if (!p) return 1;
  int const tag = p->GetTopTag();
  if (tag < 0 || tag > _newTopTag - 1) {
    KXError::SetNonSystemError(kSource, __LINE__, "DelTopology.TopTagOutOfLimits") << p->GetDescription2();
    return 1;
  }
  if (!_topItems.Contains(tag)) {
    KXError::SetNonSystemError(kSource, __LINE__, "DelTopology.TopIndiceOutOfLimits") << p->GetDescription2();
    return 1;
  }
  if (!p->IsTopType(KXTop1Item::Solid) && p->GetNbRef() > 0) {
    KXError::SetNonSystemError(kSource, __LINE__, "DelTopology.CannotDeleteTopologyReferenced")
        << p->GetDescription2();
    return 1;
  }
  R<KXGeomItem> support;
  short supportOrient = 0;
  p->GetGeomSupport(support, supportOrient);

  // Borders: each one that nothing else uses goes with the item (a solid
  // goes whatever its count). Borders never form a cycle, so the recursion
  // is as deep as the topology kinds.
  p->UnRefTopBorder();
  KXTList<R<KXTop1Item>> borders;
  p->GetTopBorders(borders);
  for (R<KXTop1Item> const& b : borders) {
    KXTop1Item* border = b.Get();
    if (border && (border->GetNbRef() == 0 || border->IsTopType(KXTop1Item::Solid))) (void)DelTopology(b);
  }
  p->DropTopBorders();

  KXTList<R<KXGeomItem>> reps;
  p->GetGeomReps(reps);
  p->UnRefGeomRep();
  for (R<KXGeomItem> const& g : reps)
    if (g.Get() && g->GetUseCount() == 0) (void)DelGeometry(g);
  p->DropGeomReps();

  p->ClearGeomSupport();
  if (support.Get() && support->GetUseCount() == 0) (void)DelGeometry(support);

  if (!_topItems.Contains(tag)) {
    KXError::SetNonSystemError(kSource, __LINE__, "DelTopology.TopIndiceOutOfLimits") << p->GetDescription2();
    return 1;
  }
  if (p->IsTopType(KXTop1Item::Face))
    KXGenericNaming1::OnDeleteTopItem(keep);
  else if (p->IsTopType(KXTop1Item::Solid) || p->IsTopType(KXTop1Item::SolidSet))
    KXGenericNaming1::RemoveEntries(keep);
  _topItems.Remove(tag);
  if (p->IsTopType(KXTop1Item::Vertex)) {
    _topPolylines.Remove(tag);
  } else if (p->IsTopType(KXTop1Item::Edge)) {
    _edgeParams.Remove(tag);
    _topPolylines.Remove(tag);
  } else if (Named(p->GetTopType())) {
    R<KX3DGeometry> tess;
    p->GetTesselation(tess);
    if (tess.Get()) _tessToItem.Remove(tess);
  }
  p->ClearItem(0);
  delete p;
  return 0;
}

int KXGMFactory::DelGeometry(R<KXGeomItem> const& geom) {
  R<KXGeomItem> const keep(geom);
  KXGeomItem* g = keep.Get();
  if (!g) {
    KXError::SetNonSystemError(kSource, __LINE__, "DelGeometry.GeomNULL");
    return 1;
  }
  int const tag = g->GetGeomTag();
  if (tag < 0 || tag > _newGeomTag - 1) {
    if (_displayError)
      KXError::SetNonSystemError(kSource, __LINE__, "DelGeometry.GeomTagOutOfLimits") << g->GetDescription2();
    return 1;
  }
  if (_geomItems.GetCount() == 1 || !_geomItems.Contains(tag)) {
    if (_displayError)
      KXError::SetNonSystemError(kSource, __LINE__, "DelGeometry.GeomIndiceOutOfLimits") << g->GetDescription2();
    return 1;
  }
  if (g->GetUseCount() > 0) {
    if (_displayError)
      KXError::SetNonSystemError(kSource, __LINE__, "DelGeometry.CannotDelReferencedGeometry")
          << g->GetDescription2();
    return 1;
  }
  R<KXGeomItem> support;
  g->GetSupport(support);
  if (KXGeomItem* s = support.Get()) {
    s->DecrementUseCount();
    R<KXGeomItem> supportOfSupport;
    s->GetSupport(supportOfSupport);
    if (s->GetUseCount() == 0) (void)DelGeometry(support);
    if (supportOfSupport.Get() && supportOfSupport->GetUseCount() == 0) (void)DelGeometry(supportOfSupport);
    // Already counted down: drop the link without counting again.
    g->InitItem(tag, g->GetGeomType(), g->GetUseCount());
  }
  if (_geomItems.GetCount() == 1 || !_geomItems.Contains(tag)) {
    if (_displayError)
      KXError::SetNonSystemError(kSource, __LINE__, "DelGeometry.GeomIndiceOutOfLimits") << g->GetDescription2();
    return 1;
  }
  _geomItems.Remove(tag);
  delete g;
  if (_visuDebug) {
    _curvePolylines.Remove(tag);
    _surfaceMeshes.Remove(tag);
  }
  return 0;
}

void KXGMFactory::ClearFactory(int final) {
  _newGeomTag = 0;
  _newTopTag = 0;
  for (int i = 0; i < _topItems.GetCount(); ++i) {
    if (KXTop1Item* p = _topItems.ValueAt(i).Get()) {
      p->ClearItem(1);
      delete p;
    }
  }
  _topItems.RemoveAll();
  for (int i = 0; i < _geomItems.GetCount(); ++i) {
    if (KXGeomItem* g = _geomItems.ValueAt(i).Get()) {
      g->ClearItem(1);
      delete g;
    }
  }
  _geomItems.RemoveAll();
  _curvePolylines.RemoveAll();
  _topPolylines.RemoveAll();
  _edgeParams.RemoveAll();
  _surfaceMeshes.RemoveAll();
  if (final == 0) {
    _MakeDefaultPlane();
  } else {
    for (KXObjectCounterHandler<KX3DMaterial>& m : _materials) m = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Stored numbers

void KXGMFactory::GetParams(R<KXTop1Item> const& item, KXTList<double>& list) const {
  list.RemoveAll();
  int found = 0;
  KXTList<double> const* stored = _itemParams.Get(item, found);
  if (found) list.Add(*stored);
}

void KXGMFactory::SetParams(R<KXTop1Item> const& item, KXTList<double> const& list) {
  _itemParams.Set(item, list);
}

void KXGMFactory::AddParam(R<KXTop1Item> const& item, double value) {
  int found = 0;
  _itemParams.GetCreate(item, found)->Add(value);
}
