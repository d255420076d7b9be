#include "KXCheckGMFactory.h"

#include "KXError.h"
#include "KXTop1Edge.h"
#include "KXTop1Vertex.h"

namespace {
char const kSource[] = "KX.GM.Factory/Sources/KXCheckGMFactory";

KXString ErrorCountText(int errors) {
  KXString text(u"NbError=");
  text += KXString::Format(errors);
  return text;
}
}  // namespace

void KXCheckGMFactory::AddFromTopType(R<KXTop1Item> const& item, int& vertices, int& edges, int& wires,
                                      int& faces, int& shells, int& solids) {
  KXTop1Item* p = item.Get();
  if (!p) return;
  switch (p->GetTopType()) {
    case KXTop1Item::Vertex:
      ++vertices;
      break;
    case KXTop1Item::Edge:
      ++edges;
      break;
    case KXTop1Item::Wire:
      ++wires;
      break;
    case KXTop1Item::Face:
      ++faces;
      break;
    case KXTop1Item::Shell:
      ++shells;
      break;
    case KXTop1Item::Solid:
      ++solids;
      break;
    default:
      break;
  }
}

void KXCheckGMFactory::AddFromGeomType(R<KXGeomItem> const& geom, int& points3D, int& pointsOnCurve,
                                       int& pointsOnSurface, int& curves3D, int& curves2D, int& surfaces) {
  KXGeomItem* g = geom.Get();
  if (!g) return;
  int const code = g->GetGeomType();
  if (code == KXGeomItem::Point3D)
    ++points3D;
  else if (code == KXGeomItem::PointOnCrv)
    ++pointsOnCurve;
  else if (code == KXGeomItem::PointOnSurf)
    ++pointsOnSurface;
  else if (code != KXGeomItem::Curve3D && KXGeomItem::IsGeomType(code, KXGeomItem::Curve3D))
    ++curves3D;
  else if (code != KXGeomItem::Curve2D && KXGeomItem::IsGeomType(code, KXGeomItem::Curve2D))
    ++curves2D;
  else if (KXGeomItem::IsGeomType(code, KXGeomItem::Surface))
    ++surfaces;
}

int KXCheckGMFactory::IsValid(R<KXTop1Item> const& item, short fullReport) {
  KXGMFactory* factory = _factory.Get();
  KXTop1Item* p = item.Get();
  if (!factory) {
    KXError::SetNonSystemError(kSource, __LINE__, "IsValid.InvalidFactory") << (p ? p->GetDescription2() : KXString());
    return 1;
  }
  if (!p) {
    KXError::SetNonSystemError(kSource, __LINE__, "IsValid.TopTagInvalid");
    return 1;
  }
  int errors = 0;
  // Registered means the entry under the item's tag is this very item: an
  // item of another factory may carry a tag that is in use here.
  int const tag = p->GetTopTag();
  if (factory->GetTopIndiceFromTag(tag) == -1 || factory->GetTopFromTag(tag).Get() != p) {
    if (fullReport == 0) {
      KXError::SetNonSystemError(kSource, __LINE__, "IsValid.TopTagInvalid") << p->GetDescription2();
      return 1;
    }
    KXError::SetApplicativeError(kSource, __LINE__, "IsValid.TopTagInvalid") << p->GetDescription2();
    errors = 1;
  }
  if (p->IsValid(fullReport)) {
    if (fullReport == 0) return 1;
    ++errors;
  }
  double const resolution = factory->GetResolution();
  int failed = 0;
  if (p->IsTopType(KXTop1Item::Vertex)) {
    failed = p->_As<KXTop1Vertex>().IsValidPosition(resolution, fullReport);
  } else if (p->IsTopType(KXTop1Item::Edge)) {
    KXTop1Edge const& edge = p->_As<KXTop1Edge>();
    failed = edge.IsValidVertices(resolution, fullReport);
    if (!failed) failed = edge.IsValidGeometry(resolution, fullReport);
  }
  if (failed) {
    if (fullReport == 0) return 1;
    ++errors;
  }
  if (errors == 0 || fullReport == 0) return 0;
  KXError::SetApplicativeError(kSource, __LINE__, "IsValid.TopologicalCheckFailed")
      << ErrorCountText(errors) << p->GetDescription2();
  return 1;
}

