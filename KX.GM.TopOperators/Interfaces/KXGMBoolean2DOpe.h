#pragma once
// KXGMBoolean2DOpe: union, intersection and difference of faces lying on one
// surface. The first input is the main face A, the others are the tool
// faces B1 ... Bn. Everything happens in A's surface parameters: the input
// edges' 2D curves are cut into segments at their ends and crossings, each
// segment is classified against A and against the tools
// (KXGMBoolean2DOpe_Segments.cpp), the segments the operation keeps become
// edges, the edges are traced into wires and the wires nested into faces,
// which are the results (KXGMBoolean2DOpe_Build.cpp). The codes of a failed
// run are KXGMBooleanOpe's (KXGMBoolError).
//
// The per-run tables are vectors walked by explicit index; a table that the
// description pairs with another ("same keys, same order") is one vector of
// records here, so nothing depends on a dictionary's order.

#include <unordered_map>
#include <vector>

#include "KX3DMaterial.h"
#include "KXDBox.h"
#include "KXDPoint2.h"
#include "KXGMBooleanOpe.h"
#include "KXGeomCurve2D.h"
#include "KXGeomSurf.h"
#include "KXTop1Edge.h"
#include "KXTop1Face.h"
#include "KXTop1Vertex.h"
#include "KXTop1Wire.h"

class KXGMBoolean2DOpe : public KXGMTopOpe {
  KX_DECLARE_TYPE()

 public:
  typedef KXGMBooleanOpe::KXGMBooleanOpeType KXGMBooleanOpeType;
  typedef KXGMBooleanOpe::KXGMBoolType KXGMBoolType;

  /// One crossing of a segment by a segment of another curve.
  struct IntersectSegSeg {
    double param = 0;
    double otherParam = 0;
    int otherCurve = -1;
    int otherSegment = -1;
  };

  /// A piece of one 2D curve: sense 1 or -1 (the direction its edges run),
  /// 2 (covered in both directions), 0 (not covered).
  struct SegmentOnCrv {
    double uMin = 0;
    double uMax = 0;
    int sense = 0;
    KXTList<R<KXTop1Face>> faces;
    KXTList<R<KXTop1Edge>> edges;
    KXTList<IntersectSegSeg> cuts;
    void Clear() {
      faces.RemoveAll();
      edges.RemoveAll();
    }
  };

  /// A classified segment.
  struct SegmentBoolInfo {
    double uMin = 0;
    double uMax = 0;
    int sense = 0;
    KXGMBoolType mainClass = KXGMBooleanOpe::UNDEF;
    R<KXTop1Item> mainItem;
    KXGMBoolType toolClass = KXGMBooleanOpe::UNDEF;
    KXTList<R<KXTop1Item>> toolItems;
    R<KXTop1Vertex> startVertex;
    R<KXTop1Vertex> endVertex;
    void Clear();
  };

  /// A vertex with its position in A's parameters.
  struct VertexPt2D {
    double x = 0;
    double y = 0;
    R<KXTop1Vertex> vertex;
    R<KXTop1Vertex> keptVertex;
    void Set(KXDPoint2 const& p, R<KXTop1Vertex> const& v);
  };

  KXGMBoolean2DOpe(R<KXGMFactory> const& factory, R<KXTop1Face> const& face, KXTList<R<KXTop1Item>> const& tools,
                   KXGMBooleanOpeType type, short removeInput);
  KXGMBoolean2DOpe(R<KXGMFactory> const& factory, R<KXTop1Face> const& face1, R<KXTop1Face> const& face2,
                   KXGMBooleanOpeType type, short removeInput);
  ~KXGMBoolean2DOpe() override;

  void Init();
  void SetOverlapOption(int value) { _overlapOption = value; }
  void SetAddInfosOption(int value) { _addInfosOption = value; }
  void SetDebugMode(int value) { _debugMode = value; }
  KXGMBooleanOpeType GetBooleanOpeType() const { return _type; }
  /// The code of a failed run (KXGMBooleanOpe::KXGMBoolError), 0 after a good one.
  int GetBoolError() const { return _boolError; }
  /// 1 for a null face or an empty tool list (nothing changed).
  [[nodiscard]] int SetFaces(R<KXTop1Face> const& face, KXTList<R<KXTop1Item>> const& tools);

  /// The run called by the base: checks, prepares, runs the pipeline.
  [[nodiscard]] int RunBoolean2D();
  [[nodiscard]] int CheckBoolean2DInputs();
  [[nodiscard]] int RunKXBool2D();
  void ClearLists();

