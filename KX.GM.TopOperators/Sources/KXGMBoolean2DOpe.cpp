// The face boolean operator: construction, options, input checks, the
// recording of the input edges in the main face's parameters, the shortcut
// for faces that do not meet, the pipeline's order (with the boxing,
// crossing and cutting of the curves' segments) and the inspection queries.
// The classification of the segments is in KXGMBoolean2DOpe_Segments.cpp,
// the wires and faces in KXGMBoolean2DOpe_Build.cpp.

#include "KXGMBoolean2DOpe.h"

#include <algorithm>

#include "KXError.h"

namespace {
char const kSource[] = "KX.GM.TopOperators/Sources/KXGMBoolean2DOpe";
}

KX_DEFINE_TYPE(KXGMBoolean2DOpe, KXGMTopOpe)

void KXGMBoolean2DOpe::SegmentBoolInfo::Clear() {
  mainItem = nullptr;
  startVertex = nullptr;
  endVertex = nullptr;
  mainClass = toolClass = KXGMBooleanOpe::UNDEF;
  toolItems.RemoveAll();
}

void KXGMBoolean2DOpe::VertexPt2D::Set(KXDPoint2 const& p, R<KXTop1Vertex> const& v) {
  x = p.x;
  y = p.y;
  vertex = v;
  keptVertex = v;
}

KXGMBoolean2DOpe::KXGMBoolean2DOpe(R<KXGMFactory> const& factory, R<KXTop1Face> const& face,
                                   KXTList<R<KXTop1Item>> const& tools, KXGMBooleanOpeType type, short removeInput)
    : KXGMTopOpe(factory), _type(type), _workFace(new KXTop1Face()) {
  SetRemoveInput(removeInput);
  // Refused inputs (no face, no tool) leave the operator without inputs, so
  // that its run fails with "KXGMBoolean2DOpe.CheckInputs.NotEnoughtInputs".
  if (SetFaces(face, tools)) RemoveTopInput();
  Init();
}

KXGMBoolean2DOpe::KXGMBoolean2DOpe(R<KXGMFactory> const& factory, R<KXTop1Face> const& face1,
                                   R<KXTop1Face> const& face2, KXGMBooleanOpeType type, short removeInput)
    : KXGMTopOpe(factory), _type(type), _workFace(new KXTop1Face()) {
  SetRemoveInput(removeInput);
  AddTopInput(R<KXTop1Item>(face1.Get()));
  AddTopInput(R<KXTop1Item>(face2.Get()));
  Init();
}

KXGMBoolean2DOpe::~KXGMBoolean2DOpe() { ClearLists(); }

void KXGMBoolean2DOpe::Init() {
  _addInfosOption = 1;
  _debugMode = 0;
  _overlapOption = 0;
  KXGMBooleanOpe::MakeDebugMaterials(_factory.Get(), _debugMaterials);
}

int KXGMBoolean2DOpe::SetFaces(R<KXTop1Face> const& face, KXTList<R<KXTop1Item>> const& tools) {
  if (!face.Get() || tools.count == 0) return 1;
  RemoveTopInput();
  AddTopInput(R<KXTop1Item>(face.Get()));
  AddTopInputs(tools);
  RemoveTopResult();
  return 0;
}

char const* KXGMBoolean2DOpe::_SaveSuffix() const {
  switch (_type) {
    case KXGMBooleanOpe::BOOL_INTER_2D: return "_Inter2D";
    case KXGMBooleanOpe::BOOL_UNION_2D: return "_Union2D";
    case KXGMBooleanOpe::BOOL_DIFF_2D: return "_Diff2D";
    default: return nullptr;
  }
}

int KXGMBoolean2DOpe::CheckBoolean2DInputs() {
  if (CheckInputs(-1)) return 1;
  for (R<KXTop1Item> const& input : _inputs)
    if (!input->IsTopType(KXTop1Item::Face)) {
      KXError::SetNonSystemError(kSource, __LINE__, "KXGMBoolean2DOpe.CheckInputs.InputsAreNotFaces");
      return 1;
    }
  if (_inputs.count < 2) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXGMBoolean2DOpe.CheckInputs.NotEnoughtInputs");
    return 1;
  }
  if (_type < KXGMBooleanOpe::BOOL_INTER_2D || _type > KXGMBooleanOpe::BOOL_OUTSIDE_2D) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXGMBoolean2DOpe.CheckInputs.InvalidBooleanType");
    return 1;
  }
  return 0;
}

