// The solid boolean's driver: construction and options, the input checks,
// the run (operands whose boxes do not meet are handed out as they are),
// the second operand made of the tools, the section run for vertical
// extrusions of one height, the 3D pipeline's order of stages, and the
// clean-up of a failed run. The stages live beside it: the point and input
// classification in KXGMBooleanOpe_Classify.cpp, the face intersections in
// KXGMBooleanOpe_Intersect.cpp, the candidate edges in
// KXGMBooleanOpe_Candidates.cpp, the wires, faces and solids in
// KXGMBooleanOpe_Build.cpp and what the result inherits in
// KXGMBooleanOpe_Info.cpp.

#include "KXGMBooleanOpe.h"

#include <cmath>
#include <memory>
#include <vector>

#include "KXError.h"
#include "KXGMBoolean2DOpe.h"
#include "KXTop1Edge.h"
#include "KXTop1Vertex.h"
#include "KXTypeNames.h"

namespace {
char const kSource[] = "KX.GM.TopOperators/Sources/KXGMBooleanOpe";

/// The margin by which the tools' boxes are grown before they are compared.
constexpr double kToolMargin = 0.1;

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
  // Refused inputs (no solid, no tool) leave the operator without inputs,
  // so that its run fails with "KXGMBooleanOpe.CheckInputs.NotEnoughtInputs".
  if (SetSolids(solid, tools)) RemoveTopInput();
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

KXGMBooleanOpe::KXGMBooleanOpeType KXGMBooleanOpe::SolidOperation(KXGMBooleanOpeType type) {
  return type >= BOOL_INTER_2D && type <= BOOL_OUTSIDE_2D ? type - (BOOL_INTER_2D - BOOL_INTER) : type;
}

KXGMBooleanOpe::KXGMBooleanOpeType KXGMBooleanOpe::FaceOperation(KXGMBooleanOpeType type) {
  return type >= BOOL_INTER && type <= BOOL_OUTSIDE ? type + (BOOL_INTER_2D - BOOL_INTER) : type;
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

// ---------------------------------------------------------------------------
// The run

int KXGMBooleanOpe::RunBoolean() {
  if (!_factory.Get()) return 1;
  if (CheckBooleanInputs()) return _RunOnSingleInput();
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
  _boxA = BoxOf(_inputs[0].Get());
  if (n == 2) _boxB = BoxOf(_solidB.Get());
  return _boxA.Intersect(_boxB) ? _RunOnMeetingOperands(n) : _HandOutApartOperands(n);
}

int KXGMBooleanOpe::_RunOnSingleInput() {
  // A union or difference of one solid is that solid: a copy of it is the
  // result, and the check's message stays in the error list.
  if (_inputs.count != 1 || (_type != BOOL_UNION && _type != BOOL_DIFF)) return 1;
  R<KXTop1Item> copy = _factory->SmartTopDuplicate(_inputs[0], 1, 0);
  if (!copy.Get()) return 1;
  AddTopResult(copy);
  return 0;
}

int KXGMBooleanOpe::_RunOnMeetingOperands(int inputCount) {
  int const code = IsBool2D() ? RunKXBool2D() : RunKXBool();
  if (inputCount != 2) _ReleaseTemporaryB();
  if (code) {
    _DiscardFailedRun();
    if (GetDisplayError()) KXError::Display();
    return 1;
  }
  if (!_debugMode) CleanTopItemsNotInResults();
  RemoveTopInputInResult();
  return 0;
}

int KXGMBooleanOpe::_HandOutApartOperands(int inputCount) {
  // Nothing meets: the operands are handed out as they are. With three or
  // more inputs the solids gathered into the temporary second operand (the
  // tools, overlapping ones united) stand for it.
  R<KXTop1Item> const a = _inputs[0];
  switch (SolidOperation(_type)) {
    case BOOL_UNION:
    case BOOL_ALL:
      AddTopResult(a);
      if (inputCount == 2)
        AddTopResult(R<KXTop1Item>(_solidB.Get()));
      else
        AddTopResults(_toolsOfB);
      break;
    case BOOL_DIFF: AddTopResult(a); break;
    default: break;
  }
  _ReleaseTemporaryB();
  RemoveTopInputInResult();
  return 0;
}

void KXGMBooleanOpe::_ReleaseTemporaryB() {
  // The temporary operand only borrows the tools' shells.
  if (_temporaryB) _temporaryB->SetTopBorder(KXTList<R<KXTop1Item>>(), KXTList<short>());
}

// ---------------------------------------------------------------------------
// The second operand

int KXGMBooleanOpe::ComputeSolidsB() {
  if (_inputs.count < 2) {
    KXError::SetNonSystemError(kSource, __LINE__, "ComputeSolidsB.NotEnoughtSolidsInputForBooleanOperation");
    return 1;
  }
  if (_inputs.count == 2) {
    _solidB = R<KXTop1Solid>(&_inputs[1]->_As<KXTop1Solid>());
    _firstNewTag = _factory->GetNewTopTag();
    return 0;
  }
  std::vector<ToolBox> group;
  int const failed = _GroupTools(group);
  _firstNewTag = _factory->GetNewTopTag();
  if (failed) return 1;
  _GatherToolShells(group);
  return 0;
}

int KXGMBooleanOpe::_GroupTools(std::vector<ToolBox>& group) {
  // Every tool or union met so far with its grown box.
  std::vector<ToolBox> boxes;
  _boxB = BoxOf(_inputs[1].Get());
  group.push_back({_inputs[1], _boxB});
  boxes.push_back({_inputs[1], _boxB});
  for (int i = 2; i < _inputs.count; ++i)
    if (_AddTool(_inputs[i], group, boxes)) return 1;
  return 0;
}

int KXGMBooleanOpe::_AddTool(R<KXTop1Item> const& tool, std::vector<ToolBox>& group, std::vector<ToolBox>& boxes) {
  KXDBox const box = _Grown(BoxOf(tool.Get()), kToolMargin);
  // The box already recorded for a tool or union, if any.
  auto findBox = [&boxes](KXTop1Item const* item, KXDBox& out) {
    for (ToolBox const& t : boxes)
      if (t.solid.Get() == item) {
        out = t.box;
        return true;
      }
    return false;
  };
  std::vector<ToolBox> meeting;
  if (box.Intersect(_boxB)) {
    std::vector<ToolBox> others;
    for (ToolBox const& g : group) {
      KXDBox gb;
      if (!findBox(g.solid.Get(), gb)) gb = _Grown(BoxOf(g.solid.Get()), kToolMargin);
      (gb.Intersect(box) ? meeting : others).push_back(g);
    }
    group = others;
  }
  if (meeting.empty()) {
    group.push_back({tool, box});
    boxes.push_back({tool, box});
    _boxB += box;
    return 0;
  }
  KXTList<R<KXTop1Item>> united;
  if (_UniteTools(tool, meeting, united)) return 1;
  if (united.count == static_cast<int>(meeting.size()) + 1) {
    // Nothing merged: the tools go back as they were.
    for (ToolBox const& m : meeting) group.push_back(m);
    group.push_back({tool, box});
    boxes.push_back({tool, box});
  } else {
    for (R<KXTop1Item> const& r : united) {
      KXDBox rb;
      if (!findBox(r.Get(), rb)) {
        rb = _Grown(BoxOf(r.Get()), kToolMargin);
        boxes.push_back({r, rb});
      }
      group.push_back({r, rb});
    }
  }
  _boxB += box;
  return 0;
}

int KXGMBooleanOpe::_UniteTools(R<KXTop1Item> const& tool, std::vector<ToolBox> const& meeting,
                                KXTList<R<KXTop1Item>>& united) {
  KXTList<R<KXTop1Item>> tools;
  for (ToolBox const& m : meeting) tools.Add(m.solid);
  // Nested operators live on the heap: a deep chain of unions never grows
  // the stack by more than one operator per tool.
  auto nested = std::make_unique<KXGMBooleanOpe>(_factory, R<KXTop1Solid>(&tool->_As<KXTop1Solid>()), tools,
                                                 BOOL_UNION, _keepToolsForSections ? 0 : GetRemoveInput());
  nested->SetDebugOptions(0, 0);
  int const code = nested->Run();
  united = nested->GetResults();
  nested.reset();
  return code || united.count == 0 ? 1 : 0;
}

void KXGMBooleanOpe::_GatherToolShells(std::vector<ToolBox> const& group) {
  delete _temporaryB;
  _temporaryB = new KXTop1Solid();
  _temporaryB->SetTopTag(-1);
  _toolsOfB.RemoveAll();
  for (ToolBox const& g : group) {
    KXTop1Item* solid = g.solid.Get();
    if (!solid) continue;
    for (int k = 0; k < solid->GetNbTopBorder(); ++k) {
      R<KXTop1Item> shell;
      short orient = 1;
      solid->GetTopBorder(k, shell, orient);
      _temporaryB->AddTopBorder(shell, orient, 1);
    }
    _toolsOfB.Add(g.solid);
  }
  _solidB = R<KXTop1Solid>(_temporaryB);
}

// ---------------------------------------------------------------------------
// The section run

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
  if (!_sectionFaceA.Get() || !_sectionFaceA->IsTopType(KXTop1Item::Face)) return _Fail(kBoolSectionNotFace);
  for (R<KXTop1Item> const& f : _sectionFacesB)
    if (!f.Get() || !f->IsTopType(KXTop1Item::Face)) return _Fail(kBoolToolSectionNotFace);
  _PrepareSections();
  KXTList<R<KXTop1Item>> faces;
  if (_RunSectionBoolean(faces)) return 1;
  for (R<KXTop1Item> const& r : faces) {
    if (!r.Get() || !r->IsTopType(KXTop1Item::Face)) continue;
    if (_ExtrudeSection(r->_As<KXTop1Face>())) return _Fail(kBoolExtrusionFailed);
  }
  AddInfosInResultWith2D();
  return 0;
}

void KXGMBooleanOpe::_PrepareSections() {
  KXTList<R<KXTop1Item>> list;
  list.Add(R<KXTop1Item>(_sectionFaceA.Get()));
  list.Add(_sectionFacesB);
  _factory->SimplifyGeometry(list, 1, 1);
  // The sections' edges are the solids' bottom edges; the faces the section
  // run makes must not inherit that type.
  for (R<KXTop1Item> const& face : list) {
    KXTList<R<KXTop1Item>> edges;
    face->_As<KXTop1Face>().GetEdges(edges);
    for (R<KXTop1Item> const& e : edges)
      if (e.Get()) e->RemoveType(KXString(KXTypeBottom));
  }
}

int KXGMBooleanOpe::_RunSectionBoolean(KXTList<R<KXTop1Item>>& faces) {
  auto face = std::make_unique<KXGMBoolean2DOpe>(_factory, _sectionFaceA, _sectionFacesB, FaceOperation(_type), 0);
  face->SetDebugMode(_debugMode);
  int const code = face->Run();
  faces = face->GetResults();
  int const faceError = face->GetBoolError();
  face->ClearLists();
  face.reset();
  if (!code) return 0;
  _boolError = faceError ? static_cast<KXGMBoolError>(faceError) : kBoolSectionRunFailed;
  return 1;
}

int KXGMBooleanOpe::_ExtrudeSection(KXTop1Face& section) {
  section.InvertFace();
  R<KXTop1Solid> solid = _factory->CreateSolid_ExtrudeFace(R<KXTop1Face>(&section), _zTop - _zBottom);
  if (!solid.Get()) return 1;
  _resultSolids.Add(solid);
  AddTopResult(R<KXTop1Item>(solid.Get()));
  return 0;
}

// ---------------------------------------------------------------------------
// The 3D pipeline

int KXGMBooleanOpe::RunKXBool() {
  _PrepareOperands();
  if (ComputeEdgeSenses(R<KXTop1Solid>(&_inputs[0]->_As<KXTop1Solid>()), 1) || ComputeEdgeSenses(_solidB, 0)) {
    KXError::SetApplicativeError(kSource, __LINE__, "RunKXBool.Boolean_KO") << static_cast<int>(_boolError);
    return 1;
  }
  _IntersectFacePairs();
  if (!_boolError && _lastTentativeEdge >= 0 && _TouchOnlyAlongEdges()) _DropTentativeEdges();
  if (!_boolError && _lastTentativeEdge >= 0) {
    _ClassifyInputs();
    _MakeCandidateEdges();
    _BuildResult();
  }
  if (!_boolError && _lastTentativeEdge < 0) return _HandOutUncrossedOperands();
  if (!_debugMode && !_boolError && _resultSolids.count && _SimplifyResultSolids()) _boolError = kBoolSimplifyFailed;
  if (_boolError) {
    KXError::SetApplicativeError(kSource, __LINE__, "RunKXBool.Boolean_KO") << static_cast<int>(_boolError);
    return 1;
  }
  return 0;
}

void KXGMBooleanOpe::_PrepareOperands() {
  KXTList<R<KXTop1Item>> pair;
  pair.Add(_inputs[0]);
  pair.Add(R<KXTop1Item>(_solidB.Get()));
  _factory->SimplifyGeometry(pair, 1, 1);
  PrepareFaces();
}

void KXGMBooleanOpe::_IntersectFacePairs() {
  for (int i = 0; i < _facesA.count && i < _faceBoxesA.count && !_boolError; ++i)
    for (int j = 0; j < _facesB.count && j < _faceBoxesB.count && !_boolError; ++j)
      if (_faceBoxesA[i].Intersect(_faceBoxesB[j]))
        ComputeIntersectFaceXFace(R<KXTop1Face>(&_facesA[i]->_As<KXTop1Face>()), i,
                                  R<KXTop1Face>(&_facesB[j]->_As<KXTop1Face>()), j);
}

void KXGMBooleanOpe::_DropTentativeEdges() {
  // The solids meet along edges only: nothing crosses.
  for (KXGMTentativeEdge& t : _tentativeEdges) _DeleteWorkItem(R<KXTop1Item>(t.edge.Get()));
  _tentativeEdges.clear();
  _lastTentativeEdge = -1;
}

void KXGMBooleanOpe::_ClassifyInputs() {
  R<KXTop1Solid> const solidA(&_inputs[0]->_As<KXTop1Solid>());
  ClassInputVertices(solidA, _boxB, _solidB, 1);
  ClassInputEdges(solidA, _boxB, _solidB, 1);
  ClassInputVertices(_solidB, _boxA, solidA, 0);
  ClassInputEdges(_solidB, _boxA, solidA, 0);
}

void KXGMBooleanOpe::_MakeCandidateEdges() {
  // Which pieces of the input edges the operation keeps: those inside the
  // other solid, those outside it, or both.
  KXGMBooleanOpeType const t = SolidOperation(_type);
  MergeCrossVertices();
  SplitInputEdges(1, t == BOOL_INTER || t == BOOL_ALL, t != BOOL_INTER);
  SplitInputEdges(0, t == BOOL_INTER || t == BOOL_DIFF || t == BOOL_ALL,
                  t == BOOL_UNION || t == BOOL_ALL || t == BOOL_OUTSIDE);
  MergeCrossVertices();
  MergeTentativesEdges();
}

void KXGMBooleanOpe::_BuildResult() {
  // Wires, faces, then solids, each while nothing failed.
  CreateWires();
  if (!_boolError) CreateFaces();
  if (!_boolError) CreateSolids();
  // What the inputs carried goes onto the items made, whenever the
  // building stage was entered, even after an error.
  AddInfosInResult();
  if (!_debugMode) CleanResult();
}

int KXGMBooleanOpe::_HandOutUncrossedOperands() {
  // No face of A meets a face of B: the solids are disjoint or nested.
  R<KXTop1Item> const a = _inputs[0];
  R<KXTop1Item> const b(_solidB.Get());
  bool bInA = false, aInB = false;
  _FindNestedOperand(bInA, aInB);
  switch (SolidOperation(_type)) {
    case BOOL_INTER:
      if (bInA)
        AddTopResult(b);
      else if (aInB)
        AddTopResult(a);
      break;
    case BOOL_OUTSIDE:
      KXError::SetNonSystemError(kSource, __LINE__, "RunKXBool.SolidsNotIntersected");
      return 1;
    case BOOL_DIFF:
      // A wholly inside the tool leaves nothing.
      if (!aInB) AddTopResult(a);
      break;
    default: AddTopResult(a); break;
  }
  if (SolidOperation(_type) == BOOL_UNION) {
    if (b->GetTopTag() < 0)
      AddTopResults(_toolsOfB);
    else
      AddTopResult(b);
  }
  return 0;
}

void KXGMBooleanOpe::_FindNestedOperand(bool& bInA, bool& aInB) const {
  KXTop1Solid& a = _inputs[0]->_As<KXTop1Solid>();
  KXTop1Solid& b = *_solidB;
  R<KXTop1Vertex> va, vb;
  a.GetFirstVertex(va);
  b.GetFirstVertex(vb);
  KXDPoint3 pa, pb;
  if (va.Get()) va->Get3DPosition(0, pa);
  if (vb.Get()) vb->Get3DPosition(0, pb);
  R<KXTop1Item> border;
  bInA = vb.Get() && a.IsNotOn(pb, border, 0.1) == 1;
  aInB = va.Get() && b.IsNotOn(pa, border, 0.1) == 1;
}

int KXGMBooleanOpe::_SimplifyResultSolids() {
  KXTList<R<KXTop1Item>> solids;
  for (R<KXTop1Solid> const& s : _resultSolids) solids.Add(R<KXTop1Item>(s.Get()));
  return _SimplifyMade(solids);
}

int KXGMBooleanOpe::_Fail(KXGMBoolError code) {
  _boolError = code;
  return 1;
}

// ---------------------------------------------------------------------------
// Solids that only touch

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
    for (double side : {0.5, -0.5})
      if (_BothSolidsCover(KXDPoint2(p.x - d.y / n * side, p.y + d.x / n * side), surface)) return true;
  }
  return false;
}

