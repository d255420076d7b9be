#pragma once
// KXGMBooleanOpe: the solid boolean (union, intersection and difference of
// solids), and the vocabulary it shares with the face boolean: the
// operation types, the position codes with which points, segments, vertices
// and edges are classified against faces and solids, the records in which
// the stages hand positions on, and the codes of a failed run.
//
// A run takes the first input as solid A and makes the second operand B of
// the others. Vertical extrusions of one height are done on their bottom
// sections by the face boolean and extruded back. Otherwise the 3D pipeline
// runs in stages: faces of A and B are intersected into tentative edges
// (KXGMBooleanOpe_Intersect.cpp), the input vertices and edges are
// classified against the other solid (KXGMBooleanOpe_Classify.cpp), the
// input edges are cut into the candidate edges the operation keeps
// (KXGMBooleanOpe_Candidates.cpp), and the candidates are traced into wires,
// faces and checked solids (KXGMBooleanOpe_Build.cpp), which take over what
// the input items carried (KXGMBooleanOpe_Info.cpp).

#include <unordered_map>
#include <vector>

#include "KX3DMaterial.h"
#include "KXDPoint2.h"
#include "KXDPoint3.h"
#include "KXGMTopOpe.h"
#include "KXGeomCurve2D.h"
#include "KXString.h"
#include "KXDBox.h"
#include "KXDVector3.h"
#include "KXTop1Edge.h"
#include "KXTop1Face.h"
#include "KXTop1Item.h"
#include "KXTop1Solid.h"
#include "KXTop1Vertex.h"
#include "KXTop1SolidSet.h"
#include "KXTop1Wire.h"

class KXGMBooleanOpe : public KXGMTopOpe {
  KX_DECLARE_TYPE()

 public:
  /// Operation types: 0 to 4 for solids, 10 to 14 for faces.
  typedef int KXGMBooleanOpeType;
  enum : int {
    BOOL_INTER = 0,
    BOOL_UNION = 1,
    BOOL_DIFF = 2,
    BOOL_ALL = 3,
    BOOL_OUTSIDE = 4,
    BOOL_INTER_2D = 10,
    BOOL_UNION_2D = 11,
    BOOL_DIFF_2D = 12,
    BOOL_ALL_2D = 13,
    BOOL_OUTSIDE_2D = 14,
  };
  /// The solid form (0 to 4) of an operation given in either form (a face
  /// type less 10); any other code as it is.
  static KXGMBooleanOpeType SolidOperation(KXGMBooleanOpeType type);
  /// The face form (10 to 14) of an operation given in either form (a solid
  /// type plus 10); any other code as it is.
  static KXGMBooleanOpeType FaceOperation(KXGMBooleanOpeType type);

  /// Why a run failed (GetBoolError), 0 when it did not. Each code names the
  /// message its stage leaves; a failed 3D pipeline then adds
  /// "RunKXBool.Boolean_KO" with the code.
  enum KXGMBoolError : int {
    kBoolNoError = 0,
    /// An input edge has no curve on the surface of a wire using it
    /// (no message of its own).
    kBoolEdgeWithoutCurveOnWireSurface = 31,
    /// Two faces could not be intersected:
    /// "ComputeIntersectFaceXFace.IntersectionFailed", ".InvalidSolution",
    /// ".ImpairSizeResult" or "ComputeRelimitCurve2D.InputCurveNull".
    kBoolFaceIntersectionFailed = 101,
    /// A candidate edge is used by one wire only, or (face boolean) by none.
    kBoolEdgeUseNotTwo = 321,
    /// An edge used by two wires does not have one curve on each surface.
    kBoolEdgeCurvesNotTwo = 322,
    /// The factory made no face of a wire and its holes.
    kBoolFaceNotMade = 323,
    /// A face of the face boolean is invalid: "CreateFaces.InvalidFaceResult".
    kBoolFaceInvalid2D = 324,
    /// A face of the solid boolean is invalid: "CreateFaces.InvalidFaceResult".
    kBoolFaceInvalid = 329,
    /// A solid is invalid: "CreateSolids.InvalidSolidResult".
    kBoolSolidInvalid = 331,
    /// The simplification of the results failed (its own message).
    kBoolSimplifyFailed = 401,
    /// The face boolean's edge links disagree (checked when debugging above
    /// level 10): "CreateWires.VerticesLinkNotConsistent".
    kBoolLinksStartEndCount = 511,
    kBoolLinksStartNotEnd = 512,
    kBoolLinksNotOneEdge = 513,
    /// A traced chain stops at a vertex: "CreateWires.EdgesWithoutNextEdges".
    kBoolNoNextEdge = 514,
    /// A traced chain runs into a used edge: "CreateWires.NextEdgeAlreadyUsed".
    kBoolNextEdgeUsed = 515,
    /// No free edge is left to start a chain: "CreateWires.Error_518".
    kBoolNoStartEdge = 518,
    /// No turn leads on from a vertex: "CreateWires.FacesResultNonManifold".
    kBoolNonManifold = 519,
    /// The section run's face boolean failed without a code of its own.
    kBoolSectionRunFailed = 2000,
    /// The first section is not a face (no message of its own).
    kBoolSectionNotFace = 2001,
    /// A tool's section is not a face (no message of its own).
    kBoolToolSectionNotFace = 2002,
    /// A face of the section run could not be extruded (no message of its own).
    kBoolExtrusionFailed = 2003,
  };

