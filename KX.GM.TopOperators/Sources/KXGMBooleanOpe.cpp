// The booleans' shared vocabulary: the records' operations and the names of
// the position codes.

#include "KXGMBooleanOpe.h"

#include <cmath>
#include <vector>

#include "KXError.h"
#include "KXGMBoolean2DOpe.h"
#include "KXGMTopSimplifyOpe.h"
#include "KXTop1Edge.h"
#include "KXTop1Vertex.h"
#include "KXTypeNames.h"

namespace {
char const kSource[] = "KX.GM.TopOperators/Sources/KXGMBooleanOpe";

KXDBox Grown(KXDBox box, double margin) {
  if (box.IsEmpty()) return box;
  box.min = KXDPoint3(box.min.x - margin, box.min.y - margin, box.min.z - margin);
  box.max = KXDPoint3(box.max.x + margin, box.max.y + margin, box.max.z + margin);
  return box;
}

KXDBox BoxOf(KXTop1Item const* item) {
  KXDBox box;
  if (item) item->Get3DBox(box);
  return box;
}
}  // namespace

KX_DEFINE_TYPE(KXGMBooleanOpe, KXGMTopOpe)

KXGMBooleanOpe::KXGMBooleanOpe(R<KXGMFactory> const& factory, R<KXTop1Solid> const& solid,
                               KXTList<R<KXTop1Item>> const& tools, KXGMBooleanOpeType type, short removeInput)
    : KXGMTopOpe(factory), _type(type) {
  SetRemoveInput(removeInput);
  (void)SetSolids(solid, tools);
  Init();
}

KXGMBooleanOpe::KXGMBooleanOpe(R<KXGMFactory> const& factory, R<KXTop1Solid> const& solidA,
                               R<KXTop1Solid> const& solidB, KXGMBooleanOpeType type, short removeInput)
    : KXGMTopOpe(factory), _type(type) {
  SetRemoveInput(removeInput);
  RemoveTopInput();
  AddTopInput(R<KXTop1Item>(solidA.Get()));
  AddTopInput(R<KXTop1Item>(solidB.Get()));
  Init();
}

KXGMBooleanOpe::KXGMBooleanOpe(R<KXGMFactory> const& factory, R<KXTop1SolidSet> const& setA,
                               R<KXTop1SolidSet> const& setB, KXGMBooleanOpeType type, short removeInput)
    : KXGMTopOpe(factory), _type(type) {
  SetRemoveInput(removeInput);
  RemoveTopInput();
  if (type == BOOL_UNION) {
    if (setA.Get()) AddTopInputs(setA->GetSolids());
    if (setB.Get()) AddTopInputs(setB->GetSolids());
  }
  Init();
}

KXGMBooleanOpe::~KXGMBooleanOpe() {
  ClearLists();
  delete _temporaryB;
}

void KXGMBooleanOpe::Init() {
  _rayDirection1 = KXDVector3(0.4472135954999579, 0.5477225575051661, 0.7071067811865476);
  _rayDirection2 = KXDVector3(-0.5477225575051661, 0.7071067811865476, -0.4472135954999579);
  _firstNewTag = -1;
  _lastTentativeEdge = -1;
  _debugMode = 0;
  _run2D = 1;
  MakeDebugMaterials(_factory.Get(), _debugMaterials);
}

int KXGMBooleanOpe::SetBooleanOpeType(KXGMBooleanOpeType type, short removeInput) {
  _type = type;
  SetRemoveInput(removeInput);
  RemoveTopResult();
  return 0;
}

int KXGMBooleanOpe::SetSolids(R<KXTop1Solid> const& solid, KXTList<R<KXTop1Item>> const& tools) {
  if (!solid.Get() || tools.count == 0) return 1;
  RemoveTopInput();
  AddTopInput(R<KXTop1Item>(solid.Get()));
  AddTopInputs(tools);
  RemoveTopResult();
  return 0;
}

char const* KXGMBooleanOpe::_SaveSuffix() const {
  switch (_type) {
    case BOOL_INTER: return "_Bool_Inter";
    case BOOL_UNION: return "_Bool_Union";
    case BOOL_DIFF: return "_Bool_Diff";
    default: return nullptr;
  }
}

int KXGMBooleanOpe::CheckBooleanInputs() {
  if (CheckInputs(-1)) return 1;
  if (_inputs.count < 2) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXGMBooleanOpe.CheckInputs.NotEnoughtInputs");
    return 1;
  }
  if (_inputs[0]->IsTopType(KXTop1Item::Solid) && _inputs[1]->IsTopType(KXTop1Item::Solid)) return 0;
  KXError::SetNonSystemError(kSource, __LINE__, "KXGMBooleanOpe.CheckInputs.InputsAreNotSolids");
  return 1;
}

