// Copies of single kernel items and the smart duplication of an item with
// everything below it.

#include "KXError.h"
#include "KXGMFactory.h"
#include "KXGenericNaming1.h"
#include "KXGeomBSpline.h"
#include "KXGeomBSpline2D.h"
#include "KXGeomBSplineSurf.h"
#include "KXGeomCurve.h"
#include "KXGeomCurve2D.h"
#include "KXGeomCurve3D.h"
#include "KXGeomLine.h"
#include "KXGeomLine2D.h"
#include "KXGeomPlane.h"
#include "KXGeomPoint.h"
#include "KXGeomPoint3D.h"
#include "KXGeomPointOnCrv.h"
#include "KXGeomPointOnSurf.h"
#include "KXTop1Edge.h"
#include "KXTop1Face.h"
#include "KXTop1Shell.h"
#include "KXTop1Solid.h"
#include "KXTop1SolidSet.h"
#include "KXTop1Vertex.h"
#include "KXTop1Wire.h"

namespace {
char const kSource[] = "KX.GM.Factory/Sources/KXGMFactory";

template <class T, class From>
T* CopyAs(From* source) {
  return new T(R<T>(&source->template _As<T>()));
}

/// A new unregistered copy of the geometry item by its type code, or null.
KXGeomItem* NewGeomCopy(KXGeomItem* g) {
  switch (g->GetGeomType()) {
    case KXGeomItem::Point:
      return CopyAs<KXGeomPoint>(g);
    case KXGeomItem::PointOnCrv:
      return CopyAs<KXGeomPointOnCrv>(g);
    case KXGeomItem::PointOnSurf:
      return CopyAs<KXGeomPointOnSurf>(g);
    case KXGeomItem::Point3D:
      return CopyAs<KXGeomPoint3D>(g);
    case KXGeomItem::Curve:
      return CopyAs<KXGeomCurve>(g);
    case KXGeomItem::Curve2D:
      return CopyAs<KXGeomCurve2D>(g);
    case KXGeomItem::Line2D:
      return CopyAs<KXGeomLine2D>(g);
    case KXGeomItem::BSpline2D_Line:
    case KXGeomItem::BSpline2D_Circ:
    case KXGeomItem::BSpline2D_Ellipse:
    case KXGeomItem::BSpline2D:
      return CopyAs<KXGeomBSpline2D>(g);
    case KXGeomItem::Curve3D:
      return CopyAs<KXGeomCurve3D>(g);
    case KXGeomItem::Line:
      return CopyAs<KXGeomLine>(g);
    case KXGeomItem::BSpline_Line:
    case KXGeomItem::BSpline_Circ:
    case KXGeomItem::BSpline_Ellipse:
    case KXGeomItem::BSpline:
      return CopyAs<KXGeomBSpline>(g);
    case KXGeomItem::Surface: {
      // The bare surface has no data of its own beyond the item's.
      KXGeomSurf* s = new KXGeomSurf();
      s->CopyItem(R<KXGeomItem>(g));
      return s;
    }
    case KXGeomItem::Plane:
      return CopyAs<KXGeomPlane>(g);
    case KXGeomItem::BSplineSurf_Rectangle:
    case KXGeomItem::BSplineSurf_Cylinder:
    case KXGeomItem::BSplineSurf_Cone:
    case KXGeomItem::BSplineSurf_Extrude:
    case KXGeomItem::BSplineSurf_Sphere:
    case KXGeomItem::BSplineSurf_Torus:
    case KXGeomItem::BSplineSurf_Revol:
    case KXGeomItem::BSplineSurf:
      return CopyAs<KXGeomBSplineSurf>(g);
    default:
      return nullptr;
  }
}

/// A new unregistered copy of the topology item by its type code, or null.
KXTop1Item* NewTopCopy(KXTop1Item* t) {
  switch (t->GetTopType()) {
    case KXTop1Item::Vertex:
      return CopyAs<KXTop1Vertex>(t);
    case KXTop1Item::Edge:
      return CopyAs<KXTop1Edge>(t);
    case KXTop1Item::Wire:
      return CopyAs<KXTop1Wire>(t);
    case KXTop1Item::Face:
      return CopyAs<KXTop1Face>(t);
    case KXTop1Item::Shell:
      return CopyAs<KXTop1Shell>(t);
    case KXTop1Item::Solid:
      return CopyAs<KXTop1Solid>(t);
    case KXTop1Item::SolidSet:
      return CopyAs<KXTop1SolidSet>(t);
    default:
      return nullptr;
  }
}
}  // namespace