  /// A position code, a plain 32-bit value so that any number stays a value.
  typedef int32_t KXGMBoolType;
  enum : int32_t {
    UNDEF = 0,
    ON_VERTEX = 1,
    ON_VERTEX_ON = 2,
    IN_EDGE = 10,
    ON_EDGE = 11,
    CUT_EDGE = 12,
    CONF_EDGE = 13,
    ON_EDGE_ON = 14,
    ON_EDGE_OUT = 15,
    UNDEF_FACE = 20,
    OUT_FACE = 21,
    IN_FACE = 22,
    ON_FACE = 23,
    ON_FACE_OUT = 24,
    OUT_SOLID = 30,
    IN_SOLID = 31,
    UNDEF_SOLID = 32,
  };

  /// The marker of a double that carries no value.
  static constexpr double kUnset = -555.555;

  /// The position of an input vertex or candidate edge against both solids.
  struct KXGMBoolInfo {
    KXGMBoolType firstType = UNDEF;
    KXGMBoolType secondType = UNDEF;
    R<KXTop1Item> item;
    R<KXTop1Item> firstItem;
    R<KXTop1Item> secondItem;

    /// The first side when first is non-zero, else the second.
    void Set(KXGMBoolType type, R<KXTop1Item> const& side, int first);
    /// The item with both sides UNDEF and without side items.
    void SetInitBool(R<KXTop1Item> const& classified);
  };

  /// One entry of the relimitation of an intersection curve on a face.
  struct KXGMIntPoc {
    double param = kUnset;
    double paramOnEdge = kUnset;
    KXGMBoolType type = UNDEF;
    R<KXTop1Item> item;
    R<KXGeomCurve2D> curve;
    R<KXGeomCurve2D> edgeCurve;

    void Set(double p, double pOnEdge, KXGMBoolType t, R<KXTop1Item> const& i, R<KXGeomCurve2D> const& c,
             R<KXGeomCurve2D> const& e);
  };

  /// How an end (param 0 or 1) or the middle (kUnset) of a tentative
  /// intersection edge lies on the faces of both solids.
  struct KXGMIntPoec {
    double param = kUnset;
    double firstValue1 = kUnset;
    double firstValue2 = kUnset;
    double secondValue1 = kUnset;
    double secondValue2 = kUnset;
    KXGMBoolType firstType = UNDEF;
    KXGMBoolType secondType = UNDEF;
    R<KXTop1Item> firstItem;
    R<KXTop1Item> secondItem;

    /// param with the four values unset, both codes UNDEF, no items.
    void SetInit(double p);
    /// One side; ON_EDGE with a vertex as item is stored as ON_VERTEX.
    void SetPoec(double value1, double value2, KXGMBoolType type, R<KXTop1Item> const& item, int first);
  };

  /// A solid and its tools (SetSolids).
  KXGMBooleanOpe(R<KXGMFactory> const& factory, R<KXTop1Solid> const& solid, KXTList<R<KXTop1Item>> const& tools,
                 KXGMBooleanOpeType type, short removeInput);
  /// Two solids (a null one is ignored).
  KXGMBooleanOpe(R<KXGMFactory> const& factory, R<KXTop1Solid> const& solidA, R<KXTop1Solid> const& solidB,
                 KXGMBooleanOpeType type, short removeInput);
  /// The solids of two sets, for a union only; any other type leaves the
  /// operator without inputs.
  KXGMBooleanOpe(R<KXGMFactory> const& factory, R<KXTop1SolidSet> const& setA, R<KXTop1SolidSet> const& setB,
                 KXGMBooleanOpeType type, short removeInput);
  ~KXGMBooleanOpe() override;

  void Init();
  /// The type and remove-input option; releases the results.
  int SetBooleanOpeType(KXGMBooleanOpeType type, short removeInput);
  KXGMBooleanOpeType GetBooleanOpeType() const { return _type; }
  /// The code of a failed run (KXGMBoolError), 0 after a good one.
  int GetBoolError() const { return _boolError; }
  KXGMBooleanOpe& SetRun2D(int value) {
    _run2D = value;
    return *this;
  }
  KXGMBooleanOpe& SetDebugMode(int value) {
    _debugMode = value;
    return *this;
  }
  /// 1 for a null solid or no tools (nothing changed).
  [[nodiscard]] int SetSolids(R<KXTop1Solid> const& solid, KXTList<R<KXTop1Item>> const& tools);

