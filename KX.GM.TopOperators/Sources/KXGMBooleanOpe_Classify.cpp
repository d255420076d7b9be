// The solid boolean's classification: the point tests (a 2D point against a
// face or a lone wire, a 3D point against a solid by the parity of a ray's
// crossings), the placing of every input vertex against the other solid,
// and the ordered cut points of every input edge.

#include <algorithm>
#include <cmath>
#include <vector>

#include "KXGMBooleanOpe.h"
#include "KXTop1Edge.h"
#include "KXTop1Vertex.h"
#include "KXTop1Wire.h"

namespace {
/// How far the ray of the solid test reaches.
constexpr double kRayLength = 1000000000.0;

KXDBox BoxOf(KXTop1Item const* item) {
  KXDBox box;
  if (item) item->Get3DBox(box);
  return box;
}

/// The position code of a point lying on an item of that dimension.
KXGMBooleanOpe::KXGMBoolType OnCode(int dimension) {
  switch (dimension) {
    case 0: return KXGMBooleanOpe::ON_VERTEX;
    case 1: return KXGMBooleanOpe::ON_EDGE;
    case 2: return KXGMBooleanOpe::ON_FACE;
    default: return KXGMBooleanOpe::UNDEF;
  }
}
}  // namespace

KXDBox KXGMBooleanOpe::_Grown(KXDBox box, double margin) {
  if (box.IsEmpty()) return box;
  box.min = KXDPoint3(box.min.x - margin, box.min.y - margin, box.min.z - margin);
  box.max = KXDPoint3(box.max.x + margin, box.max.y + margin, box.max.z + margin);
  return box;
}

void KXGMBooleanOpe::PrepareFaces() {
  _facesA.RemoveAll();
  _facesB.RemoveAll();
  _faceBoxesA.RemoveAll();
  _faceBoxesB.RemoveAll();
  _faceCurves.clear();
  if (_inputs.count && _inputs[0].Get() && _inputs[0]->IsTopType(KXTop1Item::Solid))
    _facesA = _inputs[0]->_As<KXTop1Solid>().GetFaces();
  if (_solidB.Get()) _facesB = _solidB->GetFaces();
  for (R<KXTop1Item> const& f : _facesA) _faceBoxesA.Add(_Grown(BoxOf(f.Get()), 0.1));
  for (R<KXTop1Item> const& f : _facesB) _faceBoxesB.Add(_Grown(BoxOf(f.Get()), 0.1));
}

// ---------------------------------------------------------------------------
// Points against faces and wires

KXGMBooleanOpe::FaceCurves& KXGMBooleanOpe::_FaceCache(R<KXTop1Face> const& face) {
  auto found = _faceCurves.find(face->GetTopTag());
  if (found == _faceCurves.end()) {
    FaceCurves fc;
    face->Get2DBox(fc.box2D);
    fc.box2D = _Grown(fc.box2D, 0.1);
    fc.box2D.min.z = -0.1;
    fc.box2D.max.z = 0.1;
    face->GetGeomCurves2DInfo(fc.curves, fc.limits, fc.senses, 0);
    found = _faceCurves.emplace(face->GetTopTag(), fc).first;
  }
  return found->second;
}

int KXGMBooleanOpe::ClassifyInFace(KXDPoint2 point, R<KXTop1Face> const& face, R<KXTop1Item>& on, double tolerance) {
  if (!face.Get()) return -1;
  FaceCurves& fc = _FaceCache(face);
  return face->IsInOutFace(point, on, fc.curves, fc.limits, fc.senses, fc.box2D, tolerance, 0);
}

void KXGMBooleanOpe::CacheWireCurves(R<KXTop1Wire> const& wire) {
  if (!wire.Get() || _faceCurves.count(wire->GetTopTag())) return;
  FaceCurves fc;
  fc.box2D = KXDBox(KXDPoint3(-1000000000.0, -1000000000.0, -1000000000.0),
                    KXDPoint3(1000000000.0, 1000000000.0, 1000000000.0));
  wire->GetGeomCurves2DInfo(fc.curves, fc.limits, fc.senses);
  _faceCurves.emplace(wire->GetTopTag(), fc);
}