void KXGMBoolean2DOpe::_RecordEdges(R<KXTop1Face> const& face, bool negate) {
  FaceData fd;
  fd.face = face;
  _faces.push_back(fd);
  for (int w = 0; w < face->GetNbTopBorder(); ++w) {
    KXTop1Item* border = face->GetTopBorderItem(w);
    if (!border || !border->IsTopType(KXTop1Item::Wire)) continue;
    KXTop1Wire& wire = border->_As<KXTop1Wire>();
    for (int i = 0; i < wire.GetNbTopEdges(); ++i) {
      R<KXTop1Edge> edge;
      short s = 1;
      wire.GetTopEdge(i, edge, s);
      if (!edge.Get()) continue;
      EdgeData ed;
      ed.edge = edge;
      short t = 1;
      edge->GetCurveRepOn(_mainSurface, ed.curve, t);
      if (ed.curve.Get()) {
        double t0 = 0, t1 = 0;
        edge->GetEdgeLimitOnCrv(R<KXGeomCurve>(ed.curve.Get()), t, t0, t1);
        ed.minParam = t0 < t1 ? t0 : t1;
        ed.maxParam = t0 < t1 ? t1 : t0;
      }
      ed.curveSense = t == -1 ? -1 : 1;
      if (negate) s = static_cast<short>(-s);
      ed.wireSense = s == -1 ? -1 : 1;
      ed.face = face;
      _edgeByTag.emplace(edge->GetTopTag(), static_cast<int>(_edges.size()));
      _edges.push_back(ed);
    }
  }
}

int KXGMBoolean2DOpe::RunBoolean2D() {
  if (!_factory.Get() || CheckBoolean2DInputs()) return 1;
  _PrepareMainAndTools();
  int code = 0;
  if (_ToolsMeetMain()) {
    code = RunKXBool2D();
    if (code) {
      _DiscardFailedRun();
      if (GetDisplayError()) KXError::Display();
    }
  } else {
    code = _RunOnApartFaces();
  }
  RemoveTopInputInResult();
  return code;
}

void KXGMBoolean2DOpe::_PrepareMainAndTools() {
  KXTList<R<KXTop1Item>> list = _inputs;
  _factory->SimplifyGeometry(list, 1, 1);
  _mainFace = R<KXTop1Face>(&_inputs[0]->_As<KXTop1Face>());
  _toolFaces.RemoveAll();
  for (int i = 1; i < _inputs.count; ++i) _toolFaces.Add(R<KXTop1Face>(&_inputs[i]->_As<KXTop1Face>()));
  _mainFace->GetSurfRep(_mainSurface, _mainSurfaceSense);
  // An intersection runs every face's edges backwards, a difference the
  // tools' edges.
  bool const inter = _type == KXGMBooleanOpe::BOOL_INTER_2D;
  bool const diff = _type == KXGMBooleanOpe::BOOL_DIFF_2D;
  _faces.clear();
  _edges.clear();
  _edgeByTag.clear();
  _RecordEdges(_mainFace, inter);
  for (R<KXTop1Face> const& tool : _toolFaces) _RecordEdges(tool, inter || diff);
  for (EdgeData& ed : _edges) {
    if (!ed.curve.Get()) continue;
    ed.curve->Get2DBox(ed.minParam, ed.maxParam, ed.box);
    _faces[_FaceIndex(ed.face.Get())].box += ed.box;
  }
  for (FaceData& fd : _faces) {
    fd.face->GetPoints2D(fd.polygon, 0, 1);
    if (fd.polygon.count) fd.polygon.Add(KXDPoint2(fd.polygon[0]));
  }
}

bool KXGMBoolean2DOpe::_ToolsMeetMain() {
  // The tools' boxes, and whether they overlap one another.
  _mainFaceBox = _faces[0].box;
  _toolFacesBox = KXDBox();
  bool toolsOverlap = false;
  for (size_t i = 1; i < _faces.size(); ++i) {
    if (!toolsOverlap && _toolFacesBox.Intersect(_faces[i].box)) toolsOverlap = true;
    _toolFacesBox += _faces[i].box;
  }
  return toolsOverlap || _mainFaceBox.Intersect(_toolFacesBox);
}

int KXGMBoolean2DOpe::_RunOnApartFaces() {
  // Nothing meets: a union is every face, a difference the main face, and
  // any other operation has nothing to work on.
  if (_type == KXGMBooleanOpe::BOOL_UNION_2D) {
    for (R<KXTop1Item> const& input : _inputs) AddTopResult(input);
    return 0;
  }
  if (_type == KXGMBooleanOpe::BOOL_DIFF_2D) {
    AddTopResult(_inputs[0]);
    return 0;
  }
  KXError::SetNonSystemError(kSource, __LINE__, "RunKXBool.SolidsNotIntersected");
  if (GetDisplayError()) KXError::Display();
  return 1;
}