  /// The run called by the base: 0 with the results handed out, 1 when it
  /// failed (the inputs' check, the second operand or a stage).
  [[nodiscard]] int RunBoolean();
  /// 0 for two or more valid inputs of which the first two are solids; 1
  /// with "KXGMBooleanOpe.CheckInputs.NotEnoughtInputs" or
  /// "KXGMBooleanOpe.CheckInputs.InputsAreNotSolids" (or the base's key).
  [[nodiscard]] int CheckBooleanInputs();
  /// The second operand: input 1, or a temporary solid holding the shells of
  /// the tools, overlapping tools united first. 1 when a union failed, or
  /// with "ComputeSolidsB.NotEnoughtSolidsInputForBooleanOperation" for
  /// fewer than two inputs.
  [[nodiscard]] int ComputeSolidsB();
  /// 1 when every input is a vertical extrusion between the same heights.
  int IsBool2D();
  /// The 3D pipeline: 0, or 1 with "RunKXBool.Boolean_KO" and the code
  /// (GetBoolError), or "RunKXBool.SolidsNotIntersected" for an outside
  /// operation on solids that do not cross.
  [[nodiscard]] int RunKXBool();
  /// The section run: 0, or 1 with the code (GetBoolError).
  [[nodiscard]] int RunKXBool2D();
  void ClearLists();
  R<KXTop1Solid> GetSolidB() const { return _solidB; }

  /// The faces of A and of B with their 3D boxes grown by 0.1, which the
  /// point tests read.
  void PrepareFaces();
  /// Where a 2D point lies against a face: 1 inside, -1 outside (or no
  /// face), 0 on its border (on: the edge or vertex).
  int ClassifyInFace(KXDPoint2 point, R<KXTop1Face> const& face, R<KXTop1Item>& on, double tolerance);
  /// Where a 3D point lies against the faces of A (first non-zero) or of B,
  /// by the parity of a ray's crossings: 1 inside, -1 outside, 0 on a face,
  /// edge or vertex (on) or not placed (on empty). A ray along the first
  /// direction that grazes a face's border or lies in a face's surface is
  /// cast again along the second direction.
  int ClassifyInSolid(KXDPoint3 point, int first, R<KXTop1Item>& on, double tolerance, int primaryRay);
  /// Places every vertex of the solid against the other solid (first
  /// non-zero: the solid is A).
  void ClassInputVertices(R<KXTop1Solid> const& solid, KXDBox otherBox, R<KXTop1Solid> const& otherSolid, int first);
  /// The classification of an input vertex (both sides UNDEF when unknown).
  KXGMBoolInfo GetVertexBoolInfo(R<KXTop1Vertex> const& vertex) const;
  /// Appends "SHORT_TAG & SHORT_TAG" for the two sides of the record.
  static void GetDescriptionTypeTopo(KXGMIntPoec const& record, KXString& text);
  /// "LONG_TAG" for the record's position and item.
  static void GetDescriptionTypeTopo(KXGMIntPoc const& record, KXString& text);

  // Result information and inspection (KXGMBooleanOpe_Info.cpp).

  /// Carries onto the items made by the run what the design model attached
  /// to the input items: a new vertex at the place of input vertices takes
  /// their types, and elsewhere "Intersection"; a candidate edge takes the
  /// types of the input edges and faces it lies on, the polygon sides of the
  /// input edges, and "Intersection" when it lies on no input edge; a result
  /// face takes the types and polygon sides of the input faces it was cut
  /// from, which become its naming fathers.
  void AddInfosInResult();
  /// The section run carries nothing: the face operator did.
  void AddInfosInResultWith2D();
  /// The relimitation of an intersection curve on its face of A, else of B,
  /// else nothing.
  std::vector<KXGMIntPoc> GetGeomIntList(R<KXGeomItem> const& geometry) const;
  /// The intersection geometries, for each face pair the one on A and then
  /// the one on B (a coincident surface once).
  KXTList<R<KXGeomItem>> GetGeomList() const;
  /// The face an intersection geometry lies on and the face of the other
  /// solid it was made with; both null for a geometry of no face pair.
  void GetTopFacesFromNewGeom(R<KXGeomItem> const& geometry, R<KXTop1Face>& own, R<KXTop1Face>& other) const;
  /// The twin of an intersection geometry on the other face of its pair.
  void GetOtherGeomFromNewGeom(R<KXGeomItem> const& geometry, R<KXGeomItem>& other) const;
  /// The working items of a run for display, painted with the debug
  /// materials when the factory's visual debugging is on. Kind 2: the cut
  /// input edges of A, of B, then the intersection edges; kind 3: the
  /// candidate edges (those that leave the result in the fourth material),
  /// then the result wires. Any other kind: nothing.
  KXTList<R<KXTop1Item>> GetTopList(int kind);
  /// Whether edge x taken with sense ox and edge y taken with sense oy run
  /// the same way on the surface, judged by their 2D curves there: 1 the
  /// same way, -1 opposite ways, 0 when either has no curve on the surface
  /// or x's start does not project onto y's curve.
  static int CompareEdgeDirections(KXTop1Edge const& x, short ox, KXTop1Edge const& y, short oy,
                                   R<KXGeomSurf> const& surface);
  /// The four debug materials (hues 300, 180, 240, 0) when the factory's
  /// visual debugging is on; left empty otherwise.
  static void MakeDebugMaterials(KXGMFactory const* factory, KXObjectCounterHandler<KX3DMaterial> (&materials)[4]);