  // Stages of the segments and their classification.
  void ReplaceIdenticalCurve2DIn();
  void CreateSegmentOnCrv();
  void IntersectSegmentsCurve2D(int a, int k, int b, int i);
  void SplitSegmentsCurve2D(int curve, int segment);
  void ClassSegments();
  int IsInOutFace(int faceIndex, R<KXTop1Face> const& face, KXDPoint2 const& point, R<KXTop1Item>& border,
                  KXTList<R<KXGeomItem>>& curves, KXTList<double>& limits, KXTList<short>& senses,
                  KXDBox const& box, double tol) const;
  /// Where a point lies against a lone wire on its support: 1 inside, -1
  /// outside, 0 on it (border: the edge or vertex).
  int ClassifyInWire(KXDPoint2 point, R<KXTop1Wire> const& wire, R<KXTop1Item>& border, double tol);

  // Stages of the result.
  void CreateVerticesFrom();
  void CreateTentativeEdges();
  void MergeNewVertices();
  void MergeTentativesEdges();
  void CreateWires();
  void CreateFaces();
  void AddInfosInResult();

  // Comparisons (the context is not read).
  static int SortSegmentOnCrvMinMax(SegmentOnCrv const& a, SegmentOnCrv const& b, KXObjectRefBase const&);
  static int SortIntersectSegSegMinMax(IntersectSegSeg const& a, IntersectSegSeg const& b, KXObjectRefBase const&);
  static int SortVxPt2D_UV(VertexPt2D const& a, VertexPt2D const& b, KXObjectRefBase const&);
  static int CompareDouble(double const& a, double const& b, KXObjectRefBase const&);

  // Inspection, valid after a run until ClearLists or destruction.
  static void GetDescriptionType(KXGMBoolType const& type, KXString& out, int shortForm) {
    KXGMBooleanOpe::GetDescriptionType(type, out, shortForm);
  }
  void GetDescriptionTypeTopo(SegmentBoolInfo info, KXString& out) const;
  SegmentBoolInfo GetEdgeBoolInfo(R<KXTop1Edge> const& edge) const;
  KXTList<SegmentBoolInfo> GetCrv2DSegments(R<KXGeomItem> const& curve) const;
  KXTList<R<KXGeomItem>> GetGeomList() const;
  KXTList<R<KXTop1Item>> GetTopList();
  KXTList<R<KXTop1Face>> const& GetResultFaces() const { return _resultFaces; }

 protected:
  char const* _SaveSuffix() const override;

 private:
  /// What the driver records for one input edge.
  struct EdgeData {
    R<KXTop1Edge> edge;
    R<KXGeomCurve2D> curve;
    double minParam = 0;
    double maxParam = 0;
    short curveSense = 1;
    short wireSense = 1;
    R<KXTop1Face> face;
    KXDBox box;
  };
  struct FaceData {
    R<KXTop1Face> face;
    KXDBox box;
    KXTList<KXDPoint2> polygon;
  };
  struct CurveSegments {
    R<KXGeomCurve2D> curve;
    std::vector<SegmentOnCrv> segments;
    std::vector<KXDBox> boxes;
  };
  struct CurveInfos {
    R<KXGeomCurve2D> curve;
    std::vector<SegmentBoolInfo> infos;
  };
  struct TentativeEdge {
    R<KXTop1Edge> edge;
    SegmentBoolInfo info;
    short useFlag = 0;
  };
  struct WireCurves {
    KXTList<R<KXGeomItem>> curves;
    KXTList<double> limits;
    KXTList<short> senses;
  };

  /// The state of the wire tracing (KXGMBoolean2DOpe_Build.cpp).
  struct WireTracing;
  /// How the tracing goes on after looking for the chain's next edge.
  enum class TraceStep { kTake, kRestart, kStop };
  /// Each result wire's sample points and box.
  struct WireSamples {
    std::vector<std::vector<KXDPoint2>> points;
    std::vector<KXDBox> boxes;
  };

  // The run (KXGMBoolean2DOpe.cpp).
  void _PrepareMainAndTools();
  bool _ToolsMeetMain();
  int _RunOnApartFaces();
  void _BoxSegments();
  void _IntersectSegments();
  void _SplitAndSortSegments();
  void _BuildResult();
  [[nodiscard]] int _SimplifyResultFaces();

  // Segments (KXGMBoolean2DOpe_Segments.cpp).
  struct DistinctCurve;
  static void _MatchEqualCurves(std::vector<DistinctCurve>& distinct);
  /// Puts the edge on an equal curve, its limits projected there.
  void _MoveOntoCurve(EdgeData& edge, R<KXGeomCurve2D> const& replacement);
  static void _CutAtEdgeEnds(std::vector<SegmentOnCrv>& segments);
  /// Whether the operation drops a segment classified so.
  bool _Drops(KXGMBoolType mainClass, KXGMBoolType toolClass) const;
  SegmentBoolInfo _SegmentInfo(SegmentOnCrv const& segment) const;
  void _ClassifySegment(SegmentOnCrv const& segment, std::vector<WireCurves>& lists, R<KXGeomCurve2D> const& curve,
                        SegmentBoolInfo& info);
  void _ClassifyAgainstMain(SegmentOnCrv const& segment, KXDPoint2 const& M, double tol, WireCurves& list,
                            SegmentBoolInfo& info);
  void _ClassifyOnToolBorder(SegmentOnCrv const& segment, KXDPoint2 const& M, double tol,
                             std::vector<WireCurves>& lists, KXTList<R<KXTop1Item>> const& foreign,
                             SegmentBoolInfo& info);
  void _ClassifyAgainstTools(KXDPoint2 const& M, double tol, std::vector<WireCurves>& lists, SegmentBoolInfo& info);
  int _IsInOutFaceAt(size_t face, KXDPoint2 const& point, R<KXTop1Item>& border, WireCurves& list,
                     double tol) const;
  static void _SetInsideTool(SegmentBoolInfo& info, R<KXTop1Face> const& tool);
  bool _BordersRunOpposite(R<KXTop1Item> const& previous, R<KXTop1Face> const& previousFace,
                           R<KXTop1Item> const& border, R<KXTop1Face> const& face, KXDPoint2 const& M) const;