int KXGMBooleanOpe::RunBoolean() {
  if (!_factory.Get()) return 1;
  if (CheckBooleanInputs()) {
    if (_inputs.count == 1 && (_type == BOOL_UNION || _type == BOOL_DIFF)) {
      R<KXTop1Item> copy = _factory->SmartTopDuplicate(_inputs[0], 1, 0);
      if (!copy.Get()) return 1;
      AddTopResult(copy);
      return 0;
    }
    return 1;
  }
  int const n = _inputs.count;
  // The section run reads the inputs themselves: the unions of overlapping
  // tools made on the way must then leave them in place (the base removes
  // them after the run when asked to).
  _keepToolsForSections = IsBool2D() == 1;
  if (ComputeSolidsB() || !_solidB.Get() || _solidB->GetNbTopBorder() == 0) {
    KXError::SetNonSystemError(kSource, __LINE__, "RunBoolean.ComputeSolidsB_Failed");
    _DiscardFailedRun();
    return 1;
  }
  R<KXTop1Item> const a = _inputs[0];
  _boxA = BoxOf(a.Get());
  if (n == 2) _boxB = BoxOf(_solidB.Get());
  if (_boxA.Intersect(_boxB)) {
    int const code = IsBool2D() ? RunKXBool2D() : RunKXBool();
    if (n != 2 && _temporaryB) _temporaryB->SetTopBorder(KXTList<R<KXTop1Item>>(), KXTList<short>());
    if (code) {
      _DiscardFailedRun();
      if (GetDisplayError()) KXError::Display();
      return 1;
    }
    if (!_debugMode) CleanTopItemsNotInResults();
    RemoveTopInputInResult();
    return 0;
  }
  // Nothing meets: the operands are handed out as they are. With three or
  // more inputs the solids gathered into the temporary second operand (the
  // tools, overlapping ones united) stand for it.
  auto addB = [&]() {
    if (n == 2) {
      AddTopResult(R<KXTop1Item>(_solidB.Get()));
    } else {
      AddTopResults(_toolsOfB);
    }
  };
  switch (_type) {
    case BOOL_UNION:
    case BOOL_ALL:
    case BOOL_UNION_2D:
    case BOOL_ALL_2D:
      AddTopResult(a);
      addB();
      break;
    case BOOL_DIFF:
    case BOOL_DIFF_2D: AddTopResult(a); break;
    default: break;
  }
  if (_temporaryB) _temporaryB->SetTopBorder(KXTList<R<KXTop1Item>>(), KXTList<short>());
  RemoveTopInputInResult();
  return 0;
}

