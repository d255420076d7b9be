// The information the solid boolean carries from its inputs onto the items
// it made (semantic types, polygon sides, naming fathers), and the queries
// through which a run's working data is inspected.

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "KXGMBooleanOpe.h"
#include "KXGenericNaming1.h"
#include "KXTop1Edge.h"
#include "KXTop1Vertex.h"
#include "KXTypeNames.h"

void KXGMBooleanOpe::AddInfosInResult() {
  _AddInfosOnVertices();
  BoolInfoIndex const infos = _AddInfosOnEdges();
  _AddInfosOnFaces(infos);
}

void KXGMBooleanOpe::_AddInfosOnVertices() {
  int const start = GetNewTopTag();
  auto made = [start](KXTop1Item const* item) { return item && item->GetTopTag() >= start; };
  // Every vertex of the result is made by the run: one at the place of an
  // input vertex (of either solid) takes its types, one anywhere else was
  // made along the intersection.
  struct Placed {
    KXDPoint3 p;
    KXTop1Item* vertex;
  };
  std::vector<Placed> inputs;
  for (auto const& entry : _vertexBoolInfos) {
    KXTop1Item* vertex = entry.second.item.Get();
    if (!vertex || !vertex->IsTopType(KXTop1Item::Vertex)) continue;
    Placed placed{KXDPoint3(), vertex};
    vertex->_As<KXTop1Vertex>().Get3DPosition(0, placed.p);
    inputs.push_back(placed);
  }
  std::sort(inputs.begin(), inputs.end(), [](Placed const& a, Placed const& b) { return a.p.x < b.p.x; });
  // The result is built from the candidate edges: their ends are its vertices.
  std::unordered_set<KXTop1Vertex*> seen;
  for (KXGMTentativeEdge const& t : _tentativeEdges) {
    if (!made(t.edge.Get())) continue;
    R<KXTop1Vertex> ends[2];
    t.edge->GetVertices(ends[0], ends[1], 1);
    for (R<KXTop1Vertex> const& v : ends) {
      if (!made(v.Get()) || !seen.insert(v.Get()).second) continue;
      KXDPoint3 p;
      v->Get3DPosition(0, p);
      bool placed = false;
      auto from = std::lower_bound(inputs.begin(), inputs.end(), p.x - 0.1,
                                   [](Placed const& a, double x) { return a.p.x < x; });
      for (auto it = from; it != inputs.end() && it->p.x <= p.x + 0.1; ++it) {
        double const dx = it->p.x - p.x, dy = it->p.y - p.y, dz = it->p.z - p.z;
        if (dx * dx + dy * dy + dz * dz >= 0.01) continue;
        placed = true;
        v->AddAllTypesFrom(R<KXTop1Item>(it->vertex));
      }
      if (!placed) v->AddType(KXString(KXTypeIntersection), 0);
    }
  }
}

KXGMBooleanOpe::BoolInfoIndex KXGMBooleanOpe::_AddInfosOnEdges() {
  int const start = GetNewTopTag();
  // A candidate edge takes the types of the input edges and faces it lies
  // on, and the polygon sides of the edges; lying on no input edge, it was
  // made along the intersection.
  BoolInfoIndex infos;
  for (KXGMTentativeEdge const& t : _tentativeEdges) {
    KXTop1Edge* edge = t.edge.Get();
    if (!edge || t.info.item.Get() != edge) continue;
    infos[edge] = &t.info;
    if (edge->GetTopTag() < start) continue;
    for (int first : {1, 0}) {
      KXGMBoolType const code = first ? t.info.firstType : t.info.secondType;
      R<KXTop1Item> const& item = first ? t.info.firstItem : t.info.secondItem;
      if (code != ON_EDGE && code != ON_FACE) continue;
      edge->AddAllTypesFrom(item);
      if (code == ON_EDGE) edge->AddPolSidesFrom(item);
    }
    if (t.info.firstType != ON_EDGE && t.info.secondType != ON_EDGE) edge->AddType(KXString(KXTypeIntersection), 0);
  }
  return infos;
}