int KXCheckGMFactory::IsValidAll(R<KXTop1Item> const& item, short fullReport) {
  KXGMFactory* factory = _factory.Get();
  if (!factory || factory->GetCheckFacto() == 0) return 0;
  _geomList.RemoveAll();
  _topList.RemoveAll();
  KXTop1Item* p = item.Get();
  if (!p) {
    KXError::SetNonSystemError(kSource, __LINE__, "IsValidAll.NoTopologyToCheck");
    if (factory->GetDisplayError()) KXError::Display();
    return 1;
  }
  int vertices = 0, edges = 0, wires = 0, faces = 0, shells = 0, solids = 0;
  AddFromTopType(item, vertices, edges, wires, faces, shells, solids);
  p->AddFamillyAndRep(_topList, _geomList);
  for (R<KXTop1Item> const& t : _topList) AddFromTopType(t, vertices, edges, wires, faces, shells, solids);
  if (fullReport != 0) {
    KXString counts(u"NbVertices =");
    counts += KXString::Format(vertices);
    counts += u", NbEdges =";
    counts += KXString::Format(edges);
    counts += u", NbWires =";
    counts += KXString::Format(wires);
    counts += u", NbFaces =";
    counts += KXString::Format(faces);
    counts += u", NbShells =";
    counts += KXString::Format(shells);
    counts += u", NbSolids =";
    counts += KXString::Format(solids);
    KXError::SetNonSystemError(kSource, __LINE__, "IsValidAll.CheckFailed") << p->GetDescription2() << counts;
  }
  int const r = IsValid(item, fullReport);
  if (r == 1 && fullReport == 0) return 1;
  _geomList.RemoveAll();
  _topList.RemoveAll();
  p->AddFamillyAndRep(_topList, _geomList);
  int errors = r == 1 ? 1 : 0;
  bool const isSolid = p->IsTopType(KXTop1Item::Solid);
  for (R<KXTop1Item> const& t : _topList) {
    if (IsValid(t, fullReport)) {
      if (fullReport == 0) return 1;
      ++errors;
    }
    KXTop1Item* below = t.Get();
    if (isSolid && below && below->GetContainerItem() != p) {
      if (fullReport == 0) {
        KXError::SetNonSystemError(kSource, __LINE__, "IsValid.TopTagInvalid") << below->GetDescription2();
        return 1;
      }
      KXError::SetApplicativeError(kSource, __LINE__, "IsValidAll.WrongContainerForATopologicalItem")
          << below->GetDescription2();
      ++errors;
    }
  }
  if (fullReport == 0) return 0;
  if (errors == 0) {
    KXError::SetNonSystemError(kSource, __LINE__, "IsValidAll.CheckSucceeded");
    return 0;
  }
  KXError::SetApplicativeError(kSource, __LINE__, "IsValidAll.CheckFailed")
      << ErrorCountText(errors) << p->GetDescription2();
  if (factory->GetDisplayError()) KXError::Display();
  return 1;
}

int KXCheckGMFactory::CheckAllFactory(short fullReport) {
  KXGMFactory* factory = _factory.Get();
  if (!factory) {
    KXError::SetNonSystemError(kSource, __LINE__, "CheckAllFactory.InvalidFactory");
    KXError::Display();
    return 1;
  }
  if (factory->GetCheckFacto() == 0) return 0;
  _geomList.RemoveAll();
  _topList.RemoveAll();
  int failures = 0;
  KXTList<R<KXTop1Item>> items;
  factory->GetTop1ItemList(items, 3);
  if (items.count == 0) factory->GetTop1ItemList(items, 2);
  for (R<KXTop1Item> const& it : items)
    if (IsValidAll(it, fullReport) == 1) ++failures;
  if (factory->GetCheckFacto() >= 10) {
    if (fullReport != 0) KXError::SetNonSystemError(kSource, __LINE__, "IsValidAll.GeometricCheckFailed");
    for (int dim = 2; dim >= 0; --dim) {
      KXTList<R<KXGeomItem>> geometry;
      factory->GetGeomItemList(geometry, dim);
      for (R<KXGeomItem> const& g : geometry)
        if (g->IsValid(fullReport) == 1) ++failures;
    }
  }
  return failures > 0 ? 1 : 0;
}