R<KXGeomItem> KXGMFactory::CopyGeomItem(R<KXGeomItem> const& geom) {
  KXGeomItem* g = geom.Get();
  if (!g) return nullptr;
  R<KXGeomItem> copy(NewGeomCopy(g));
  AddGeomItem(copy);
  return copy;
}

R<KXTop1Item> KXGMFactory::CopyTopItem(R<KXTop1Item> const& item) {
  KXTop1Item* t = item.Get();
  if (!t) return nullptr;
  R<KXTop1Item> copy(NewTopCopy(t));
  if (!copy.Get()) return nullptr;
  AddTopItem(copy);
  if (t->IsTopType(KXTop1Item::Face)) {
    KXGenericNaming1::AddFather(copy, item);
  } else if (t->IsTopType(KXTop1Item::Solid)) {
    R<KXObject> spec = KXGenericNaming1::GetGeom1Spec(item);
    if (spec.Get()) KXGenericNaming1::SetGeom1Spec(copy, spec);
    KXGenericNaming1::AddFather(copy, item);
  }
  return copy;
}

R<KXTop1Item> KXGMFactory::SmartTopDuplicate(R<KXTop1Item> const& item, short copyAllGeometry,
                                             short acceptSharedTopology) {
  _geomCopies.RemoveAll();
  _topCopies.RemoveAll();
  KXTop1Item* source = item.Get();
  if (!source) return nullptr;
  if (copyAllGeometry == 0) {
    KXTDictionary<R<KXGeomItem>, int> geomCounts;
    KXTDictionary<R<KXTop1Item>, int> topCounts;
    source->GetAllNbRef(geomCounts, topCounts);
    for (int i = 0; i < geomCounts.GetCount(); ++i) {
      KXGeomItem* g = geomCounts.KeyAt(i).Get();
      bool const usedOutside = !g || geomCounts.ValueAt(i) != g->GetUseCount();
      _geomCopies.Set(geomCounts.KeyAt(i), usedOutside ? R<KXGeomItem>() : geomCounts.KeyAt(i));
    }
    for (int i = 0; i < topCounts.GetCount(); ++i) {
      KXTop1Item* t = topCounts.KeyAt(i).Get();
      if (t && topCounts.ValueAt(i) != t->GetNbRef() && !t->IsTopType(KXTop1Item::Solid)) {
        if (acceptSharedTopology == 0) {
          _geomCopies.RemoveAll();
          KXError::SetNonSystemError(kSource, __LINE__, "SmartTopDuplicate.TopologyUnDuplicable")
              << source->GetDescription2();
          return nullptr;
        }
        break;
      }
    }
    // A geometry whose support will be copied is copied too.
    KXTList<R<KXGeomItem>> chain;
    for (int i = 0; i < _geomCopies.GetCount(); ++i) {
      KXGeomItem* g = _geomCopies.ValueAt(i).Get();
      if (!g) continue;
      g->GetSupports(chain);
      for (R<KXGeomItem> const& s : chain) {
        int found = 0;
        R<KXGeomItem> const* mapped = _geomCopies.Get(s, found);
        if (!found || !mapped->Get()) {
          _geomCopies.ValueAt(i) = nullptr;
          break;
        }
      }
    }
    for (int i = _geomCopies.GetCount() - 1; i >= 0; --i)
      if (!_geomCopies.ValueAt(i).Get()) _geomCopies.Remove(R<KXGeomItem>(_geomCopies.KeyAt(i)));
  }
  R<KXTop1Item> dup = SmartTopDuplicate2(item);
  KXTop1Item* d = dup.Get();
  if (d && d->IsTopType(KXTop1Item::Solid)) {
    d->SetContainer(dup);
    for (int i = 0; i < _topCopies.GetCount(); ++i)
      if (KXTop1Item* t = _topCopies.ValueAt(i).Get()) t->SetContainer(dup);
  } else if (d && d->IsTopType(KXTop1Item::SolidSet)) {
    for (int i = 0; i < d->GetNbTopBorder(); ++i) {
      R<KXTop1Item> solid;
      d->GetTopBorder(i, solid);
      if (solid.Get()) solid->PutContainerOnBorder(solid);
    }
  }
  return dup;
}