void KXGMBoolean2DOpe::_DiscardFailedRun() {
  RemoveTopResult();
  if (_debugMode || !_factory.Get()) return;
  _resultFaces.RemoveAll();
  _tentatives.clear();
  _tentativeByTag.clear();
  _tentativeEdges.RemoveAll();
  _newVertices.RemoveAll();
  _wireDepths.clear();
  CleanResult();
}

int KXGMBoolean2DOpe::RunKXBool2D() {
  ReplaceIdenticalCurve2DIn();
  CreateSegmentOnCrv();
  _BoxSegments();
  _IntersectSegments();
  _SplitAndSortSegments();
  if (!_boolError) ClassSegments();
  if (!_boolError) {
    CreateVerticesFrom();
    CreateTentativeEdges();
    MergeNewVertices();
    MergeTentativesEdges();
  }
  if (!_boolError) _BuildResult();
  if (!_debugMode && !_boolError && _resultFaces.count && _SimplifyResultFaces())
    _boolError = KXGMBooleanOpe::kBoolSimplifyFailed;
  return _boolError ? 1 : 0;
}

void KXGMBoolean2DOpe::_BoxSegments() {
  // A segment's box is its first edge's; a segment of no edge meets all.
  for (CurveSegments& cs : _curveSegments) {
    cs.boxes.clear();
    for (SegmentOnCrv const& s : cs.segments) {
      if (s.edges.count) {
        cs.boxes.push_back(_edges[_EdgeIndex(s.edges[0].Get())].box);
      } else {
        cs.boxes.push_back(KXDBox(KXDPoint3(-1e9, -1e9, -1e9), KXDPoint3(1e9, 1e9, 1e9)));
      }
    }
  }
}

void KXGMBoolean2DOpe::_IntersectSegments() {
  // Every pair of segments of different curves whose boxes meet, unless
  // both are edges of one face and overlaps are not asked for.
  int const nCurves = static_cast<int>(_curveSegments.size());
  for (int a = 0; a < nCurves; ++a) {
    for (int k = 0; k < static_cast<int>(_curveSegments[a].segments.size()); ++k) {
      for (int b = a + 1; b < nCurves; ++b) {
        for (int i = 0; i < static_cast<int>(_curveSegments[b].segments.size()); ++i) {
          SegmentOnCrv const& sk = _curveSegments[a].segments[k];
          SegmentOnCrv const& si = _curveSegments[b].segments[i];
          if (!_overlapOption && sk.faces.count && si.faces.count && sk.faces[0].Get() == si.faces[0].Get()) continue;
          if (_curveSegments[a].boxes[k].Intersect2D(_curveSegments[b].boxes[i])) IntersectSegmentsCurve2D(a, k, b, i);
        }
      }
    }
  }
}

void KXGMBoolean2DOpe::_SplitAndSortSegments() {
  // Segments covered in both directions or not at all go; the others are
  // cut at their crossings and sorted along their curve.
  for (CurveSegments& cs : _curveSegments)
    for (int s = static_cast<int>(cs.segments.size()) - 1; s >= 0; --s)
      if (cs.segments[s].sense != 1 && cs.segments[s].sense != -1) cs.segments.erase(cs.segments.begin() + s);
  for (int c = 0; c < static_cast<int>(_curveSegments.size()); ++c) {
    int const n = static_cast<int>(_curveSegments[c].segments.size());
    for (int s = 0; s < n; ++s)
      if (_curveSegments[c].segments[s].cuts.count) SplitSegmentsCurve2D(c, s);
  }
  for (CurveSegments& cs : _curveSegments)
    if (cs.segments.size() > 1)
      std::stable_sort(cs.segments.begin(), cs.segments.end(), [](SegmentOnCrv const& x, SegmentOnCrv const& y) {
        return SortSegmentOnCrvMinMax(x, y, KXObjectRefBase::Null) < 0;
      });
}

void KXGMBoolean2DOpe::_BuildResult() {
  CreateWires();
  if (!_boolError) CreateFaces();
  if (!_boolError && _addInfosOption) AddInfosInResult();
  if (!_debugMode) CleanFaceResult();
}

int KXGMBoolean2DOpe::_SimplifyResultFaces() {
  KXTList<R<KXTop1Item>> faces;
  for (R<KXTop1Face> const& f : _resultFaces) faces.Add(R<KXTop1Item>(f.Get()));
  return _SimplifyMade(faces);
}

void KXGMBoolean2DOpe::ClearLists() {
  _newVertices.RemoveAll();
  _tentativeEdges.RemoveAll();
  for (FaceData& fd : _faces) fd.polygon.RemoveAll();
  for (CurveSegments& cs : _curveSegments) cs.boxes.clear();
  _wireCurves.clear();
  _curveSegments.clear();
  _curveInfos.clear();
}