int KXGMBooleanOpe::ClassifyInWire(KXDPoint2 point, R<KXTop1Wire> const& wire, R<KXTop1Item>& on, double tolerance) {
  if (!wire.Get()) return -1;
  CacheWireCurves(wire);
  FaceCurves& fc = _faceCurves[wire->GetTopTag()];
  // The wire is lent to the scratch face as its only loop for the length of
  // the test, so that a point on it is reported by its edge or vertex.
  R<KXGeomSurf> surface;
  short sense = 1;
  wire->GetSurfSupport(surface, sense);
  _scratchFace.SetExternalLoop(wire);
  _scratchFace.SetSurfRep(surface, sense);
  int const r = _scratchFace.IsInOutFace(point, on, fc.curves, fc.limits, fc.senses, fc.box2D, tolerance, 0);
  _scratchFace.ClearItem(0);
  return r;
}

// ---------------------------------------------------------------------------
// Points against a solid

int KXGMBooleanOpe::ClassifyInSolid(KXDPoint3 point, int first, R<KXTop1Item>& on, double tolerance,
                                    int primaryRay) {
  KXDVector3 const d = primaryRay ? _rayDirection1 : _rayDirection2;
  KXDBox ray;
  ray += point;
  ray += point + d * kRayLength;
  KXTList<R<KXTop1Item>> const& faces = first ? _facesA : _facesB;
  KXTList<KXDBox> const& boxes = first ? _faceBoxesA : _faceBoxesB;
  on = nullptr;
  int crossings = 0;
  for (int i = 0; i < faces.count && i < boxes.count; ++i) {
    KXTop1Item* item = faces[i].Get();
    if (!item || !boxes[i].Intersect(ray)) continue;
    switch (_CastRayThroughFace(item->_As<KXTop1Face>(), point, d, tolerance, primaryRay, crossings, on)) {
      case RayAtFace::kOn: return 0;
      case RayAtFace::kUnreliable:
        // Along the first direction, a ray that grazes a border (counted
        // once per face there) or lies in a surface gives no reliable
        // parity: the second direction decides.
        on = nullptr;
        return primaryRay ? ClassifyInSolid(point, first, on, tolerance, 0) : 0;
      case RayAtFace::kCounted: break;
    }
  }
  return crossings % 2 ? 1 : -1;
}

KXGMBooleanOpe::RayAtFace KXGMBooleanOpe::_CastRayThroughFace(KXTop1Face& face, KXDPoint3 const& point,
                                                              KXDVector3 const& d, double tolerance, int primaryRay,
                                                              int& crossings, R<KXTop1Item>& on) {
  R<KXGeomSurf> surface;
  short sense = 1;
  face.GetSurfRep(surface, sense);
  if (!surface.Get()) return RayAtFace::kCounted;
  KXTList<KXDPoint2> uvs;
  KXTList<double> ts;
  int const answer = surface->IntersectRay(point, d, uvs, ts);
  if (answer == 1) {
    // The ray crosses the surface: each crossing inside the face counts.
    for (int k = 0; k < uvs.count && k < ts.count; ++k) {
      R<KXTop1Item> border;
      int const r = ClassifyInFace(uvs[k], R<KXTop1Face>(&face), border, tolerance * 0.5);
      if (r != 1 && r != 0) continue;
      if (ts[k] < tolerance) {
        on = r == 1 ? R<KXTop1Item>(&face) : border;
        return RayAtFace::kOn;
      }
      if (r == 0) return RayAtFace::kUnreliable;
      ++crossings;
    }
  } else if (answer == 2) {
    // The ray lies in the surface.
    R<KXTop1Item> border;
    KXDPoint2 const start = uvs.count ? uvs[0] : KXDPoint2(0, 0);
    if (ClassifyInFace(start, R<KXTop1Face>(&face), border, tolerance) == 0) {
      on = border;
      return RayAtFace::kOn;
    }
    if (primaryRay) return RayAtFace::kUnreliable;
  }
  return RayAtFace::kCounted;
}

// ---------------------------------------------------------------------------
// Input vertices

void KXGMBooleanOpe::ClassInputVertices(R<KXTop1Solid> const& solid, KXDBox otherBox,
                                        R<KXTop1Solid> const& otherSolid, int first) {
  if (!solid.Get()) return;
  KXTList<R<KXTop1Item>> vertices;
  solid->GetVertices(vertices);
  R<KXTop1Item> const other(otherSolid.Get());
  for (R<KXTop1Item> const& v : vertices)
    if (v.Get()) _vertexBoolInfos[v->GetTopTag()] = _ClassifyInputVertex(v, otherBox, other, first);
}