  // Wires and faces (KXGMBoolean2DOpe_Build.cpp).
  void _FailWires(KXGMBooleanOpe::KXGMBoolError code, char const* key, int line);
  KXTop1Vertex* _EndOf(int tentative) const;
  void _LinkUsableEdges(WireTracing& tracing);
  int _CheckLinks(WireTracing const& tracing);
  bool _StartWireChain(WireTracing& tracing);
  void _CloseWireChain(WireTracing& tracing);
  TraceStep _NextWireEdge(WireTracing& tracing, int& next);
  /// Of the free edges leaving the current vertex, the one the chain takes;
  /// -1 for none (anyFree: whether any was free).
  int _SharpestTurn(WireTracing const& tracing, std::vector<int> const& leaving, bool& anyFree);
  int _DeleteUnusedTentatives();
  std::vector<KXDPoint2> _SamplePoints(KXTop1Wire& wire) const;
  WireSamples _SampleWires();
  bool _WireWithin(size_t a, size_t b, WireSamples const& samples);
  std::vector<std::vector<size_t>> _NestWires(WireSamples const& samples);
  void _MakeFaces(std::vector<std::vector<size_t>> const& inside);
  void _CheckFaces();
  void _ReplaceMergedVertices(std::unordered_map<int, R<KXTop1Vertex>> const& merged);
  void _InheritFromInputEdges(KXTop1Edge& edge);

  void _RecordEdges(R<KXTop1Face> const& face, bool negate);
  int _EdgeIndex(KXTop1Edge const* edge) const;
  int _FaceIndex(KXTop1Face const* face) const;
  KXGMBoolType _DropMain() const;
  KXGMBoolType _DropTool() const;
  int _TentativeIndex(KXTop1Edge const* edge) const;
  /// The copy of an input vertex on the main surface, or null.
  R<KXTop1Vertex> _CopyOf(KXTop1Vertex const* vertex) const;
  bool _BorderDirection(R<KXTop1Item> const& item, R<KXTop1Face> const& face, KXDPoint2 const& m,
                        KXDVector2& out) const;
  int _SourceAnswer(R<KXTop1Face> const& result, R<KXTop1Face> const& source, bool main) const;
  /// Deletes what a failed run made (unless debugging) and releases the results.
  void _DiscardFailedRun();

  KXGMBooleanOpeType _type = KXGMBooleanOpe::BOOL_UNION_2D;
  int _addInfosOption = 1;
  KXGMBooleanOpe::KXGMBoolError _boolError = KXGMBooleanOpe::kBoolNoError;
  int _debugMode = 0;
  int _overlapOption = 0;
  KXObjectDeleteHandler<KXTop1Face> _workFace;
  R<KXTop1Face> _mainFace;
  KXTList<R<KXTop1Face>> _toolFaces;
  R<KXGeomSurf> _mainSurface;
  short _mainSurfaceSense = 1;
  KXDBox _mainFaceBox;
  KXDBox _toolFacesBox;
  std::vector<FaceData> _faces;
  std::vector<EdgeData> _edges;
  /// Positions in _edges and _tentatives by the edge's topology tag.
  std::unordered_map<int, int> _edgeByTag;
  std::unordered_map<int, int> _tentativeByTag;
  std::vector<CurveSegments> _curveSegments;
  std::vector<CurveInfos> _curveInfos;
  KXTList<R<KXTop1Item>> _newVertices;
  KXTList<R<KXTop1Item>> _tentativeEdges;
  std::vector<std::pair<R<KXTop1Vertex>, R<KXTop1Vertex>>> _vertexCopies;
  std::unordered_map<int, int> _copyByTag;
  std::vector<TentativeEdge> _tentatives;
  std::vector<std::pair<R<KXTop1Wire>, short>> _wireDepths;
  std::unordered_map<int, WireCurves> _wireCurves;
  KXTList<R<KXTop1Face>> _resultFaces;
  KXObjectCounterHandler<KX3DMaterial> _debugMaterials[4];
};
