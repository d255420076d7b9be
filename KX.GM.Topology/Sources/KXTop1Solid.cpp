// Shells, solids and solid sets.

#include "KXTop1Solid.h"

#include <cmath>

#include "KXGeomPlane.h"
#include "KXTop1Face.h"
#include "KXTop1Shell.h"
#include "KXTop1SolidSet.h"
#include "KXTop1Vertex.h"

KX_DEFINE_TYPE(KXTop1Shell, KXTop1Item)
KX_DEFINE_TYPE(KXTop1Solid, KXTop1Item)
KX_DEFINE_TYPE(KXTop1SolidSet, KXTop1Item)

namespace {

// The classification's ray: parallel to no axis and no coordinate plane.
KXDVector3 const kRay3D(0.4472135954999579, 0.5477225575051661, 0.7071067811865476);

KXTop1Face* FaceOf(KXTop1Item* item) {
  return item && item->GetTopType() == KXTop1Item::Face ? &item->_As<KXTop1Face>() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shell

KXTop1Shell::KXTop1Shell() { SetTopType(Shell); }

KXTop1Shell::KXTop1Shell(R<KXTop1Shell> const& source) { CopyItem(source); }

KXTop1Shell::~KXTop1Shell() { ClearShell(1); }

void KXTop1Shell::AddFace(R<KXTop1Face> const& face) { AddTopBorder(R<KXTop1Item>(face), 1, 0); }

void KXTop1Shell::SetFaces(KXTList<R<KXTop1Item>> const& faces) {
  KXTList<short> orients;
  for (KXInteger i = 0; i < faces.count; ++i) orients.Add(1);
  SetTopBorder(faces, orients);
}

int KXTop1Shell::IsClosed() const {
  KXTDictionary<R<KXTop1Item>, int> uses;
  for (R<KXTop1Item> const& b : _borders) {
    KXTop1Face* f = FaceOf(b.Get());
    if (!f) continue;
    KXTList<R<KXTop1Item>> edges;
    f->GetEdges(edges);
    for (R<KXTop1Item> const& e : edges) {
      int found;
      int* count = uses.GetCreate(e, found);
      *count = found ? *count + 1 : 1;
      if (*count > 2) return 0;
    }
  }
  for (KXInteger i = 0; i < uses.GetCount(); ++i)
    if (uses.ValueAt(i) != 2) return 0;
  return 1;
}

void KXTop1Shell::Get3DBox(KXDBox& box) const {
  box = KXDBox();
  bool allPlanes = true;
  for (R<KXTop1Item> const& b : _borders) {
    KXTop1Item* f = b.Get();
    if (!f || f->GetNbGeomRep() != 1 || !f->GetGeomRepItem(0) ||
        f->GetGeomRepItem(0)->GetGeomType() != KXGeomItem::Plane) {
      allPlanes = false;
      break;
    }
  }
  if (allPlanes) {
    KXTList<R<KXTop1Item>> vertices;
    GetTopBordersLevel(4, vertices, 1);
    for (R<KXTop1Item> const& v : vertices) {
      if (!v.Get() || v->GetTopType() != Vertex) continue;
      KXDPoint3 p(0, 0, 0);
      v->_As<KXTop1Vertex>().Get3DPosition(0, p);
      box += p;
    }
    if (!box.IsEmpty()) {
      box.min = KXDPoint3(box.min.x - 1e-5, box.min.y - 1e-5, box.min.z - 1e-5);
      box.max = KXDPoint3(box.max.x + 1e-5, box.max.y + 1e-5, box.max.z + 1e-5);
    }
    return;
  }
  for (R<KXTop1Item> const& b : _borders) {
    if (KXTop1Face* f = FaceOf(b.Get())) {
      KXDBox fb;
      f->Get3DBox(fb);
      box += fb;
    }
  }
}

void KXTop1Shell::GetDescription(KXString& out) const {
  KXString text;
  KXTop1Item::GetDescription(text);
  out = u" [ ";
  out += text;
  out += u" , #";
  out += KXString::Format(int(_borders.count));
  out += u" Faces";
  if (IsClosed()) out += u" CLOSED";
  out += u" ] ";
}

// ---------------------------------------------------------------------------
// Solid

KXTop1Solid::KXTop1Solid() {
  SetTopType(Solid);
  InitTesselation();
}

KXTop1Solid::KXTop1Solid(R<KXTop1Solid> const& source) { CopyItem(source); }

KXTop1Solid::~KXTop1Solid() { ClearSolid(1); }

R<KXTop1Shell> KXTop1Solid::GetShell() const {
  KXTop1Item* s = GetTopBorderItem(0);
  return s && s->GetTopType() == Shell ? &s->_As<KXTop1Shell>() : nullptr;
}

void KXTop1Solid::SetShell(R<KXTop1Shell> const& shell) {
  KXTList<R<KXTop1Item>> borders;
  KXTList<short> orients;
  borders.Add(R<KXTop1Item>(shell));
  orients.Add(1);
  SetTopBorder(borders, orients);
}

KXTList<R<KXTop1Item>> KXTop1Solid::GetFaces() const {
  KXTList<R<KXTop1Item>> out;
  GetTopBordersLevel(2, out, 1);
  return out;
}

void KXTop1Solid::GetVertices(KXTList<R<KXTop1Item>>& list) const { GetTopBordersLevel(5, list, 1); }

void KXTop1Solid::GetEdges(KXTList<R<KXTop1Item>>& list) const { GetTopBordersLevel(4, list, 1); }

void KXTop1Solid::GetWires(KXTList<R<KXTop1Item>>& list, int byFace) const {
  if (!byFace) {
    GetTopBordersLevel(3, list, 1);
    return;
  }
  KXTList<R<KXTop1Item>> faces = GetFaces();
  for (R<KXTop1Item> const& f : faces) {
    for (int i = 0; i < f->GetNbTopBorder(); ++i) {
      KXTop1Item* loop = f->GetTopBorderItem(i);
      list.Add(R<KXTop1Item>(loop));
      if (loop) loop->SetMark(i == 0 ? 1 : 0);
    }
  }
}

void KXTop1Solid::GetFirstVertex(R<KXTop1Vertex>& vertex) const {
  KXTop1Item* item = this->GetTopBorderItem(0);
  for (int step = 1; step < 5 && item; ++step) item = item->GetTopBorderItem(0);
  if (item && item->GetTopType() == Vertex) vertex = &item->_As<KXTop1Vertex>();
}

KXTList<R<KXTop1Item>> KXTop1Solid::GetOtherFaces(R<KXTop1Face> const& face) const {
  KXTList<R<KXTop1Item>> out;
  KXTop1Face const* given = face.Get();
  if (!given) return out;
  KXTList<R<KXTop1Item>> givenEdges;
  given->GetEdges(givenEdges);
  KXTHashtable<R<KXTop1Item>> edges;
  for (R<KXTop1Item> const& e : givenEdges) edges.Insert(e);
  KXTList<R<KXTop1Item>> faces = GetFaces();
  for (R<KXTop1Item> const& f : faces) {
    KXTop1Face* candidate = FaceOf(f.Get());
    if (!candidate) continue;
    KXTList<R<KXTop1Item>> own;
    candidate->GetEdges(own);
    for (R<KXTop1Item> const& e : own) {
      if (edges.Contains(e)) {
        out.Add(f);
        break;
      }
    }
  }
  return out;
}

int KXTop1Solid::IsNotOn(KXDPoint3 const& point, R<KXTop1Item>& boundary, double tolerance) const {
  int crossings = 0;
  KXTList<R<KXTop1Item>> faces = GetFaces();
  KXTList<KXDPoint2> uvs;
  KXTList<double> ts;
  for (R<KXTop1Item> const& r : faces) {
    KXTop1Face* f = FaceOf(r.Get());
    if (!f) continue;
    R<KXGeomSurf> s;
    short o;
    f->GetSurfRep(s, o);
    if (!s.Get()) continue;
    uvs.RemoveAll();
    ts.RemoveAll();
    int const code = s->IntersectRay(point, kRay3D, uvs, ts);
    if (code == 1) {
      for (int i = 0; i < uvs.count && i < ts.count; ++i) {
        R<KXTop1Item> on;
        int const where = f->IsInOutFace(uvs[i], on, tolerance, 1, 0);
        if (where == 1) {
          if (ts[i] < tolerance) {
            boundary = r;
            return 0;
          }
          ++crossings;
        } else if (where == 0) {
          if (ts[i] < tolerance) {
            boundary = on;
            return 0;
          }
          ++crossings;
        }
      }
    } else if (code == 2 && uvs.count) {
      R<KXTop1Item> on;
      if (f->IsInOutFace(uvs[0], on, tolerance, 1, 0) == 0) {
        boundary = on;
        return 0;
      }
    }
  }
  return crossings % 2 ? 1 : -1;
}

bool KXTop1Solid::GetZExtrusionInfo(double& bottomHeight, double& topHeight, R<KXTop1Face>& bottomFace) const {
  bottomHeight = 1e9;
  topHeight = -1e9;
  int horizontal = 0;
  KXTList<R<KXTop1Item>> faces = GetFaces();
  for (R<KXTop1Item> const& r : faces) {
    KXTop1Item* f = r.Get();
    KXGeomItem* g = f ? f->GetGeomRepItem(0) : nullptr;
    if (!g || !g->IsGeomType(KXGeomItem::Surface) || !g->_As<KXGeomSurf>().IsPlane()) return false;
    KXDPoint3 origin;
    KXDVector3 normal;
    if (g->GetGeomType() == KXGeomItem::Plane) {
      g->_As<KXGeomPlane>().GetInfo(origin, normal);
    } else {
      // A rectangle patch: its point and normal at the middle of its range.
      KXGeomSurf const& patch = g->_As<KXGeomSurf>();
      double u0, u1, v0, v1;
      patch.GetLimits(u0, u1, v0, v1);
      patch.GetDerivative((u0 + u1) / 2, (v0 + v1) / 2, origin, normal, nullptr);
    }
    normal = normal.SafeNormalized();
    if (std::fabs(normal.z) > 0.999999999) {
      ++horizontal;
      if (origin.z < bottomHeight) {
        bottomHeight = origin.z;
        bottomFace = FaceOf(f);
      }
      if (origin.z > topHeight) topHeight = origin.z;
    } else if (!(std::fabs(normal.z) < 1e-5)) {
      return false;
    }
  }
  return horizontal == 2;
}

void KXTop1Solid::SetMaterialFaces(R<KX3DMaterial> const& newMaterial) {
  R<KX3DMaterial> old = material;
  material = newMaterial;
  KXTop1Shell* shell = GetShell().Get();
  if (!shell) return;
  shell->material = newMaterial;
  for (int i = 0; i < shell->GetNbTopBorder(); ++i) {
    KXTop1Item* f = shell->GetTopBorderItem(i);
    if (!f) continue;
    if (!f->material.Get() || f->material.Get() == old.Get()) f->material = newMaterial;
  }
}

void KXTop1Solid::Get3DBox(KXDBox& box) const {
  box = KXDBox();
  if (KXTop1Shell* shell = GetShell().Get()) shell->Get3DBox(box);
}

void KXTop1Solid::GetDescription(KXString& out) const {
  KXString text;
  KXTop1Item::GetDescription(text);
  out = u" [ ";
  out += text;
  if (KXTop1Shell* shell = GetShell().Get()) {
    out += u" : ";
    shell->KXTop1Item::GetDescription(text);
    out += text;
  }
  out += u" ] ";
}

// ---------------------------------------------------------------------------
// Solid set

KXTop1SolidSet::KXTop1SolidSet() {
  SetTopType(SolidSet);
  InitTesselation();
}

KXTop1SolidSet::KXTop1SolidSet(R<KXTop1SolidSet> const& source) { CopyItem(source); }

KXTop1SolidSet::~KXTop1SolidSet() { ClearSolidSet(1); }

void KXTop1SolidSet::AddSolid(R<KXTop1Solid> const& solid) { AddTopBorder(R<KXTop1Item>(solid), 0, 0); }

void KXTop1SolidSet::SetSolids(KXTList<R<KXTop1Item>> const& solids) {
  KXTList<short> orients;
  for (KXInteger i = 0; i < solids.count; ++i) orients.Add(0);
  SetTopBorder(solids, orients);
}

KXTList<R<KXTop1Item>> KXTop1SolidSet::GetFaces() const {
  KXTList<R<KXTop1Item>> out;
  GetTopBordersLevel(3, out, 1);
  return out;
}

void KXTop1SolidSet::GetEdges(KXTList<R<KXTop1Item>>& list) const { GetTopBordersLevel(5, list, 1); }

void KXTop1SolidSet::Get3DBox(KXDBox& box) const {
  box = KXDBox();
  for (R<KXTop1Item> const& b : _borders) {
    KXTop1Item* s = b.Get();
    if (!s || s->GetTopType() != Solid) continue;
    KXDBox sb;
    s->_As<KXTop1Solid>().Get3DBox(sb);
    box += sb;
  }
}

void KXTop1SolidSet::GetDescription(KXString& out) const {
  KXString text;
  KXTop1Item::GetDescription(text);
  out = u" [ ";
  out += text;
  out += u" , #";
  out += KXString::Format(int(_borders.count));
  out += u" Solids";
  out += u" ] ";
}