void KXGMBooleanOpe::_AddInfosOnFaces(BoolInfoIndex const& infos) {
  // A result face takes what the input faces it was cut from carry, faces
  // of the first solid first.
  for (R<KXTop1Face> const& r : _resultFaces) {
    KXTop1Face* face = r.Get();
    if (!face) continue;
    R<KXGeomSurf> surface;
    short sense = 1;
    face->GetSurfRep(surface, sense);
    if (!surface.Get()) continue;
    std::vector<KXTop1Face*> origins;
    for (int first : {1, 0})
      for (R<KXTop1Item> const& f : first ? _facesA : _facesB) {
        if (!f.Get() || !f->IsTopType(KXTop1Item::Face)) continue;
        KXTop1Face& source = f->_As<KXTop1Face>();
        if (source.IsSurface(surface) && _OriginAnswer(*face, surface, sense, source, first, infos) == 1)
          origins.push_back(&source);
      }
    for (KXTop1Face* source : origins) {
      R<KXTop1Item> const from(source);
      KXGenericNaming1::AddFather(R<KXTop1Item>(face), from);
      face->AddPolSidesFrom(from);
      face->AddAllTypesFrom(from);
    }
  }
}

void KXGMBooleanOpe::AddInfosInResultWith2D() {}

int KXGMBooleanOpe::_OriginAnswer(KXTop1Face const& result, R<KXGeomSurf> const& surface, short sense,
                                  KXTop1Face const& source, int first, BoolInfoIndex const& infos) const {
  // The two faces are oriented alike on the surface, or oppositely.
  int const o = source.GetGeomRepOrient(R<KXGeomItem>(surface.Get())) == sense ? 1 : -1;
  KXTList<R<KXTop1Item>> edges, sourceEdges;
  KXTList<short> orients, sourceOrients;
  result.GetEdgesWithOrient(edges, orients);
  source.GetEdgesWithOrient(sourceEdges, sourceOrients);
  // The first edge of the result that lies inside the source face, or on one
  // of its edges, decides.
  for (int i = 0; i < edges.count && i < orients.count; ++i) {
    KXTop1Item const* x = edges[i].Get();
    auto found = x ? infos.find(x) : infos.end();
    if (found == infos.end()) continue;
    KXGMBoolInfo const& info = *found->second;
    KXGMBoolType const code = first ? info.firstType : info.secondType;
    KXTop1Item const* item = first ? info.firstItem.Get() : info.secondItem.Get();
    if (!item) continue;
    if (item == &source) {
      if (code == IN_FACE) return 1;
      if (code == OUT_FACE) return -1;
      continue;
    }
    for (int k = 0; k < sourceEdges.count && k < sourceOrients.count; ++k) {
      if (sourceEdges[k].Get() != item) continue;
      int const same = CompareEdgeDirections(x->_As<KXTop1Edge>(), orients[i], item->_As<KXTop1Edge>(),
                                             sourceOrients[k], surface);
      if (same) return same == 1 ? o : -o;
    }
  }
  R<KXTop1Vertex> const vertex = result.GetVertex(0, 0);
  if (!vertex.Get()) return 0;
  KXDPoint2 p;
  vertex->Get2DPosition(surface, p);
  R<KXTop1Item> border;
  return source.IsInOutFace(p, border, 1e-5, 1, 0);
}

int KXGMBooleanOpe::CompareEdgeDirections(KXTop1Edge const& x, short ox, KXTop1Edge const& y, short oy,
                                          R<KXGeomSurf> const& surface) {
  R<KXGeomCurve2D> cx, cy;
  short tx = 1, ty = 1;
  x.GetCurveRepOn(surface, cx, tx);
  y.GetCurveRepOn(surface, cy, ty);
  if (!cx.Get() || !cy.Get()) return 0;
  int const sx = tx * ox, sy = ty * oy;
  if (cx.Get() == cy.Get()) return sx == sy ? 1 : -1;
  KXDPoint2 p, q;
  KXDVector2 dx, dy;
  cx->Get2DDerivative(0, p, dx, nullptr);
  double u = 0;
  if (!cy->ProjectOn(p, u)) return 0;
  cy->Get2DDerivative(u, q, dy, nullptr);
  if (sx == -1) dx = KXDVector2(-dx.x, -dx.y);
  if (sy == -1) dy = KXDVector2(-dy.x, -dy.y);
  return dx.x * dy.x + dx.y * dy.y >= 1e-5 ? 1 : -1;
}

void KXGMBooleanOpe::MakeDebugMaterials(KXGMFactory const* factory,
                                        KXObjectCounterHandler<KX3DMaterial> (&materials)[4]) {
  if (!factory || !factory->GetVisuDebug()) return;
  double const hues[4] = {300, 180, 240, 0};
  for (int i = 0; i < 4; ++i) {
    KX3DMaterial* m = new KX3DMaterial();
    m->hue = static_cast<KXFloat>(hues[i]);
    m->saturation = 1;
    m->diffusion = 0.5f;
    m->opacity = 1;
    materials[i] = m;
  }
}