bool KXGMBooleanOpe::_BothSolidsCover(KXDPoint2 const& point, R<KXGeomSurf> const& surface) {
  bool inA = false, inB = false;
  for (int first : {1, 0})
    for (R<KXTop1Item> const& f : first ? _facesA : _facesB) {
      if (!f.Get() || !f->_As<KXTop1Face>().IsSurface(surface)) continue;
      R<KXTop1Item> on;
      if (ClassifyInFace(point, R<KXTop1Face>(&f->_As<KXTop1Face>()), on, 0.1) == 1) (first ? inA : inB) = true;
    }
  return inA && inB;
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

// ---------------------------------------------------------------------------
// Clean-ups

void KXGMBooleanOpe::_DiscardFailedRun() {
  RemoveTopResult();
  _resultSolids.RemoveAll();
  if (_debugMode || !_factory.Get()) return;
  for (KXGMTentativeEdge const& t : _tentativeEdges) _DeleteWorkItem(R<KXTop1Item>(t.edge.Get()));
  _tentativeEdges.clear();
  KXTList<R<KXTop1Item>> solids;
  TopCreatedOfType(solids, KXTop1Item::Solid);
  for (R<KXTop1Item> const& s : solids) _DeleteWorkItem(s);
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
  if (_temporaryB && !IsInResult(R<KXTop1Item>(_temporaryB))) _ReleaseTemporaryB();
  // A union of tools made on the way is the operator's own when the inputs
  // are to be removed.
  if (_solidB.Get() && _inputs.count > 1 && _solidB.Get() != _inputs[1].Get() && _solidB.Get() != _temporaryB &&
      !IsInResult(R<KXTop1Item>(_solidB.Get())) && GetRemoveInput())
    _DeleteWorkItem(R<KXTop1Item>(_solidB.Get()));
}