int KXGMBooleanOpe::ComputeSolidsB() {
  if (_inputs.count < 2) {
    KXError::SetNonSystemError(kSource, __LINE__, "ComputeSolidsB.NotEnoughtSolidsInputForBooleanOperation");
    return 0;
  }
  if (_inputs.count == 2) {
    _solidB = R<KXTop1Solid>(&_inputs[1]->_As<KXTop1Solid>());
    _firstNewTag = _factory->GetNewTopTag();
    return 0;
  }
  struct Tool {
    R<KXTop1Item> solid;
    KXDBox box;
  };
  std::vector<Tool> group;
  std::vector<Tool> boxes;
  auto boxOf = [&boxes](KXTop1Item const* item, KXDBox& out) {
    for (Tool const& t : boxes)
      if (t.solid.Get() == item) {
        out = t.box;
        return true;
      }
    return false;
  };
  _boxB = BoxOf(_inputs[1].Get());
  group.push_back({_inputs[1], _boxB});
  boxes.push_back({_inputs[1], _boxB});
  int failed = 0;
  for (int i = 2; i < _inputs.count && !failed; ++i) {
    R<KXTop1Item> const t = _inputs[i];
    KXDBox const b = Grown(BoxOf(t.Get()), 0.1);
    if (!b.Intersect(_boxB)) {
      group.push_back({t, b});
      boxes.push_back({t, b});
      _boxB += b;
      continue;
    }
    std::vector<Tool> meeting, others;
    for (Tool const& g : group) {
      KXDBox gb;
      if (!boxOf(g.solid.Get(), gb)) gb = Grown(BoxOf(g.solid.Get()), 0.1);
      (gb.Intersect(b) ? meeting : others).push_back(g);
    }
    group = others;
    if (meeting.empty()) {
      group.push_back({t, b});
      boxes.push_back({t, b});
      _boxB += b;
      continue;
    }
    KXTList<R<KXTop1Item>> tools;
    for (Tool const& m : meeting) tools.Add(m.solid);
    // Nested operators live on the heap: a deep chain of unions never grows
    // the stack by more than one operator per tool.
    KXGMBooleanOpe* nested = new KXGMBooleanOpe(_factory, R<KXTop1Solid>(&t->_As<KXTop1Solid>()), tools, BOOL_UNION,
                                                _keepToolsForSections ? 0 : GetRemoveInput());
    nested->SetDebugOptions(0, 0);
    int const code = nested->Run();
    KXTList<R<KXTop1Item>> const results = nested->GetResults();
    delete nested;
    if (code || results.count == 0) {
      failed = 1;
      break;
    }
    if (results.count == tools.count + 1) {
      for (Tool const& m : meeting) group.push_back(m);
      group.push_back({t, b});
      boxes.push_back({t, b});
    } else {
      for (R<KXTop1Item> const& r : results) {
        KXDBox rb;
        if (!boxOf(r.Get(), rb)) {
          rb = Grown(BoxOf(r.Get()), 0.1);
          boxes.push_back({r, rb});
        }
        group.push_back({r, rb});
      }
    }
    _boxB += b;
  }
  _firstNewTag = _factory->GetNewTopTag();
  if (failed) return 1;
  delete _temporaryB;
  _temporaryB = new KXTop1Solid();
  _temporaryB->SetTopTag(-1);
  for (Tool const& g : group) {
    KXTop1Item* solid = g.solid.Get();
    if (!solid) continue;
    for (int k = 0; k < solid->GetNbTopBorder(); ++k) {
      R<KXTop1Item> shell;
      short orient = 1;
      solid->GetTopBorder(k, shell, orient);
      _temporaryB->AddTopBorder(shell, orient, 1);
    }
  }
  _toolsOfB.RemoveAll();
  for (Tool const& g : group)
    if (g.solid.Get()) _toolsOfB.Add(g.solid);
  _solidB = R<KXTop1Solid>(_temporaryB);
  return 0;
}

int KXGMBooleanOpe::IsBool2D() {
  if (!_run2D) return 0;
  double firstMin = 0, firstMax = 0;
  KXTList<R<KXTop1Face>> bottoms;
  for (int i = 0; i < _inputs.count; ++i) {
    KXTop1Item* input = _inputs[i].Get();
    double zMin = 0, zMax = 0;
    R<KXTop1Face> bottom;
    if (!input || !input->IsTopType(KXTop1Item::Solid) ||
        !input->_As<KXTop1Solid>().GetZExtrusionInfo(zMin, zMax, bottom) || !bottom.Get())
      return 0;
    if (i == 0) {
      if (zMin + 0.1 > zMax) return 0;
      firstMin = zMin;
      firstMax = zMax;
    } else if (std::fabs(zMax - firstMax) > 0.1 || std::fabs(zMin - firstMin) > 0.1) {
      return 0;
    }
    bottoms.Add(bottom);
  }
  _zTop = firstMax;
  _zBottom = firstMin;
  _sectionFaceA = bottoms[0];
  _sectionFacesB.RemoveAll();
  for (int i = 1; i < bottoms.count; ++i) _sectionFacesB.Add(R<KXTop1Item>(bottoms[i].Get()));
  return 1;
}

