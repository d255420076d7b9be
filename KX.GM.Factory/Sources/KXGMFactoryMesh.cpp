// Display groups of faces, solids and solid sets built from the face meshes,
// face measures taken from the meshes, and materials set by semantic type.

#include <cmath>

#include "KX3DGroup.h"
#include "KX3DReference.h"
#include "KXGMFactory.h"
#include "KXTop1Solid.h"

namespace {

// The item's faces and edges when it is a face, a solid or a solid set.
bool FacesAndEdges(KXTop1Item& item, KXTList<R<KXTop1Item>>& faces, KXTList<R<KXTop1Item>>& edges) {
  switch (item.GetTopType()) {
    case KXTop1Item::Face:
      faces.Add(R<KXTop1Item>(&item));
      item._As<KXTop1Face>().GetEdges(edges);
      return true;
    case KXTop1Item::Solid:
      faces = item._As<KXTop1Solid>().GetFaces();
      item._As<KXTop1Solid>().GetEdges(edges);
      return true;
    case KXTop1Item::SolidSet:
      faces = item._As<KXTop1SolidSet>().GetFaces();
      item._As<KXTop1SolidSet>().GetEdges(edges);
      return true;
    default:
      return false;
  }
}

R<KXTop1Face> AsFace(R<KXTop1Item> const& item) {
  if (!item.Get() || item->GetTopType() != KXTop1Item::Face) return R<KXTop1Face>();
  return R<KXTop1Face>(&item->_As<KXTop1Face>());
}

bool AllContained(KXTList<R<KXTop1Item>> const& faces) {
  for (int i = 0; i < faces.count; ++i)
    if (faces[i].Get() && faces[i]->GetTopType() == KXTop1Item::Face && faces[i]->IsNoContainer()) return false;
  return true;
}

// Area and area-weighted centre sum of a mesh's triangles.
double MeshArea(KX3DGeometryModel const& model, KXDPoint3* weighted) {
  double total = 0;
  KXDPoint3 sum(0, 0, 0);
  for (int i = 0; i + 2 < model.indices.count; i += 3) {
    KXInteger const a = model.indices[i], b = model.indices[i + 1], c = model.indices[i + 2];
    if (a < 0 || b < 0 || c < 0 || a >= model.vertices.count || b >= model.vertices.count || c >= model.vertices.count)
      continue;
    KXDPoint3 const& p0 = model.vertices[a].position;
    KXDPoint3 const& p1 = model.vertices[b].position;
    KXDPoint3 const& p2 = model.vertices[c].position;
    KXDVector3 const cross = (p1 - p0).Cross(p2 - p0);
    double const area = 0.5 * std::sqrt(cross.Dot(cross));
    total += area;
    sum = sum + (KXDVector3(p0.x + p1.x + p2.x, p0.y + p1.y + p2.y, p0.z + p1.z + p2.z) * (area / 3.0));
  }
  if (weighted) *weighted = sum;
  return total;
}

}  // namespace