R<KXTop1Item> KXGMFactory::SmartTopDuplicate2(R<KXTop1Item> const& item) {
  int found = 0;
  R<KXTop1Item> const* known = _topCopies.Get(item, found);
  if (found) return *known;
  KXTop1Item* source = item.Get();
  if (!source) return nullptr;

  // The item's geometry with its support chains, each once.
  KXTList<R<KXGeomItem>> geometry;
  source->GetGeomReps(geometry);
  R<KXGeomItem> support;
  short supportOrient = 0;
  source->GetGeomSupport(support, supportOrient);
  if (support.Get()) geometry.Add(support);
  int const direct = geometry.count;
  for (R<KXGeomItem> const& g : geometry)
    if (g.Get()) g->SetCollected(1);
  for (int i = 0; i < direct; ++i)
    if (KXGeomItem* g = geometry[i].Get()) g->AddSupports(geometry);
  for (R<KXGeomItem> const& g : geometry)
    if (g.Get()) g->SetCollected(0);

  KXTList<R<KXGeomItem>> newCopies;
  for (R<KXGeomItem> const& g : geometry) {
    if (!g.Get() || _geomCopies.Contains(g)) continue;
    R<KXGeomItem> copy = CopyGeomItem(g);
    if (copy.Get()) {
      _geomCopies.Set(g, copy);
      newCopies.Add(copy);
    }
  }

  KXTList<R<KXTop1Item>> borders;
  for (int i = 0; i < source->GetNbTopBorder(); ++i) {
    R<KXTop1Item> border;
    source->GetTopBorder(i, border);
    R<KXTop1Item> const* mapped = _topCopies.Get(border, found);
    R<KXTop1Item> dupBorder = found ? *mapped : SmartTopDuplicate2(border);
    if (dupBorder.Get()) borders.Add(dupBorder);
  }

  for (R<KXGeomItem> const& copy : newCopies) {
    R<KXGeomItem> s;
    copy->GetSupport(s);
    if (!s.Get()) continue;
    R<KXGeomItem> const* mapped = _geomCopies.Get(s, found);
    if (found) copy->SetSupport(*mapped);
  }

  R<KXTop1Item> dup;
  known = _topCopies.Get(item, found);
  if (found) {
    dup = *known;
  } else {
    dup = CopyTopItem(item);
    if (dup.Get()) _topCopies.Set(item, dup);
  }
  KXTop1Item* d = dup.Get();
  if (!d) return nullptr;

  R<KXGeomItem> dupSupport;
  short dupOrient = 0;
  d->GetGeomSupport(dupSupport, dupOrient);
  if (dupSupport.Get()) {
    R<KXGeomItem> const* mapped = _geomCopies.Get(dupSupport, found);
    if (found) d->SetGeomSupport(*mapped, dupOrient);
  }

  KXTList<R<KXGeomItem>> reps, newReps;
  KXTList<short> orients, newOrients;
  d->GetGeomReps(reps);
  d->GetGeomRepsOrient(orients);
  for (int i = 0; i < reps.count && i < orients.count; ++i) {
    R<KXGeomItem> const* mapped = _geomCopies.Get(reps[i], found);
    if (!found) continue;
    newReps.Add(*mapped);
    newOrients.Add(orients[i]);
  }
  d->SetGeomRep(newReps, newOrients);

  KXTList<short> borderOrients;
  d->GetTopBordersOrient(borderOrients);
  d->SetTopBorder(borders, borderOrients);
  return dup;
}