int KXGMBooleanOpe::RunKXBool2D() {
  if (!_sectionFaceA.Get() || !_sectionFaceA->IsTopType(KXTop1Item::Face)) {
    _boolError = 2001;
    return 1;
  }
  for (R<KXTop1Item> const& f : _sectionFacesB)
    if (!f.Get() || !f->IsTopType(KXTop1Item::Face)) {
      _boolError = 2002;
      return 1;
    }
  KXTList<R<KXTop1Item>> list;
  list.Add(R<KXTop1Item>(_sectionFaceA.Get()));
  list.Add(_sectionFacesB);
  _factory->SimplifyGeometry(list, 1, 1);
  for (R<KXTop1Item> const& face : list) {
    KXTList<R<KXTop1Item>> edges;
    face->_As<KXTop1Face>().GetEdges(edges);
    for (R<KXTop1Item> const& e : edges)
      if (e.Get()) e->RemoveType(KXString(KXTypeBottom));
  }
  int const mapped = _type >= BOOL_INTER && _type <= BOOL_OUTSIDE ? _type + 10 : _type;
  KXGMBoolean2DOpe* face = new KXGMBoolean2DOpe(_factory, _sectionFaceA, _sectionFacesB, mapped, 0);
  face->SetDebugMode(_debugMode);
  int const code = face->Run();
  KXTList<R<KXTop1Item>> const results = face->GetResults();
  int const faceError = face->GetBoolError();
  face->ClearLists();
  delete face;
  if (code) {
    _boolError = faceError ? faceError : 2000;
    return 1;
  }
  for (R<KXTop1Item> const& r : results) {
    if (!r.Get() || !r->IsTopType(KXTop1Item::Face)) continue;
    KXTop1Face& f = r->_As<KXTop1Face>();
    f.InvertFace();
    R<KXTop1Solid> solid = _factory->CreateSolid_ExtrudeFace(R<KXTop1Face>(&f), _zTop - _zBottom);
    if (!solid.Get()) {
      _boolError = 2003;
      return 1;
    }
    _resultSolids.Add(solid);
    AddTopResult(R<KXTop1Item>(solid.Get()));
  }
  AddInfosInResultWith2D();
  return 0;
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
  for (R<KXTop1Item> const& f : _facesA) _faceBoxesA.Add(Grown(BoxOf(f.Get()), 0.1));
  for (R<KXTop1Item> const& f : _facesB) _faceBoxesB.Add(Grown(BoxOf(f.Get()), 0.1));
}

KXGMBooleanOpe::FaceCurves& KXGMBooleanOpe::_FaceCache(R<KXTop1Face> const& face) {
  auto found = _faceCurves.find(face->GetTopTag());
  if (found == _faceCurves.end()) {
    FaceCurves fc;
    face->Get2DBox(fc.box2D);
    fc.box2D = Grown(fc.box2D, 0.1);
    fc.box2D.min.z = -0.1;
    fc.box2D.max.z = 0.1;
    face->GetGeomCurves2DInfo(fc.curves, fc.limits, fc.senses, 0);
    found = _faceCurves.emplace(face->GetTopTag(), fc).first;
  }
  return found->second;
}