std::vector<KXGMBooleanOpe::KXGMIntPoc> KXGMBooleanOpe::GetGeomIntList(R<KXGeomItem> const& geometry) const {
  if (!geometry.Get()) return {};
  for (auto const* lists : {&_curvePointsA, &_curvePointsB})
    for (auto const& entry : *lists)
      if (entry.first.Get() == geometry.Get()) return entry.second;
  return {};
}

KXTList<R<KXGeomItem>> KXGMBooleanOpe::GetGeomList() const {
  KXTList<R<KXGeomItem>> out;
  if (_newGeomFaceA.size() != _newGeomFaceB.size()) return out;
  for (size_t i = 0; i < _newGeomFaceA.size(); ++i) {
    out.Add(_newGeomFaceA[i].first);
    if (_newGeomFaceB[i].first.Get() != _newGeomFaceA[i].first.Get()) out.Add(_newGeomFaceB[i].first);
  }
  return out;
}

namespace {

// The position of a new geometry in the maps of A's and B's new curves
// (which pair up by position): its entry in its own map and the entry at
// the same position of the other. Both null when the maps differ in size or
// neither holds it.
using Entry = std::pair<R<KXGeomItem>, R<KXTop1Face>>;

void FindNewGeom(std::vector<Entry> const& ofA, std::vector<Entry> const& ofB, KXGeomItem const* geometry,
                 Entry const*& own, Entry const*& other) {
  own = other = nullptr;
  if (!geometry || ofA.size() != ofB.size()) return;
  for (int side : {1, 0}) {
    auto const& mine = side ? ofA : ofB;
    auto const& theirs = side ? ofB : ofA;
    for (size_t i = 0; i < mine.size(); ++i)
      if (mine[i].first.Get() == geometry) {
        own = &mine[i];
        other = &theirs[i];
        return;
      }
  }
}

}  // namespace

void KXGMBooleanOpe::GetTopFacesFromNewGeom(R<KXGeomItem> const& geometry, R<KXTop1Face>& own,
                                            R<KXTop1Face>& other) const {
  Entry const *mine, *theirs;
  FindNewGeom(_newGeomFaceA, _newGeomFaceB, geometry.Get(), mine, theirs);
  own = mine ? mine->second : nullptr;
  other = theirs ? theirs->second : nullptr;
}

void KXGMBooleanOpe::GetOtherGeomFromNewGeom(R<KXGeomItem> const& geometry, R<KXGeomItem>& other) const {
  Entry const *mine, *theirs;
  FindNewGeom(_newGeomFaceA, _newGeomFaceB, geometry.Get(), mine, theirs);
  other = theirs ? theirs->first : nullptr;
}

KXTList<R<KXTop1Item>> KXGMBooleanOpe::GetTopList(int kind) {
  KXTList<R<KXTop1Item>> out;
  auto list = [&](KXTop1Item* item, int material) {
    if (!item) return;
    out.Add(R<KXTop1Item>(item));
    if (material >= 0 && _debugMaterials[material].Get())
      item->SetMaterial(R<KX3DMaterial>(_debugMaterials[material].Get()));
  };
  if (kind == 2) {
    // The cut input edges in tag order, so that the listing is the same on
    // every run.
    for (int first : {1, 0}) {
      auto const& points = first ? _edgePointsA : _edgePointsB;
      std::vector<int> tags;
      for (auto const& entry : points) tags.push_back(entry.first);
      std::sort(tags.begin(), tags.end());
      for (int tag : tags) list(points.at(tag).first.Get(), first ? 0 : 1);
    }
    int const n = std::min(_lastTentativeEdge + 1, static_cast<int>(_tentativeEdges.size()));
    for (int i = 0; i < n; ++i) list(_tentativeEdges[static_cast<size_t>(i)].edge.Get(), 2);
  } else if (kind == 3) {
    for (KXGMTentativeEdge const& t : _tentativeEdges) {
      if (!t.edge.Get() || t.info.item.Get() != t.edge.Get()) continue;
      bool const leaves = t.info.firstType == ON_FACE_OUT || t.info.firstType == ON_EDGE_OUT ||
                          t.info.secondType == ON_FACE_OUT || t.info.secondType == ON_EDGE_OUT;
      list(t.edge.Get(), leaves ? 3 : 2);
    }
    for (KXGMResultWire const& w : _resultWires) list(w.wire.Get(), -1);
  }
  return out;
}