int KXGMBoolean2DOpe::_EdgeIndex(KXTop1Edge const* edge) const {
  if (!edge) return -1;
  auto it = _edgeByTag.find(edge->GetTopTag());
  return it != _edgeByTag.end() && _edges[it->second].edge.Get() == edge ? it->second : -1;
}

int KXGMBoolean2DOpe::_FaceIndex(KXTop1Face const* face) const {
  for (size_t i = 0; i < _faces.size(); ++i)
    if (_faces[i].face.Get() == face) return static_cast<int>(i);
  return -1;
}

int KXGMBoolean2DOpe::_TentativeIndex(KXTop1Edge const* edge) const {
  if (!edge) return -1;
  auto it = _tentativeByTag.find(edge->GetTopTag());
  return it != _tentativeByTag.end() && _tentatives[it->second].edge.Get() == edge ? it->second : -1;
}

KXGMBoolean2DOpe::KXGMBoolType KXGMBoolean2DOpe::_DropMain() const {
  return _type == KXGMBooleanOpe::BOOL_DIFF_2D || _type == KXGMBooleanOpe::BOOL_INTER_2D ? KXGMBooleanOpe::OUT_FACE
                                                                                          : KXGMBooleanOpe::IN_FACE;
}

KXGMBoolean2DOpe::KXGMBoolType KXGMBoolean2DOpe::_DropTool() const {
  return _type == KXGMBooleanOpe::BOOL_INTER_2D ? KXGMBooleanOpe::OUT_FACE : KXGMBooleanOpe::IN_FACE;
}

// ---------------------------------------------------------------------------
// Inspection

void KXGMBoolean2DOpe::GetDescriptionTypeTopo(SegmentBoolInfo info, KXString& out) const {
  KXString part;
  GetDescriptionType(info.mainClass, part, 1);
  out = part;
  if (info.mainItem.Get()) out = out + KXString(u"_") + KXString::Format(info.mainItem->GetTopTag());
  out = out + KXString(u" & ");
  GetDescriptionType(info.toolClass, part, 1);
  out = out + part;
  if (info.toolItems.count && info.toolItems[0].Get())
    out = out + KXString(u"_") + KXString::Format(info.toolItems[0]->GetTopTag());
}

KXGMBoolean2DOpe::SegmentBoolInfo KXGMBoolean2DOpe::GetEdgeBoolInfo(R<KXTop1Edge> const& edge) const {
  int const i = edge.Get() ? _TentativeIndex(edge.Get()) : -1;
  if (i >= 0) return _tentatives[i].info;
  SegmentBoolInfo none;
  none.uMin = 999.999;
  none.uMax = -999.999;
  return none;
}

KXTList<KXGMBoolean2DOpe::SegmentBoolInfo> KXGMBoolean2DOpe::GetCrv2DSegments(R<KXGeomItem> const& curve) const {
  KXTList<SegmentBoolInfo> out;
  for (CurveInfos const& ci : _curveInfos)
    if (ci.curve.Get() && ci.curve.Get() == curve.Get())
      for (SegmentBoolInfo const& s : ci.infos) out.Add(s);
  return out;
}

KXTList<R<KXGeomItem>> KXGMBoolean2DOpe::GetGeomList() const {
  KXTList<R<KXGeomItem>> out;
  for (CurveInfos const& ci : _curveInfos) out.Add(R<KXGeomItem>(ci.curve.Get()));
  return out;
}

KXTList<R<KXTop1Item>> KXGMBoolean2DOpe::GetTopList() {
  KXTList<R<KXTop1Item>> out;
  // The tentative edges, painted by whether the operation drops them, then
  // the traced wires.
  bool const painted = _type == KXGMBooleanOpe::BOOL_UNION_2D || _type == KXGMBooleanOpe::BOOL_DIFF_2D ||
                       _type == KXGMBooleanOpe::BOOL_INTER_2D;
  for (TentativeEdge const& te : _tentatives) {
    if (!te.edge.Get()) continue;
    out.Add(R<KXTop1Item>(te.edge.Get()));
    if (!painted || !_debugMaterials[3].Get()) continue;
    bool const dropped = _Drops(te.info.mainClass, te.info.toolClass);
    te.edge->SetMaterial(R<KX3DMaterial>(_debugMaterials[dropped ? 3 : 2].Get()));
  }
  for (auto const& wd : _wireDepths)
    if (wd.first.Get()) out.Add(R<KXTop1Item>(wd.first.Get()));
  return out;
}