int KXGMFactory::ComputeOwnMesh(R<KXTop1Item> const& item, R<KX3DObject>& out, int merge) {
  KXTop1Item* it = item.Get();
  if (it) it->SetOneTesselation3D(merge);
  if (out.Get()) return 1;
  auto* group = new KX3DGroup();
  out = R<KX3DObject>(group);
  if (!it) return 1;
  group->material = it->material;

  KXTList<R<KXTop1Item>> faces, edges;
  if (!FacesAndEdges(*it, faces, edges)) return 1;
  for (int i = 0; i < edges.count; ++i)
    if (edges[i].Get()) ComputeEdgeTesselation(R<KXTop1Edge>(&edges[i]->_As<KXTop1Edge>()), kTessAgain, 0, 1);
  for (int i = 0; i < faces.count; ++i) ComputeFaceTesselation(AsFace(faces[i]), kTessFacesOnly);

  bool const allContained = AllContained(faces);
  // A face's own mesh is already its merged mesh: it is neither emptied nor
  // added to itself.
  bool const ownMesh = it->GetTopType() == KXTop1Item::Face;
  R<KX3DGeometryModel> merged;
  if (merge && faces.count) {
    it->GetTesselationModel(merged);
    // A second call rebuilds the merged mesh instead of adding to it.
    if (merged.Get() && !ownMesh) merged->Reset();
  }
  for (int i = 0; i < faces.count; ++i) {
    R<KXTop1Face> face = AsFace(faces[i]);
    if (!face.Get()) continue;
    R<KX3DMaterial> m;
    if (allContained) {
      KXTop1Item* container = face->GetContainerItem();
      if (container) m = container->material;
      if (container && container->material.Get()) m = it->material;
    }
    R<KX3DGeometryModel> model;
    GetFaceTesselation(face, kTessKeep, model);
    R<KX3DGeometry> g;
    face->GetTesselation(g);
    if (g.Get()) g->material = face->material.Get() ? face->material : m;
    if (merge) {
      if (merged.Get() && model.Get() && !ownMesh) (void)merged->AddGeometryModel(model);
      continue;
    }
    if (!g.Get()) continue;
    if (_visuDebug) {
      int index = 2;
      if (allContained) {
        KXTop1Item* container = face->GetContainerItem();
        index = container && container->GetTopTag() == -1 ? 0 : 2;
      } else {
        index = i < 2 ? i : 2;
      }
      g->material = GetMaterial(index);
    }
    group->children.Add(KX3DReference(R<KX3DObject>(g.Get())));
  }
  if (merge && faces.count) {
    R<KX3DGeometry> g;
    it->GetTesselation(g);
    if (g.Get() && merged.Get()) {
      (void)g->Set(*merged);
      g->material = it->material;
      if (_visuDebug && !it->material.Get()) g->material = GetMaterial(0);
      group->children.Add(KX3DReference(R<KX3DObject>(g.Get())));
    }
  }
  return 0;
}

int KXGMFactory::ComputeOwnMesh(R<KX3DObject>& out, int merge) {
  if (out.Get()) return 1;
  auto* group = new KX3DGroup();
  out = R<KX3DObject>(group);
  KXTList<R<KXTop1Item>> items;
  GetTop1ItemList(items, 2);
  ComputeAllFacesTesselation(1, kTessAgain);

  bool const allContained = AllContained(items);
  int first = -1, second = -1;
  bool haveFirst = false, haveSecond = false;
  for (int i = 0; i < items.count; ++i) {
    if (!items[i].Get() || items[i]->GetTopType() != KXTop1Item::Face) continue;
    KXTop1Item* container = items[i]->GetContainerItem();
    if (!container) continue;
    int const tag = container->GetTopTag();
    if (!haveFirst) {
      first = tag;
      haveFirst = true;
    } else if (!haveSecond && tag != first) {
      second = tag;
      haveSecond = true;
    }
  }

  KX3DGeometryModel merged;
  for (int i = 0; i < items.count; ++i) {
    R<KXTop1Face> face = AsFace(items[i]);
    if (!face.Get()) continue;
    R<KX3DGeometryModel> model;
    GetFaceTesselation(face, kTessKeep, model);
    if (merge) {
      if (model.Get()) (void)merged.AddGeometryModel(model);
      continue;
    }
    R<KX3DGeometry> g;
    face->GetTesselation(g);
    if (!g.Get()) continue;
    if (model.Get()) (void)g->Set(*model);
    int index;
    if (allContained) {
      int const tag = face->GetContainerItem() ? face->GetContainerItem()->GetTopTag() : -1;
      index = haveFirst && tag == first ? 0 : haveSecond && tag == second ? 1 : 2;
    } else {
      index = i < 2 ? i : 2;
    }
    g->material = GetMaterial(index);
    group->children.Add(KX3DReference(R<KX3DObject>(g.Get())));
  }
  if (merge) {
    // One new geometry of all the faces, the group's only child: it belongs
    // to the caller with the group.
    auto* g = new KX3DGeometry();
    (void)g->Set(merged);
    g->material = GetMaterial(0);
    group->children.Add(KX3DReference(R<KX3DObject>(g)));
  }
  return 0;
}

void KXGMFactory::GetFaceTesselation3D(R<KXTop1Face> const& face, R<KX3DGeometry>& out) {
  KXTop1Face* f = face.Get();
  if (!f) return;
  ComputeFaceTesselation(face, kTessIfEmpty);
  f->GetTesselation(out);
  if (!out.Get()) return;
  if (f->material.Get())
    out->material = f->material;
  else if (KXTop1Item* container = f->GetContainerItem(); container && container->material.Get())
    out->material = container->material;
}