  /// A tentative intersection edge with how its start, middle and end lie
  /// on the faces of both solids.
  struct KXGMTentativeEdge {
    R<KXTop1Edge> edge;
    KXGMIntPoec records[3];
    /// Set by MergeTentativesEdges: the middle's codes, adjusted so that a
    /// piece the operation keeps is IN_SOLID on the other solid's side.
    KXGMBoolInfo info;
    /// Per candidate: for the input edge of A it lies on, on the
    /// candidate's surfaces 0 and 1, then the same for B; 0 for none. The
    /// sign of the face's sense, and the wire's sense along the candidate.
    short pieceFaceSenses[4] = {0, 0, 0, 0};
    short pieceWireSenses[4] = {0, 0, 0, 0};
  };
  /// A relimitation: points in increasing parameter, each followed by the
  /// segment up to the next point when the classification gives one.
  typedef std::vector<KXGMIntPoc> KXGMRelimitation;

  /// Intersects a face of A with a face of B: the surfaces' 2D curves are
  /// relimited to both faces and every stretch on both faces becomes a
  /// tentative edge. A pair of surfaces the geometric intersection cannot
  /// handle, a null result or an odd number of curves set
  /// kBoolFaceIntersectionFailed.
  void ComputeIntersectFaceXFace(R<KXTop1Face> const& faceA, int indexA, R<KXTop1Face> const& faceB, int indexB);
  /// Appends to points how the 2D curve runs through the face: its ends or
  /// far points, its crossings of the face's edges, and between them the
  /// stretches outside, inside or along an edge. A null 2D curve of the face
  /// sets kBoolFaceIntersectionFailed.
  void ComputeRelimitCurve2D(R<KXGeomCurve2D> const& curve, R<KXTop1Face> const& face, KXGMRelimitation& points);
  /// Gives each edge of the solid the ordered points where it will be cut:
  /// its two vertices as placed against the other solid, and the ends of
  /// the tentative edges lying on it, of which one stays within 0.1 along
  /// the edge. An edge away from the other solid's box is wholly outside it
  /// and only kept where the operation keeps such edges.
  void ClassInputEdges(R<KXTop1Solid> const& solid, KXDBox otherBox, R<KXTop1Solid> const& otherSolid, int first);
  /// Cuts each edge of A (first non-zero) or of B at its cut points and
  /// keeps the pieces inside the other solid (keepIn) and outside it
  /// (keepOut) as candidate edges, each with its start, middle and end
  /// records; an edge cut nowhere is copied whole, copies of edges sharing
  /// an input vertex sharing its copy.
  void SplitInputEdges(int first, int keepIn, int keepOut);
  /// Fuses the vertices made by the run that lie within 0.1 of one another
  /// into the one with the smallest tag, and deletes the others.
  void MergeCrossVertices();
  /// Records, for every edge of A (first non-zero) or of B, the side of its
  /// forward wire and, per curve representation, the sense of the face
  /// using it (times 10 for an inner wire) and its sense in that wire; both
  /// are reversed for A in an intersection and for B in an intersection or
  /// a difference. 1 with kBoolEdgeWithoutCurveOnWireSurface when an edge has no curve on its
  /// wire's surface.
  [[nodiscard]] int ComputeEdgeSenses(R<KXTop1Solid> const& solid, int first);
  /// The tables of an edge; 0 when the edge has none.
  int GetEdgeSenses(R<KXTop1Item> const& edge, int first, short& side, short faceSenses[2], short wireSenses[2]) const;
  /// Classifies every candidate edge for the operation, records the
  /// orientation it takes from the input edge it lies on, groups the
  /// candidates by surface, deletes the degenerate ones and fuses
  /// duplicates (same vertices, middles within 0.1, on one input edge).
  void MergeTentativesEdges();
  /// The candidate edges on a surface.
  std::vector<R<KXTop1Edge>> GetSurfaceEdges(R<KXGeomSurf> const& surface) const;
  /// The cut points of an input edge, else the records of a tentative edge,
  /// else nothing.
  std::vector<KXGMIntPoec> GetTentativesEdgesList(R<KXTop1Item> const& edge) const;
  /// Sort orders: -1 when a goes first, 1 when b does, 0 on a tie.
  static int IntPocSort(KXGMIntPoc const& a, KXGMIntPoc const& b);
  static int IntPoecSort(KXGMIntPoec const& a, KXGMIntPoec const& b);
  std::vector<KXGMTentativeEdge> const& GetTentativeEdges() const { return _tentativeEdges; }
  int GetLastTentativeEdge() const { return _lastTentativeEdge; }
  /// The relimitations of the curves on the faces of A and of B, in the
  /// same order (the n-th of each are the images of one curve).
  std::vector<std::pair<R<KXGeomItem>, KXGMRelimitation>> const& GetCurvePointsA() const { return _curvePointsA; }
  std::vector<std::pair<R<KXGeomItem>, KXGMRelimitation>> const& GetCurvePointsB() const { return _curvePointsB; }