int KXGMBooleanOpe::IsNotOnFace(KXDPoint2 point, int, R<KXTop1Face> const& face, R<KXTop1Item>& on,
                                double tolerance) {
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

int KXGMBooleanOpe::IsNotOnWire(KXDPoint2 point, R<KXTop1Wire> const& wire, R<KXTop1Item>& on, double tolerance) {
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
  KXTop1Edge& input = reference->_As<KXTop1Edge>();
  R<KXGeomSurf> s0, s1;
  input.GetSurfOn(0, s0);
  input.GetSurfOn(1, s1);
  int const index = s0.Get() && s0.Get() == surface.Get() ? 0 : (s1.Get() && s1.Get() == surface.Get() ? 1 : -1);
  if (index < 0) return 0;
  short side = 0, faces[2] = {0, 0}, wires[2] = {0, 0};
  if (!GetEdgeSenses(reference, first, side, faces, wires)) return 0;
  return faces[index] == 10 || faces[index] == -10 ? 1 : 0;
}

int KXGMBooleanOpe::IsNotOnSolid(KXDPoint3 point, int first, R<KXTop1Item>& on, double tolerance, int primaryRay) {
  KXDVector3 const d = primaryRay ? _rayDirection1 : _rayDirection2;
  KXDBox ray;
  ray += point;
  ray += point + d * 1000000000.0;
  KXTList<R<KXTop1Item>> const& faces = first ? _facesA : _facesB;
  KXTList<KXDBox> const& boxes = first ? _faceBoxesA : _faceBoxesB;
  on = nullptr;
  int crossings = 0;
  // Along the first direction, a ray that grazes a border (counted once per
  // face there) or lies in a surface gives no reliable parity: the second
  // direction decides.
  auto again = [&]() {
    if (!primaryRay) {
      on = nullptr;
      return 0;
    }
    return IsNotOnSolid(point, first, on, tolerance, 0);
  };
  for (int i = 0; i < faces.count && i < boxes.count; ++i) {
    KXTop1Item* item = faces[i].Get();
    if (!item || !boxes[i].Intersect(ray)) continue;
    KXTop1Face& face = item->_As<KXTop1Face>();
    R<KXGeomSurf> surface;
    short sense = 1;
    face.GetSurfRep(surface, sense);
    if (!surface.Get()) continue;
    KXTList<KXDPoint2> uvs;
    KXTList<double> ts;
    int const answer = surface->IntersectRay(point, d, uvs, ts);
    if (answer == 1) {
      for (int k = 0; k < uvs.count && k < ts.count; ++k) {
        R<KXTop1Item> border;
        int const r = IsNotOnFace(uvs[k], 0, R<KXTop1Face>(&face), border, tolerance * 0.5);
        if (r == 1) {
          if (ts[k] < tolerance) {
            on = R<KXTop1Item>(&face);
            return 0;
          }
          ++crossings;
        } else if (r == 0) {
          if (ts[k] < tolerance) {
            on = border;
            return 0;
          }
          return again();
        }
      }
    } else if (answer == 2) {
      R<KXTop1Item> border;
      KXDPoint2 const start = uvs.count ? uvs[0] : KXDPoint2(0, 0);
      if (IsNotOnFace(start, 0, R<KXTop1Face>(&face), border, tolerance) == 0) {
        on = border;
        return 0;
      }
      if (primaryRay) return again();
    }
  }
  return crossings % 2 ? 1 : -1;
}

void KXGMBooleanOpe::ClassInputVertices(R<KXTop1Solid> const& solid, KXDBox otherBox,
                                        R<KXTop1Solid> const& otherSolid, int first) {
  if (!solid.Get()) return;
  KXTList<R<KXTop1Item>> vertices;
  solid->GetVertices(vertices);
  R<KXTop1Item> const other(otherSolid.Get());
  for (R<KXTop1Item> const& v : vertices) {
    if (!v.Get()) continue;
    KXGMBoolInfo info;
    info.SetInitBool(v);
    info.Set(ON_VERTEX, v, first);
    int const otherSide = first ? 0 : 1;
    KXDBox box;
    v->Get3DBox(box);
    if (!box.Intersect(otherBox)) {
      info.Set(OUT_SOLID, other, otherSide);
    } else {
      KXDPoint3 p;
      v->_As<KXTop1Vertex>().Get3DPosition(0, p);
      R<KXTop1Item> on;
      int const r = IsNotOnSolid(p, first ? 0 : 1, on, 0.1, 1);
      if (r == 1) {
        info.Set(IN_SOLID, other, otherSide);
      } else if (r == -1) {
        info.Set(OUT_SOLID, other, otherSide);
      } else if (on.Get()) {
        int const dim = on->GetTopDimension();
        if (dim == 0) info.Set(ON_VERTEX, on, otherSide);
        if (dim == 1) info.Set(ON_EDGE, on, otherSide);
        if (dim == 2) info.Set(ON_FACE, on, otherSide);
      } else {
        info.Set(UNDEF_SOLID, other, otherSide);
      }
    }
    _vertexBoolInfos[v->GetTopTag()] = info;
  }
}

KXGMBooleanOpe::KXGMBoolInfo KXGMBooleanOpe::GetVertexBoolInfo(R<KXTop1Vertex> const& vertex) const {
  auto it = vertex.Get() ? _vertexBoolInfos.find(vertex->GetTopTag()) : _vertexBoolInfos.end();
  if (it == _vertexBoolInfos.end() || it->second.item.Get() != vertex.Get()) return KXGMBoolInfo();
  return it->second;
}

void KXGMBooleanOpe::GetDescriptionTypeTopo(KXGMIntPoec const& record, KXString& text) {
  KXString part;
  GetDescriptionType(record.firstType, part, 1);
  text += part;
  if (record.firstItem.Get()) {
    text += u"_";
    text += KXString::Format(record.firstItem->GetTopTag());
  }
  text += u" & ";
  GetDescriptionType(record.secondType, part, 1);
  text += part;
  if (record.secondItem.Get()) {
    text += u"_";
    text += KXString::Format(record.secondItem->GetTopTag());
  }
}

void KXGMBooleanOpe::GetDescriptionTypeTopo(KXGMIntPoc const& record, KXString& text) {
  GetDescriptionType(record.type, text, 0);
  if (record.item.Get()) {
    text += u"_";
    text += KXString::Format(record.item->GetTopTag());
  }
}

int KXGMBooleanOpe::RunKXBool() {
  KXTList<R<KXTop1Item>> pair;
  pair.Add(_inputs[0]);
  pair.Add(R<KXTop1Item>(_solidB.Get()));
  _factory->SimplifyGeometry(pair, 1, 1);
  KXTop1Solid& a = _inputs[0]->_As<KXTop1Solid>();
  KXTop1Solid& b = *_solidB;
  PrepareFaces();
  if (ComputeEdgeSenses(R<KXTop1Solid>(&a), 1) || ComputeEdgeSenses(_solidB, 0)) {
    KXError::SetApplicativeError(kSource, __LINE__, "RunKXBool.Boolean_KO") << _boolError;
    return 1;
  }
  std::vector<KXDBox> boxesA(_faceBoxesA.begin(), _faceBoxesA.end()), boxesB(_faceBoxesB.begin(), _faceBoxesB.end());
  for (size_t i = 0; i < boxesA.size() && !_boolError; ++i)
    for (size_t j = 0; j < boxesB.size() && !_boolError; ++j)
      if (boxesA[i].Intersect(boxesB[j]))
        ComputeIntersectFaceXFace(R<KXTop1Face>(&_facesA[static_cast<int>(i)]->_As<KXTop1Face>()),
                                  static_cast<int>(i),
                                  R<KXTop1Face>(&_facesB[static_cast<int>(j)]->_As<KXTop1Face>()),
                                  static_cast<int>(j));
  if (!_boolError && _lastTentativeEdge >= 0 && _TouchOnlyAlongEdges()) {
    // The solids meet along edges only: nothing crosses.
    for (KXGMTentativeEdge& t : _tentativeEdges) {
      KXErrorKeepScope keep;
      if (t.edge.Get()) (void)_factory->DelTopology(R<KXTop1Item>(t.edge.Get()));
    }
    _tentativeEdges.clear();
    _lastTentativeEdge = -1;
  }
  if (!_boolError && _lastTentativeEdge >= 0) {
    R<KXTop1Solid> const solidA(&a);
    ClassInputVertices(solidA, _boxB, _solidB, 1);
    ClassInputEdges(solidA, _boxB, _solidB, 1);
    ClassInputVertices(_solidB, _boxA, solidA, 0);
    ClassInputEdges(_solidB, _boxA, solidA, 0);
    int const t = _type % 10;
    MergeCrossVertices();
    SplitInputEdges(1, t == BOOL_INTER || t == BOOL_ALL, t != BOOL_INTER);
    SplitInputEdges(0, t == BOOL_INTER || t == BOOL_DIFF || t == BOOL_ALL, t == BOOL_UNION || t == BOOL_ALL ||
                                                                             t == BOOL_OUTSIDE);
    MergeCrossVertices();
    MergeTentativesEdges();
    // Building: wires, faces, then solids, each while nothing failed.
    CreateWires();
    if (!_boolError) CreateFaces();
    if (!_boolError) CreateSolids();
    // What the inputs carried goes onto the items made, whenever the
    // building stage was entered, even after an error.
    AddInfosInResult();
    if (!_debugMode) CleanResult();
  }
  if (!_boolError && _lastTentativeEdge < 0) {
    // No face of A meets a face of B: the solids are disjoint or nested.
    R<KXTop1Vertex> va, vb;
    a.GetFirstVertex(va);
    b.GetFirstVertex(vb);
    KXDPoint3 pa, pb;
    if (va.Get()) va->Get3DPosition(0, pa);
    if (vb.Get()) vb->Get3DPosition(0, pb);
    R<KXTop1Item> border;
    bool const bInA = vb.Get() && a.IsNotOn(pb, border, 0.1) == 1;
    bool const aInB = va.Get() && b.IsNotOn(pa, border, 0.1) == 1;
    switch (_type) {
      case BOOL_INTER:
      case BOOL_INTER_2D:
        if (bInA)
          AddTopResult(R<KXTop1Item>(&b));
        else if (aInB)
          AddTopResult(_inputs[0]);
        break;
      case BOOL_OUTSIDE:
      case BOOL_OUTSIDE_2D:
        KXError::SetNonSystemError(kSource, __LINE__, "RunKXBool.SolidsNotIntersected");
        return 1;
      case BOOL_DIFF:
      case BOOL_DIFF_2D:
        // A wholly inside the tool leaves nothing.
        if (!aInB) AddTopResult(_inputs[0]);
        break;
      default: AddTopResult(_inputs[0]); break;
    }
    if (_type == BOOL_UNION || _type == BOOL_UNION_2D) {
      if (b.GetTopTag() < 0) {
        AddTopResults(_toolsOfB);
      } else {
        AddTopResult(R<KXTop1Item>(&b));
      }
    }
    return 0;
  }
  if (!_debugMode && !_boolError && _resultSolids.count) {
    KXGMTopSimplifyOpe simplify(_factory);
    for (R<KXTop1Solid> const& s : _resultSolids)
      if (s.Get()) simplify.AddTopInput(R<KXTop1Item>(s.Get()));
    simplify.SetOptions(1, 1, 0);
    if (simplify.RunTopSimplify()) _boolError = 401;
  }
  if (_boolError) {
    KXError::SetApplicativeError(kSource, __LINE__, "RunKXBool.Boolean_KO") << _boolError;
    return 1;
  }
  return 0;
}

bool KXGMBooleanOpe::_FacesOverlapAlong(R<KXTop1Edge> const& edge) {
  if (!edge.Get()) return false;
  for (int k = 0; k < edge->GetNbCurvesRep(); ++k) {
    short orientation = 1;
    R<KXGeomCurve> rep = edge->GetCurveRep(k, orientation);
    if (!rep.Get() || !rep->IsGeomType(KXGeomItem::Curve2D)) continue;
    R<KXGeomSurf> const surface = rep->_As<KXGeomCurve2D>().GetSurface();
    KXDPoint2 p;
    KXDVector2 d;
    if (!surface.Get() || !edge->GetDerivativeOn(0.5, surface, p, d)) continue;
    double const n = std::sqrt(d.x * d.x + d.y * d.y);
    if (n <= 0) continue;
    // A point a little off the edge's middle, on each side in turn.
    for (double side : {0.5, -0.5}) {
      KXDPoint2 const q(p.x - d.y / n * side, p.y + d.x / n * side);
      bool inA = false, inB = false;
      for (int first : {1, 0})
        for (R<KXTop1Item> const& f : first ? _facesA : _facesB) {
          if (!f.Get() || !f->_As<KXTop1Face>().IsSurface(surface)) continue;
          R<KXTop1Item> on;
          if (IsNotOnFace(q, first, R<KXTop1Face>(&f->_As<KXTop1Face>()), on, 0.1) == 1) (first ? inA : inB) = true;
        }
      if (inA && inB) return true;
    }
  }
  return false;
}

int KXGMBooleanOpe::_TouchOnlyAlongEdges() {
  auto onEdge = [](KXGMBoolType c) { return c == ON_EDGE || c == ON_VERTEX; };
  for (KXGMTentativeEdge const& t : _tentativeEdges)
    if (!onEdge(t.records[1].firstType) || !onEdge(t.records[1].secondType)) return 0;
  // Every meeting lies on edges of both solids. Faces of the two that lie on
  // one surface on the same side of such an edge overlap there: the solids
  // share a face and are united through it.
  for (KXGMTentativeEdge const& t : _tentativeEdges)
    if (_FacesOverlapAlong(t.edge)) return 0;
  // Solids that only touch each keep a vertex outside the other and none
  // inside it.
  R<KXTop1Solid> const solidA(&_inputs[0]->_As<KXTop1Solid>());
  ClassInputVertices(solidA, _boxB, _solidB, 1);
  ClassInputVertices(_solidB, _boxA, solidA, 0);
  bool outside = false;
  for (auto const& [tag, info] : _vertexBoolInfos) {
    if (info.firstType == IN_SOLID || info.secondType == IN_SOLID || info.firstType == UNDEF_SOLID ||
        info.secondType == UNDEF_SOLID)
      return 0;
    outside |= info.firstType == OUT_SOLID || info.secondType == OUT_SOLID;
  }
  return outside ? 1 : 0;
}

void KXGMBooleanOpe::_DiscardFailedRun() {
  RemoveTopResult();
  _resultSolids.RemoveAll();
  if (_debugMode || !_factory.Get()) return;
  for (KXGMTentativeEdge const& t : _tentativeEdges) {
    KXErrorKeepScope keep;
    if (t.edge.Get() && _factory->DelTopology(R<KXTop1Item>(t.edge.Get()))) continue;
  }
  _tentativeEdges.clear();
  KXTList<R<KXTop1Item>> solids;
  TopCreatedOfType(solids, KXTop1Item::Solid);
  for (R<KXTop1Item> const& s : solids) {
    KXErrorKeepScope keep;
    if (s.Get() && _factory->DelTopology(s)) continue;
  }
  CleanResult();
}

void KXGMBooleanOpe::ClearLists() {
  _newGeomFaceA.clear();
  _newGeomFaceB.clear();
  _newGeomPairs.clear();
  _facesA.RemoveAll();
  _facesB.RemoveAll();
  _faceBoxesA.RemoveAll();
  _faceBoxesB.RemoveAll();
  _faceCurves.clear();
  _vertexCopies.clear();
  // The record lists go; the curves and edges they belonged to stay listed,
  // with the candidates' classifications, until the operator is destroyed.
  for (auto& entry : _curvePointsA) entry.second.clear();
  for (auto& entry : _curvePointsB) entry.second.clear();
  for (auto& entry : _edgePointsA) entry.second.second.clear();
  for (auto& entry : _edgePointsB) entry.second.second.clear();
  for (KXGMTentativeEdge& t : _tentativeEdges)
    for (KXGMIntPoec& r : t.records) r = KXGMIntPoec();
  if (_temporaryB && !IsInResult(R<KXTop1Item>(_temporaryB))) {
    _temporaryB->SetTopBorder(KXTList<R<KXTop1Item>>(), KXTList<short>());
  }
  if (_solidB.Get() && _inputs.count > 1 && _solidB.Get() != _inputs[1].Get() && _solidB.Get() != _temporaryB &&
      !IsInResult(R<KXTop1Item>(_solidB.Get())) && GetRemoveInput() && _factory.Get()) {
    KXErrorKeepScope keep;
    if (_factory->DelTopology(R<KXTop1Item>(_solidB.Get()))) return;
  }
}

void KXGMBooleanOpe::KXGMBoolInfo::Set(KXGMBoolType type, R<KXTop1Item> const& side, int first) {
  if (first) {
    firstType = type;
    firstItem = side;
  } else {
    secondType = type;
    secondItem = side;
  }
}

void KXGMBooleanOpe::KXGMBoolInfo::SetInitBool(R<KXTop1Item> const& classified) {
  item = classified;
  firstType = secondType = UNDEF;
  firstItem = nullptr;
  secondItem = nullptr;
}

void KXGMBooleanOpe::KXGMIntPoc::Set(double p, double pOnEdge, KXGMBoolType t, R<KXTop1Item> const& i,
                                     R<KXGeomCurve2D> const& c, R<KXGeomCurve2D> const& e) {
  param = p;
  paramOnEdge = pOnEdge;
  type = t;
  item = i;
  curve = c;
  edgeCurve = e;
}

void KXGMBooleanOpe::KXGMIntPoec::SetInit(double p) {
  param = p;
  firstValue1 = firstValue2 = secondValue1 = secondValue2 = kUnset;
  firstType = secondType = UNDEF;
  firstItem = nullptr;
  secondItem = nullptr;
}

void KXGMBooleanOpe::KXGMIntPoec::SetPoec(double value1, double value2, KXGMBoolType type, R<KXTop1Item> const& item,
                                          int first) {
  if (item.Get() && type == ON_EDGE && item->IsTopType(KXTop1Item::Vertex)) type = ON_VERTEX;
  if (first) {
    firstValue1 = value1;
    firstValue2 = value2;
    firstType = type;
    firstItem = item;
  } else {
    secondValue1 = value1;
    secondValue2 = value2;
    secondType = type;
    secondItem = item;
  }
}

void KXGMBooleanOpe::GetDescriptionType(KXGMBoolType const& type, KXString& out, int shortForm) {
  struct Name {
    KXGMBoolType code;
    char16_t const* longForm;
    char16_t const* shortForm;
  };
  static Name const kNames[] = {
      {UNDEF, u"UNDEF", u"??"},           {ON_VERTEX, u"ON_VERTEX", u"ON_V"},
      {ON_VERTEX_ON, u"ON_VERTEX_ON", u"ON_V_ON"}, {IN_EDGE, u"IN_EDGE", u"IN_E"},
      {ON_EDGE, u"ON_EDGE", u"ON_E"},     {CUT_EDGE, u"CUT_EDGE", u"CUT_E"},
      {CONF_EDGE, u"CONF_EDGE", u"CONF_E"}, {ON_EDGE_ON, u"ON_EDGE_ON", u"ON_E_ON"},
      {ON_EDGE_OUT, u"ON_EDGE_OUT", u"ON_E_OU"}, {UNDEF_FACE, u"UNDEF_FACE", u"??_F"},
      {OUT_FACE, u"OUT_FACE", u"OUT_F"},  {IN_FACE, u"IN_FACE", u"IN_F"},
      {ON_FACE, u"ON_FACE", u"ON_F"},     {ON_FACE_OUT, u"ON_FACE_OUT", u"ON_F_O"},
      {OUT_SOLID, u"OUT_SOLID", u"OUT_S"}, {IN_SOLID, u"IN_SOLID", u"IN_S"},
      {UNDEF_SOLID, u"????", u"??"},
  };
  for (Name const& n : kNames)
    if (n.code == type) {
      out = KXString(shortForm ? n.shortForm : n.longForm);
      return;
    }
  out = KXString(shortForm ? u"??" : u"????");
}