void KXGMFactory::GetGeomAndTypes(R<KXTop1Item> const& item, KXTList<R<KX3DGeometry>>& geoms,
                                  KXTList<KXTop1Item::NameSet>& types) {
  if (!item.Get()) return;
  KXTList<R<KXTop1Item>> faces;
  item->GetFaces(faces);
  for (int i = 0; i < faces.count; ++i) {
    if (!faces[i].Get()) continue;
    R<KX3DGeometry> g;
    faces[i]->GetTesselation(g);
    if (!g.Get()) continue;
    geoms.Add(g);
    types.Add(faces[i]->GetTypes());
  }
}

KXDPoint3 KXGMFactory::GetFaceCenter(R<KXTop1Face> const& face, double& area) {
  KXDPoint3 result(-999, -999, -999);
  R<KX3DGeometryModel> mesh;
  GetFaceTesselation(face, kTessIfEmpty, mesh);
  if (!mesh.Get()) return result;
  KXDPoint3 weighted;
  double const total = MeshArea(*mesh, &weighted);
  area = total;
  // A mesh without area has no centre.
  if (total <= 0) {
    area = 0;
    return result;
  }
  return KXDPoint3(weighted.x / total, weighted.y / total, weighted.z / total);
}

double KXGMFactory::GetFaceSurface(R<KXTop1Face> const& face) {
  R<KX3DGeometryModel> mesh;
  GetFaceTesselation(face, kTessIfEmpty, mesh);
  return mesh.Get() ? MeshArea(*mesh, nullptr) : 0;
}

double KXGMFactory::GetTopSurface(R<KXTop1Item> const& item) {
  KXTop1Item* it = item.Get();
  if (!it) return 0;
  KXTList<R<KXTop1Item>> faces;
  switch (it->GetTopType()) {
    case KXTop1Item::Face:
      return GetFaceSurface(AsFace(item));
    case KXTop1Item::Shell:
    case KXTop1Item::Solid:
    case KXTop1Item::SolidSet:
      it->GetFaces(faces);
      break;
    default:
      return 0;
  }
  double sum = 0;
  for (int i = 0; i < faces.count; ++i) sum += GetFaceSurface(AsFace(faces[i]));
  return sum;
}

void KXGMFactory::ApplyMaterial(R<KXTop1Item> const& item, KXTList<KXString> const& types,
                                R<KX3DMaterial> const& material) {
  KXTop1Item* it = item.Get();
  if (!it) return;
  auto hasOne = [&](KXTop1Item const& t) {
    for (int i = 0; i < types.count; ++i)
      if (t.HasType(types[i])) return true;
    return false;
  };
  if (hasOne(*it)) {
    it->SetMaterial(material);
    return;
  }
  KXTList<R<KXTop1Item>> faces;
  if (it->GetTopType() == KXTop1Item::SolidSet)
    it->GetTopBordersLevel(3, faces, 1);
  else if (it->GetTopType() == KXTop1Item::Solid)
    it->GetTopBordersLevel(2, faces, 1);
  for (int i = 0; i < faces.count; ++i)
    if (faces[i].Get() && hasOne(*faces[i])) faces[i]->SetMaterial(material);
  if (it->GetTopType() == KXTop1Item::SolidSet) {
    KXTList<R<KXTop1Item>> solids;
    it->GetTopBordersLevel(1, solids, 1);
    for (int i = 0; i < solids.count; ++i)
      if (solids[i].Get() && hasOne(*solids[i])) solids[i]->SetMaterial(material);
  }
}

void KXGMFactory::ChangeMaterialFromTag(int tag, R<KX3DMaterial> const& material) {
  // The item's own material only: its faces and meshes keep theirs.
  if (KXTop1Item* item = GetTopFromTag(tag).Get()) item->material = material;
}

void KXGMFactory::SetOneGeometry(R<KXTop1SolidSet> const& set, int value) {
  KXTop1SolidSet* s = set.Get();
  if (!s) return;
  KXTList<R<KXTop1Item>> solids = s->GetSolids();
  for (int i = 0; i < solids.count; ++i)
    if (solids[i].Get()) solids[i]->SetOneTesselation3D(value);
  s->SetOneTesselation3D(value);
}