  /// The name of a position code, long (shortForm 0) or short.
  static void GetDescriptionType(KXGMBoolType const& type, KXString& out, int shortForm);

  /// Where a 2D point lies against a lone wire on its support: 1 inside, -1
  /// outside, 0 on it (on: the edge or vertex). Reads the wire's 2D curves
  /// cached under its tag (CacheWireCurves).
  int ClassifyInWire(KXDPoint2 point, R<KXTop1Wire> const& wire, R<KXTop1Item>& on, double tolerance);
  /// Stores the wire's 2D curves, limits and senses under its tag, once.
  void CacheWireCurves(R<KXTop1Wire> const& wire);
  /// 1 when the input edge the candidate lies on (of A when first is
  /// non-zero and it lies on one, else of B) is used on the surface by an
  /// inner wire of its face, else 0.
  int IsOnInternalWire(R<KXTop1Edge> const& edge, int first, R<KXGeomSurf> const& surface);
  /// The candidate record of an edge, or null.
  KXGMTentativeEdge const* GetCandidate(R<KXTop1Item> const& edge);

  /// Traces, surface by surface, closed chains of candidate edges and makes
  /// a wire of each (resultWires). A chain that meets a tie of turns gives
  /// up its first edge.
  void CreateWires();
  /// Drops the wires that close no shell, checks that every edge is used by
  /// two wires (else kBoolEdgeUseNotTwo or kBoolEdgeCurvesNotTwo), nests
  /// each surface's wires into outer wires and holes and makes the faces
  /// (kBoolFaceNotMade); every face must be valid (kBoolFaceInvalid,
  /// "CreateFaces.InvalidFaceResult").
  void CreateFaces();
  /// Gives a wire of undetermined sense the sense of the input face it lies
  /// in, reversing it when its turn disagrees.
  void ComputeRelativeOrient(R<KXTop1Wire> const& wire);
  /// Groups the faces into connected shells, makes a solid of each, puts a
  /// shell lying inside another solid into it as a cavity, and hands out
  /// the solids whose shells are closed and consistently oriented (else
  /// kBoolSolidInvalid, "CreateSolids.InvalidSolidResult").
  void CreateSolids();
  /// 0 when every shell of the solid is closed and each of its edges is run
  /// once in each direction by the loops of its two faces.
  static int CheckSolidShells(KXTop1Solid const& solid);

  /// A result wire and how many wires of its surface contain it.
  struct KXGMResultWire {
    R<KXTop1Wire> wire;
    int count = 0;
    /// Indexes in the result wires of the wires found inside it.
    std::vector<size_t> holes;
  };
  std::vector<KXGMResultWire> const& GetResultWires() const { return _resultWires; }
  KXTList<R<KXTop1Face>> const& GetResultFaces() const { return _resultFaces; }
  KXTList<R<KXTop1Solid>> const& GetResultSolids() const { return _resultSolids; }

 protected:
  char const* _SaveSuffix() const override;

 private:
  /// A tool of the second operand, or a union of tools, with its box.
  struct ToolBox {
    R<KXTop1Item> solid;
    KXDBox box;
  };
  /// What one face tells the ray-parity test of ClassifyInSolid.
  enum class RayAtFace { kCounted, kOn, kUnreliable };
  /// A curve being relimited on a face, with what every step reads.
  struct RelimitedCurve {
    R<KXGeomCurve2D> curve;
    R<KXTop1Face> face;
    R<KXTop1Item> faceItem;
    R<KXGeomSurf> surface;
    bool line = false;
    double tolerance = 0;
  };
  /// A chain of candidate edges being traced on one surface (Build).
  struct TracedChain;
  /// Result faces joined into shells along their edges.
  struct FaceGroups {
    std::vector<std::vector<R<KXTop1Face>>> groups;
    std::unordered_map<KXTop1Face const*, size_t> groupOf;
    /// Puts two faces sharing an edge (second may be null) into one group.
    void Join(R<KXTop1Face> const& first, R<KXTop1Face> const& second);
  };
  /// The factor by which the sense of an inner wire's face is recorded.
  static constexpr short kInnerWireFactor = 10;
  static bool _IsInnerWireSense(short sense) { return sense == kInnerWireFactor || sense == -kInnerWireFactor; }
  /// The box grown by the margin on every side (an empty box as it is).
  static KXDBox _Grown(KXDBox box, double margin);
  /// 0 when the edge's first surface is the surface, 1 for its second, -1
  /// for neither (or no surface).
  static int _SurfaceIndexOn(KXTop1Edge const& edge, R<KXGeomSurf> const& surface);
  /// Records the code of a failed run and answers 1.
  int _Fail(KXGMBoolError code);