KXGMBooleanOpe::KXGMBoolInfo KXGMBooleanOpe::_ClassifyInputVertex(R<KXTop1Item> const& vertex,
                                                                  KXDBox const& otherBox,
                                                                  R<KXTop1Item> const& other, int first) {
  KXGMBoolInfo info;
  info.SetInitBool(vertex);
  info.Set(ON_VERTEX, vertex, first);
  int const otherSide = first ? 0 : 1;
  KXDBox box;
  vertex->Get3DBox(box);
  if (!box.Intersect(otherBox)) {
    info.Set(OUT_SOLID, other, otherSide);
    return info;
  }
  KXDPoint3 p;
  vertex->_As<KXTop1Vertex>().Get3DPosition(0, p);
  R<KXTop1Item> on;
  int const r = ClassifyInSolid(p, otherSide, on, 0.1, 1);
  if (r == 1) {
    info.Set(IN_SOLID, other, otherSide);
  } else if (r == -1) {
    info.Set(OUT_SOLID, other, otherSide);
  } else if (!on.Get()) {
    info.Set(UNDEF_SOLID, other, otherSide);
  } else if (KXGMBoolType const code = OnCode(on->GetTopDimension()); code != UNDEF) {
    info.Set(code, on, otherSide);
  }
  return info;
}

KXGMBooleanOpe::KXGMBoolInfo KXGMBooleanOpe::GetVertexBoolInfo(R<KXTop1Vertex> const& vertex) const {
  auto it = vertex.Get() ? _vertexBoolInfos.find(vertex->GetTopTag()) : _vertexBoolInfos.end();
  if (it == _vertexBoolInfos.end() || it->second.item.Get() != vertex.Get()) return KXGMBoolInfo();
  return it->second;
}

// ---------------------------------------------------------------------------
// Input edges

void KXGMBooleanOpe::ClassInputEdges(R<KXTop1Solid> const& solid, KXDBox otherBox, R<KXTop1Solid> const& otherSolid,
                                     int first) {
  if (!solid.Get()) return;
  _RecordInputEdgeEnds(*solid, otherBox, otherSolid, first);
  _AddTentativeEndsOnInputEdges(first);
  _SortInputEdgePoints(first);
}

void KXGMBooleanOpe::_RecordInputEdgeEnds(KXTop1Solid const& solid, KXDBox const& otherBox,
                                          R<KXTop1Solid> const& otherSolid, int first) {
  auto& target = first ? _edgePointsA : _edgePointsB;
  int const own = first ? 1 : 0, other = first ? 0 : 1;
  KXGMBooleanOpeType const operation = SolidOperation(_type);
  bool const keepOutside =
      operation == BOOL_UNION || operation == BOOL_OUTSIDE || (operation == BOOL_DIFF && first);
  KXTList<R<KXTop1Item>> edges;
  solid.GetEdges(edges);
  for (R<KXTop1Item> const& e : edges) {
    if (!e.Get()) continue;
    R<KXTop1Vertex> v0, v1;
    e->_As<KXTop1Edge>().GetVertices(v0, v1, 1);
    KXGMIntPoec start, end;
    start.SetInit(0);
    end.SetInit(1);
    if (BoxOf(e.Get()).Intersect(otherBox)) {
      // The ends as their vertices were placed.
      KXGMBoolInfo const i0 = GetVertexBoolInfo(v0), i1 = GetVertexBoolInfo(v1);
      start.SetPoec(kUnset, kUnset, i0.firstType, i0.firstItem, 1);
      start.SetPoec(kUnset, kUnset, i0.secondType, i0.secondItem, 0);
      end.SetPoec(kUnset, kUnset, i1.firstType, i1.firstItem, 1);
      end.SetPoec(kUnset, kUnset, i1.secondType, i1.secondItem, 0);
    } else if (keepOutside) {
      // Away from the other solid's box: wholly outside it.
      R<KXTop1Item> const outside(otherSolid.Get());
      start.SetPoec(0, kUnset, ON_VERTEX, R<KXTop1Item>(v0.Get()), own);
      start.SetPoec(kUnset, kUnset, OUT_SOLID, outside, other);
      end.SetPoec(0, kUnset, ON_VERTEX, R<KXTop1Item>(v1.Get()), own);
      end.SetPoec(kUnset, kUnset, OUT_SOLID, outside, other);
    } else {
      continue;
    }
    target[e->GetTopTag()] = {e, {start, end}};
  }
}