  // The run (KXGMBooleanOpe.cpp).
  int _RunOnSingleInput();
  int _RunOnMeetingOperands(int inputCount);
  int _HandOutApartOperands(int inputCount);
  void _ReleaseTemporaryB();
  int _GroupTools(std::vector<ToolBox>& group);
  int _AddTool(R<KXTop1Item> const& tool, std::vector<ToolBox>& group, std::vector<ToolBox>& boxes);
  /// Unites a tool with the tools its box meets, by a nested operator.
  int _UniteTools(R<KXTop1Item> const& tool, std::vector<ToolBox> const& meeting, KXTList<R<KXTop1Item>>& united);
  void _GatherToolShells(std::vector<ToolBox> const& group);
  void _PrepareSections();
  int _RunSectionBoolean(KXTList<R<KXTop1Item>>& faces);
  int _ExtrudeSection(KXTop1Face& section);
  void _PrepareOperands();
  void _IntersectFacePairs();
  void _DropTentativeEdges();
  void _ClassifyInputs();
  void _MakeCandidateEdges();
  void _BuildResult();
  int _HandOutUncrossedOperands();
  /// Whether B's first vertex lies inside A, and A's inside B.
  void _FindNestedOperand(bool& bInA, bool& aInB) const;
  [[nodiscard]] int _SimplifyResultSolids();
  /// 1 when the solids meet along edges only (every tentative edge lies on
  /// an edge of each) and neither has a vertex inside the other: they touch
  /// and nothing crosses.
  int _TouchOnlyAlongEdges();
  /// Whether, on a surface the edge lies on, a face of A and a face of B
  /// both cover a point a little off the edge's middle on the same side.
  bool _FacesOverlapAlong(R<KXTop1Edge> const& edge);
  bool _BothSolidsCover(KXDPoint2 const& point, R<KXGeomSurf> const& surface);
  /// Deletes what a failed run made (unless debugging) and releases the results.
  void _DiscardFailedRun();

  // Classification (KXGMBooleanOpe_Classify.cpp).
  RayAtFace _CastRayThroughFace(KXTop1Face& face, KXDPoint3 const& point, KXDVector3 const& d, double tolerance,
                                int primaryRay, int& crossings, R<KXTop1Item>& on);
  KXGMBoolInfo _ClassifyInputVertex(R<KXTop1Item> const& vertex, KXDBox const& otherBox,
                                    R<KXTop1Item> const& other, int first);
  void _RecordInputEdgeEnds(KXTop1Solid const& solid, KXDBox const& otherBox, R<KXTop1Solid> const& otherSolid,
                            int first);
  void _AddTentativeEndsOnInputEdges(int first);
  void _SortInputEdgePoints(int first);

  // Intersection (KXGMBooleanOpe_Intersect.cpp).
  int _PlaceOnCurve(RelimitedCurve const& c, double t, double tolerance, R<KXTop1Item>& on);
  KXGMRelimitation _RelimitationEnds(RelimitedCurve const& c);
  /// Adds the crossings of the face's edges; 1 with kBoolFaceIntersectionFailed for an
  /// edge without a curve on the surface.
  int _AddBorderCrossings(RelimitedCurve const& c, KXGMRelimitation& list, int& crossings);
  /// Thins points nearer than the tolerance; true when the stretches must
  /// then be classified by their middles.
  static bool _DropNearPoints(KXGMRelimitation& list, double tolerance);
  void _ClassifyStretchesByMiddles(RelimitedCurve const& c, KXGMRelimitation& list);
  void _ClassifyStretchesByCrossings(RelimitedCurve const& c, KXGMRelimitation& list);
  /// The segment between points j-1 and j, when one is entered there.
  bool _StretchBefore(RelimitedCurve const& c, KXGMRelimitation const& list, size_t j, int& state,
                      KXGMIntPoc& segment);
  bool _StretchAfterEdge(RelimitedCurve const& c, KXGMRelimitation const& list, size_t j, int& state,
                         KXGMIntPoc& segment);
  static void _SnapCrossingsToVertices(KXGMRelimitation& list, double tolerance);
  /// The intersection geometries of two faces entered in the new-geometry
  /// maps; 1 with kBoolFaceIntersectionFailed when it failed.
  int _AddFaceIntersection(R<KXTop1Face> const& faceA, R<KXTop1Face> const& faceB, R<KXGeomSurf> const& surfA,
                           R<KXGeomSurf> const& surfB);
  void _AddCurvePairs(std::vector<R<KXGeomItem>> const& curves, R<KXTop1Face> const& faceA,
                      R<KXTop1Face> const& faceB, R<KXGeomSurf> const& surfA, R<KXGeomSurf> const& surfB);
  /// Relimits the geometries added from index from; the number that reach
  /// their face.
  int _RelimitNewCurves(std::vector<std::pair<R<KXGeomItem>, R<KXTop1Face>>> const& added, size_t from,
                        std::vector<std::pair<R<KXGeomItem>, KXGMRelimitation>>& lists);
  /// Gives the stretch between two points of a relimitation that follow
  /// each other without a segment the classification of its middle, so that
  /// the merge reads points and segments in turn.
  void _FillRelimitationGaps(KXGMRelimitation& list);
  /// Walks the two relimitations of one curve pair side by side.
  void _MergeRelimitations(KXGMRelimitation& onA, KXGMRelimitation& onB, R<KXGeomSurf> const& surfA,
                           R<KXGeomSurf> const& surfB);
  /// A tentative edge where segment iA of A and segment iB of B overlap.
  void _AddTentativeEdge(KXGMRelimitation& onA, size_t iA, double sA, R<KXGeomSurf> const& surfA,
                         KXGMRelimitation& onB, size_t iB, double sB, R<KXGeomSurf> const& surfB);

  // Candidate edges (KXGMBooleanOpe_Candidates.cpp).
  int _RecordWireEdgeSenses(KXTop1Wire& wire, int first, bool reverse);
  void _SplitInputEdge(R<KXTop1Item> const& item, std::vector<KXGMIntPoec> const& points, int first, int keepIn,
                       int keepOut);
  /// Where the edge's point at u lies against the other solid (ClassifyInSolid).
  int _PlaceOnEdge(KXTop1Edge const& edge, double u, int first);
  bool _KeepsStretch(KXTop1Edge const& edge, KXGMIntPoec const& p, KXGMIntPoec const& q, int first, int keepIn,
                     int keepOut);
  void _AddPiece(R<KXTop1Edge> const& piece, R<KXTop1Item> const& item, KXGMIntPoec const& p, KXGMIntPoec const& q,
                 int first, int keepIn, int keepOut);
  void _ReplaceFusedVertices(std::unordered_map<KXTop1Vertex*, R<KXTop1Vertex>> const& replaced);
  void _ClassifyCandidates();
  void _OrientCandidate(KXGMTentativeEdge& candidate);
  void _GroupCandidatesBySurface();
  void _MarkEdgeBetweenFlatFaces(KXGMTentativeEdge& candidate);
  void _MarkFaceAgainstEdgeFold(KXGMTentativeEdge& candidate);
  /// The signs of the input edge's and the face's senses and the edge's
  /// convexity; false when they cannot be told.
  bool _FoldAgainstFace(KXGMTentativeEdge const& candidate, R<KXTop1Item> const& edgeItem, KXTop1Face& face,
                        bool edgeOfA, int& sEdge, int& sFace, int& convexity);
  void _RemoveFromSurfaceEdges(KXTop1Item const* edge);
  void _DeleteDegenerateCandidates();
  void _FuseDuplicateCandidates();
  /// IdemVx of the two when other duplicates keep, else 0.
  int _DuplicateOf(KXGMTentativeEdge const& keep, KXGMTentativeEdge const& other) const;
  void _TakeCurvesOf(KXGMTentativeEdge& keep, R<KXTop1Edge> const& gone, int idem);

  // Building (KXGMBooleanOpe_Build.cpp).
  void _IndexCandidateEnds();
  void _TraceWires(TracedChain& chain);
  bool _StartChain(TracedChain& chain);
  bool _StartChainWith(TracedChain& chain, R<KXTop1Edge> const& edge, int pass);
  bool _OrientChainStart(TracedChain& chain, R<KXTop1Edge> const& edge, KXGMTentativeEdge const& candidate, int pass,
                         KXTop1Vertex* start, KXTop1Vertex* end);
  void _ExtendChain(TracedChain& chain);
  std::vector<R<KXTop1Edge>> _NextEdgesFrom(TracedChain const& chain);
  void _CloseChain(TracedChain& chain);
  int* _UseCountOf(KXTop1Item const* edge);
  void _DropWiresClosingNoShell();
  void _CheckEdgeUses();
  /// Keeps of the edge's curves those on the surfaces of the wires using it.
  void _KeepCurvesOfUsingWires(KXTop1Edge& edge);
  void _NestResultWires();
  void _MakeResultFaces();
  KXTList<R<KXTop1Wire>> _HolesOf(KXGMResultWire const& outer);
  void _CheckResultFaces();
  std::vector<std::vector<R<KXTop1Face>>> _GroupFacesIntoShells() const;
  void _PutCavitiesIntoSolids();
  void _HandOutValidSolids();