void KXGMBooleanOpe::_AddTentativeEndsOnInputEdges(int first) {
  auto& target = first ? _edgePointsA : _edgePointsB;
  for (KXGMTentativeEdge const& t : _tentativeEdges)
    for (KXGMIntPoec const& r : t.records) {
      if (r.param <= -1) continue;
      KXGMBoolType const type = first ? r.firstType : r.secondType;
      double const value = first ? r.firstValue1 : r.secondValue1;
      R<KXTop1Item> const& item = first ? r.firstItem : r.secondItem;
      if (type != ON_EDGE || value <= -1 || !item.Get()) continue;
      auto found = target.find(item->GetTopTag());
      if (found == target.end() || found->second.first.Get() != item.Get()) continue;
      KXGMIntPoec copy = r;
      copy.param = value;
      found->second.second.push_back(copy);
    }
}

void KXGMBooleanOpe::_SortInputEdgePoints(int first) {
  // Sorted along the edge; of points nearer than 0.1 along the edge's chord
  // the first stays. A closed edge keeps only its first record.
  for (auto& [tag, entry] : first ? _edgePointsA : _edgePointsB) {
    std::vector<KXGMIntPoec>& list = entry.second;
    std::stable_sort(list.begin(), list.end(),
                     [](KXGMIntPoec const& a, KXGMIntPoec const& b) { return IntPoecSort(a, b) < 0; });
    R<KXTop1Vertex> v0, v1;
    entry.first->_As<KXTop1Edge>().GetVertices(v0, v1, 1);
    KXDPoint3 p, q;
    if (v0.Get()) v0->Get3DPosition(0, p);
    if (v1.Get()) v1->Get3DPosition(0, q);
    double const length = std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
    double const eps = length < 1e-10 ? HUGE_VAL : 0.1 / length;
    std::vector<KXGMIntPoec> kept;
    for (KXGMIntPoec const& r : list)
      if (kept.empty() || std::fabs(r.param - kept.back().param) >= eps) kept.push_back(r);
    list = kept;
  }
}

// ---------------------------------------------------------------------------
// Candidate records

KXGMBooleanOpe::KXGMTentativeEdge const* KXGMBooleanOpe::GetCandidate(R<KXTop1Item> const& edge) {
  if (!edge.Get()) return nullptr;
  auto found = _candidateIndex.find(edge.Get());
  if (found == _candidateIndex.end() || found->second >= _tentativeEdges.size() ||
      _tentativeEdges[found->second].edge.Get() != edge.Get()) {
    _candidateIndex.clear();
    for (size_t i = 0; i < _tentativeEdges.size(); ++i)
      if (_tentativeEdges[i].edge.Get()) _candidateIndex[_tentativeEdges[i].edge.Get()] = i;
    found = _candidateIndex.find(edge.Get());
    if (found == _candidateIndex.end()) return nullptr;
  }
  return &_tentativeEdges[found->second];
}

int KXGMBooleanOpe::IsOnInternalWire(R<KXTop1Edge> const& edge, int first, R<KXGeomSurf> const& surface) {
  KXGMTentativeEdge const* c = GetCandidate(R<KXTop1Item>(edge.Get()));
  if (!c) return 0;
  R<KXTop1Item> reference;
  if (first && c->info.firstType == ON_EDGE)
    reference = c->info.firstItem;
  else if (c->info.secondType == ON_EDGE)
    reference = c->info.secondItem;
  if (!reference.Get() || !reference->IsTopType(KXTop1Item::Edge)) return 0;
  int const index = _SurfaceIndexOn(reference->_As<KXTop1Edge>(), surface);
  if (index < 0) return 0;
  short side = 0, faces[2] = {0, 0}, wires[2] = {0, 0};
  if (!GetEdgeSenses(reference, first, side, faces, wires)) return 0;
  return _IsInnerWireSense(faces[index]) ? 1 : 0;
}