  // Result information (KXGMBooleanOpe_Info.cpp).
  /// Candidate edge to its classification.
  typedef std::unordered_map<KXTop1Item const*, KXGMBoolInfo const*> BoolInfoIndex;
  void _AddInfosOnVertices();
  BoolInfoIndex _AddInfosOnEdges();
  void _AddInfosOnFaces(BoolInfoIndex const& infos);
  /// Whether an input face is an origin of a result face lying on its
  /// surface: 1 when it is.
  int _OriginAnswer(KXTop1Face const& result, R<KXGeomSurf> const& surface, short sense, KXTop1Face const& source,
                    int first, BoolInfoIndex const& infos) const;

  KXObjectCounterHandler<KX3DMaterial> _debugMaterials[4];

  KXGMBooleanOpeType _type = BOOL_UNION;
  int _run2D = 1;
  bool _keepToolsForSections = false;
  KXGMBoolError _boolError = kBoolNoError;
  int _debugMode = 0;
  KXDVector3 _rayDirection1{0.4472135954999579, 0.5477225575051661, 0.7071067811865476};
  KXDVector3 _rayDirection2{-0.5477225575051661, 0.7071067811865476, -0.4472135954999579};
  R<KXTop1Solid> _solidB;
  KXTList<R<KXTop1Item>> _facesA;
  KXTList<R<KXTop1Item>> _facesB;
  KXTList<KXDBox> _faceBoxesA;
  KXTList<KXDBox> _faceBoxesB;
  /// Per face tag: its 2D box grown by 0.1 and its curve lists.
  struct FaceCurves {
    KXDBox box2D;
    KXTList<R<KXGeomItem>> curves;
    KXTList<double> limits;
    KXTList<short> senses;
  };
  std::unordered_map<int, FaceCurves> _faceCurves;
  FaceCurves& _FaceCache(R<KXTop1Face> const& face);
  std::vector<std::pair<R<KXGeomItem>, R<KXTop1Face>>> _newGeomFaceA;
  std::vector<std::pair<R<KXGeomItem>, R<KXTop1Face>>> _newGeomFaceB;
  std::vector<std::pair<R<KXGeomItem>, R<KXGeomItem>>> _newGeomPairs;
  std::vector<std::pair<R<KXGeomItem>, KXGMRelimitation>> _curvePointsA;
  std::vector<std::pair<R<KXGeomItem>, KXGMRelimitation>> _curvePointsB;
  std::vector<KXGMTentativeEdge> _tentativeEdges;
  /// Input edge tag to the edge and its cut points, per solid.
  std::unordered_map<int, std::pair<R<KXTop1Item>, std::vector<KXGMIntPoec>>> _edgePointsA;
  std::unordered_map<int, std::pair<R<KXTop1Item>, std::vector<KXGMIntPoec>>> _edgePointsB;
  struct EdgeSenses {
    R<KXTop1Item> edge;
    short side = 0;
    short faceSenses[2] = {0, 0};
    short wireSenses[2] = {0, 0};
  };
  /// Input edge tag to its orientation data, per solid.
  std::unordered_map<int, EdgeSenses> _edgeSensesA;
  std::unordered_map<int, EdgeSenses> _edgeSensesB;
  std::vector<std::pair<R<KXGeomSurf>, std::vector<R<KXTop1Edge>>>> _surfaceEdges;
  /// Input vertex tag to the vertex of the whole-edge copies.
  std::unordered_map<int, R<KXTop1Vertex>> _vertexCopies;
  /// Input vertex tag to its classification.
  std::unordered_map<int, KXGMBoolInfo> _vertexBoolInfos;
  /// The temporary second operand of three or more inputs, owned here.
  KXTop1Solid* _temporaryB = nullptr;
  /// The solids whose shells make up the temporary second operand: the
  /// tools, those that overlap united.
  KXTList<R<KXTop1Item>> _toolsOfB;
  KXDBox _boxA;
  KXDBox _boxB;
  int _firstNewTag = -1;
  int _lastTentativeEdge = -1;
  KXTList<R<KXTop1Solid>> _resultSolids;
  /// A face lent to the point-against-wire test, empty between calls.
  KXTop1Face _scratchFace;
  /// Candidate edge to its index in _tentativeEdges.
  std::unordered_map<KXTop1Item const*, size_t> _candidateIndex;
  /// The candidate edges that start or end at a vertex.
  std::unordered_map<KXTop1Item const*, std::vector<R<KXTop1Edge>>> _vertexEdges;
  /// How many wires use each candidate edge, in the order they were entered.
  std::vector<std::pair<R<KXTop1Edge>, int>> _edgeUseCounts;
  std::unordered_map<KXTop1Item const*, size_t> _edgeUseIndex;
  std::vector<KXGMResultWire> _resultWires;
  /// The faces the run made, in the order they were made; the solids are
  /// built from them.
  KXTList<R<KXTop1Face>> _resultFaces;
  double _zTop = 0;
  double _zBottom = 0;
  R<KXTop1Face> _sectionFaceA;
  KXTList<R<KXTop1Item>> _sectionFacesB;
};
