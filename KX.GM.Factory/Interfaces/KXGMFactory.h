#pragma once
// KXGMFactory: the owner of every item of the geometric kernel.
//
// Each topology item and each geometry item the kernel makes is registered
// with one factory, which gives it a tag (topology and geometry tags are
// counted separately, from 0, and never given twice until ClearFactory),
// keeps it in a table by tag and is the only party that deletes it.
// Deletion cascades along the use counts: removing a solid removes every
// item and geometry below it that nothing else uses. The factory also holds
// the settings that creation, checking and tessellation read, the caches of
// tessellation points and meshes, the triangulation work buffers (on the
// heap, so that a factory on a worker's stack stays small), the maps of the
// last smart duplication and a list of numbers per item.
//
// The tables hold non-owning references: an item destroyed by other means
// leaves an entry that reads null and that the lists skip. Tables keyed by
// references hash the reference's control block, never the item's address.
//
// There is no lock: kernel work runs on the thread that holds the
// main-thread section. The global factory is made on first use and torn
// down at exit before the naming graph (KXGenericNaming1).

#include "KX3DGeometry.h"
#include "KX3DGeometryModel.h"
#include "KX3DMaterial.h"
#include "KX3DObjectPainted.h"
#include "KXDCircle.h"
#include "KXDPoint2.h"
#include "KXDPoint3.h"
#include "KXGeomItem.h"
#include "KXGeomPlane.h"
#include "KXObject.h"
#include "KXTDictionary.h"
#include "KXTList.h"
#include "KXTop1Item.h"
#include "KXDPoint2.h"
#include "KXFilePath.h"
#include "KXGeomCurve.h"
#include "KXGeomPoint.h"
#include "KXGeomSurf.h"
#include "KXStream.h"
#include "KXTop1Edge.h"
#include "KXTop1Face.h"
#include "KXTop1SolidSet.h"
#include "KXTop1Vertex.h"
#include "KXTop1Wire.h"
#include "KXXmlDom.h"

class KXGeomBSpline2D;
class KXGeomBSplineSurf;
class KXGeomCurve;
class KXGeomCurve2D;
class KXGeomLine;
class KXGeomLine2D;
class KXGeomPointOnCrv;
class KXGeomSurf;
class KXTop1Edge;
class KXTop1Face;
class KXTop1Solid;
class KXTop1SolidSet;
class KXTop1Vertex;
class KXTop1Wire;

class KXGMFactory : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// The painted representation of a factory: draws nothing.
  class KXGMFactoryRep : public KX3DObjectPainted {
    KX_DECLARE_TYPE()

   public:
    ~KXGMFactoryRep() override;
    /// Draws nothing: 0.
    int Paint(KX3DPainter& painter) override;

   private:
    R<KXObject> _object;
  };

  /// Sizes of the triangulation work buffers.
  static constexpr int kMaxTriangles = 50000;
  static constexpr int kMaxContours = 1000;
  static constexpr int kMaxContourPoints = 10000;
  /// The polygon triangulation's work buffers, allocated once per factory.
  struct TriangulationBuffers {
    int triangles[kMaxTriangles][3];
    int contourSizes[kMaxContours];
    double contourPoints[kMaxContourPoints][2];
  };

  /// Resolutions 0.1 and 0.001, sags 5 and 10, flags 0, the default plane
  /// z = 0 (geometry tag 0, use count 1) and the three materials.
  KXGMFactory();
  /// ClearFactory(1).
  ~KXGMFactory() override;
  KXGMFactory(KXGMFactory const&) = delete;
  KXGMFactory& operator=(KXGMFactory const&) = delete;

  /// The global factory, made on first use.
  static R<KXGMFactory> GetGlobalFactory();

  // Settings.

  /// linear is taken when 1e-5 < linear <= 1.00001 (with its square),
  /// angular when 1e-5 < angular <= pi/100 + 1e-5; a value outside its range
  /// is ignored. Returns the factory.
  KXGMFactory& SetResolution(double linear, double angular);
  double GetResolution() const { return _linearResolution; }
  double GetResolution2() const { return _linearResolution2; }
  double GetAngularResolution() const { return _angularResolution; }
  /// Clamps both sags to at most 50 (a value of 1e9 or more stays) and at
  /// least 0.01, then empties every cached tessellation.
  void SetSag(double linear, double angular);
  double GetLinearSag() const { return _linearSag; }
  double GetAngularSag() const { return _angularSag; }
  void SetDisplayError(int on) { _displayError = on ? 1 : 0; }
  int GetDisplayError() const { return _displayError; }
  void SetCheckFacto(int value) { _checkFacto = value; }
  int GetCheckFacto() const { return _checkFacto; }
  void SetVisuDebug(int value) { _visuDebug = value; }
  int GetVisuDebug() const { return _visuDebug; }
  /// The factory's material 0, 1 or 2 (null outside, or after ClearFactory(1)).
  R<KX3DMaterial> GetMaterial(int index) const;
  KXGMFactoryRep& GetRep() { return _rep; }

  // Tags and registration (nothing here reports an error).

  int GetNewTopTag() const { return _newTopTag; }
  int GetNewGeomTag() const { return _newGeomTag; }
  int GetNbGeomItem() const { return _geomItems.GetCount(); }
  int GetNbTopItem() const { return _topItems.GetCount(); }
  /// Registers the item under the next topology tag; a null or destroyed
  /// item is ignored. Faces, solids and solid sets get a naming node.
  void AddTopItem(R<KXTop1Item> const& item);
  /// Registers under the given tag; nothing for a negative tag, 2147483647,
  /// a tag in use or a null item. The next tag rises above it when needed.
  void AddTopItemWithTag(R<KXTop1Item> const& item, int tag);
  /// Registers under the next geometry tag; a null item is ignored.
  void AddGeomItem(R<KXGeomItem> const& item);
  /// As AddTopItemWithTag, for geometry.
  void AddGeomItemWithTag(R<KXGeomItem> const& item, int tag);

  // Lookups and lists.

  R<KXTop1Item> GetTopFromTag(int tag) const;
  R<KXGeomItem> GetGeomFromTag(int tag) const;
  /// The entry's position, -1 for a negative tag or one not registered.
  int GetTopIndiceFromTag(int tag) const;
  /// As GetTopIndiceFromTag, and -1 too while the table holds one entry.
  int GetGeomIndiceFromTag(int tag) const;
  /// Appends the existing items in entry order; of dimension dim when
  /// 0 <= dim <= 3, all otherwise.
  void GetTop1ItemList(KXTList<R<KXTop1Item>>& list, int dim) const;
  void GetGeomItemList(KXTList<R<KXGeomItem>>& list, int dim) const;
  /// Appends the existing items whose tag lies in [from, to] (-1 for from
  /// is 0, for to the next tag; nothing when from > to), filtered by dim.
  void GetTopItemListFromTo(int from, int to, KXTList<R<KXTop1Item>>& list, int dim) const;
  /// The same, filtered by the type code.
  void GetTopItemListFromToType(int from, int to, KXTList<R<KXTop1Item>>& list, KXTop1Item::TopType type) const;
  /// The first geometry entry when it is a plane; else null after recording
  /// "GetPlaneZ0.NoZ0Plane".
  R<KXGeomPlane> GetPlaneZ0() const;
  /// The face, solid or solid set whose tessellation geometry the object is.
  R<KXTop1Item> GetTopFromTess3D(R<KX3DObject> const& object) const;

  // Deletion.

  /// Deletes the item and, along the use counts, what only it used: 0; 1
  /// with "DelTopology.TopTagOutOfLimits", "DelTopology.TopIndiceOutOfLimits"
  /// or "DelTopology.CannotDeleteTopologyReferenced" (nothing recorded for a
  /// null item). A solid goes whatever its use count.
  [[nodiscard]] int DelTopology(R<KXTop1Item> const& item);
  /// Deletes an unused geometry item and the supports only it used: 0; 1
  /// with "DelGeometry.GeomNULL", or, when the display-error flag is set,
  /// "DelGeometry.GeomTagOutOfLimits", "DelGeometry.GeomIndiceOutOfLimits"
  /// or "DelGeometry.CannotDelReferencedGeometry". Refused while the table
  /// holds one entry.
  [[nodiscard]] int DelGeometry(R<KXGeomItem> const& geom);
  /// Destroys every item and sets both counters to 0; with final 0 a new
  /// default plane is registered, otherwise the materials go too.
  void ClearFactory(int final);

  // Stored numbers.
  void GetParams(R<KXTop1Item> const& item, KXTList<double>& list) const;
  void SetParams(R<KXTop1Item> const& item, KXTList<double> const& list);
  void AddParam(R<KXTop1Item> const& item, double value);
  KXTDictionary<R<KXTop1Item>, KXTList<double>>& GetItemParams() { return _itemParams; }

  // Copying and duplication.

  /// A registered copy of the geometry item (its class by type code), or
  /// null for a null item or a code without a class.
  R<KXGeomItem> CopyGeomItem(R<KXGeomItem> const& geom);
  /// A registered copy of the topology item; a face or solid copy names its
  /// source as naming father, a solid copy takes its origin specification.
  R<KXTop1Item> CopyTopItem(R<KXTop1Item> const& item);
  /// Duplicates the item with everything below it. With copyAllGeometry 0
  /// geometry that nothing outside the item uses is shared; topology used
  /// from outside then refuses with "SmartTopDuplicate.TopologyUnDuplicable"
  /// unless acceptSharedTopology is set. Null on failure.
  R<KXTop1Item> SmartTopDuplicate(R<KXTop1Item> const& item, short copyAllGeometry, short acceptSharedTopology);
  /// The recursive step, on the duplication maps as they stand.
  R<KXTop1Item> SmartTopDuplicate2(R<KXTop1Item> const& item);
  KXTDictionary<R<KXGeomItem>, R<KXGeomItem>>& GetGeomCopies() { return _geomCopies; }
  KXTDictionary<R<KXTop1Item>, R<KXTop1Item>>& GetTopCopies() { return _topCopies; }

  // Geometry creation. Each creator registers what it makes and returns it,
  // or null after recording its key (some fail silently, as noted).

  /// "CreateLine.InputVectorNullSamePosition", "CreateLine.InvalidInputPoint".
  R<KXGeomLine> CreateLine(KXDPoint3 point, KXDVector3 direction);
  /// On the surface, or the default plane for null.
  /// "CreateLine2D.InputVectorNullSamePosition", "CreateLine2D.InvalidInputPoint".
  R<KXGeomLine2D> CreateLine2D(R<KXGeomSurf> surface, KXDPoint2 point, KXDVector2 direction);
  /// Through two points (the second at the parameter of their distance);
  /// "CreateLine2D.InputPointsSamePosition".
  R<KXGeomLine2D> CreateLine2D(R<KXGeomSurf> surface, KXDPoint2 first, KXDPoint2 second);
  /// A copy; "CreateLine2D.NullPointer".
  R<KXGeomLine2D> CreateLine2D(R<KXGeomLine2D> const& line);
  /// "CreatePlane.InvalidInput", "CreatePlane.InvalidAngleBetweenVectors".
  R<KXGeomPlane> CreatePlane(KXDPoint3 origin, KXDVector3 normal, KXDVector3 xAxis);
  /// The x direction chosen from the normal.
  R<KXGeomPlane> CreatePlane(KXDPoint3 origin, KXDVector3 normal);
  /// Through three points; "CreatePlane.InvalidInput" for close or colinear points.
  R<KXGeomPlane> CreatePlane(KXDPoint3 p1, KXDPoint3 p2, KXDPoint3 p3);
  /// The horizontal plane at z, facing down for sense -1.
  R<KXGeomPlane> CreatePlaneFloor(double z, short sense);
  /// "CreatePointOnCrv.InputCrvNULL", "CreatePointOnCrv.InputT_OutOfRange".
  R<KXGeomPointOnCrv> CreatePointOnCrv(R<KXGeomCurve> const& curve, double t);
  /// A copy of a valid item (silent null otherwise).
  R<KXGeomItem> CreateGeom_FromGeom(R<KXGeomItem> const& geom);
  /// A copy; "CreateCurve2D.NullPointer".
  R<KXGeomCurve2D> CreateCurve2D(R<KXGeomCurve2D> const& curve);
  /// Silent null for bad radii or a reference not perpendicular to the axis.
  R<KXGeomBSplineSurf> CreateCylinderSurf(KXDPoint3 centre, KXDVector3 axis, KXDVector3 reference, double radius,
                                          double from, double to);
  R<KXGeomBSplineSurf> CreateTorusSurf(KXDPoint3 centre, KXDVector3 axis, KXDVector3 reference, double major,
                                       double minor);
  R<KXGeomBSplineSurf> CreateSphereSurf(KXDPoint3 centre, double radius);
  /// The cylinder of a vertical profile line or the plane of a horizontal
  /// one; silent null otherwise.
  R<KXGeomSurf> CreateSurf_RevolCurve2D(R<KXGeomCurve2D> const& profile, double from, double to, KXDPoint3 origin,
                                        KXDVector3 axis, KXDVector3 reference, double offset, double, double,
                                        R<KXGeomSurf>);
  /// The plane of a line or the cylinder of a circle extruded along the
  /// surface's normal; silent null otherwise.
  R<KXGeomSurf> CreateBSplineSurf_ExtrudeCurve2D(R<KXGeomCurve2D> const& curve, double t, double from, double to,
                                                 R<KXGeomSurf> surface);
  /// "CreateCircle2D.InputRadiusVectorNull", "CreateCircle2D.InputVectorNull",
  /// "CreateCircle2D.InvalidInputVectorsNotPerpendicular", "CreateCircle2D.InvalidInputPoint".
  R<KXGeomBSpline2D> CreateCircle2D(R<KXGeomSurf> surface, KXDPoint2 centre, KXDVector2 first, KXDVector2 second,
                                    double radius);
  /// Checked input (outside data): "CreateBS2D_FromPtsCont2DAndKnots.InvalidInput".
  R<KXGeomBSpline2D> CreateBS2D_FromPtsCont2DAndKnots(KXTList<KXDPoint2> const& points, KXTList<double> const& knots,
                                                      R<KXGeomSurf> const& surface);
  /// "CreateFromPointsAndDirs2D.BadInputs" (recorded by the curve).
  R<KXGeomBSpline2D> CreateBS2D_FromPointsAndDirs2D(KXTList<KXDPoint2> const& points,
                                                    KXTList<KXDVector2> const& directions, double ratio,
                                                    R<KXGeomSurf> const& surface);

  // Projection onto surfaces.

  /// The curve as a 2D curve of the surface: "ProjectCurve.InputNULL"; silent
  /// null for combinations without a projection.
  R<KXGeomCurve2D> ProjectCurve(R<KXGeomSurf> const& surface, R<KXGeomCurve> const& curve);
  /// Adds to each edge the projection of its first curve: 0, or 1 when it
  /// stopped (what was added stays).
  [[nodiscard]] int ProjectWire_OnSurf(R<KXGeomSurf> const& surface, R<KXTop1Wire> const& wire);
  /// "CreateEllipseOnCylinder.InputNull", ".InputNotCylinder",
  /// ".InputEllipse2DNotOnPlane", ".CreateALine2D"; silent null otherwise.
  R<KXGeomBSpline2D> CreateEllipseOnCylinder(R<KXGeomBSplineSurf> const& cylinder, R<KXGeomBSpline2D> const& ellipse);

  // Simplification.

  /// RemoveRedondantCurve and ReplaceIdenticalSurf as asked; the sum of their counts.
  int SimplifyGeometry(KXTList<R<KXTop1Item>>& items, int removeCurves, int replaceSurfaces);
  /// Curve representations removed from edges.
  int RemoveRedondantCurve(KXTList<R<KXTop1Item>>& items);
  /// Faces and wires moved onto an identical surface; 0 with
  /// "ReplaceIdenticalSurf.InputError" for a null or unfit item.
  int ReplaceIdenticalSurf(KXTList<R<KXTop1Item>>& items);

  // Vertices and edges.

  R<KXTop1Vertex> CreateVertex_Empty();
  /// "CreateVertex_FromPoint3D.InvalidPoint".
  R<KXTop1Vertex> CreateVertex_FromPoint3D(KXDPoint3 const& position);
  R<KXTop1Edge> CreateEdge_Empty();
  /// A straight edge: "CreateEdge_FromVertex.NullInput",
  /// "CreateEdge_FromVertex.CannotCreateATooSmallEdge",
  /// "CreateEdge_FromVertex.CreateGeomError" (a vertex without position).
  R<KXTop1Edge> CreateEdge_FromVertices(R<KXTop1Vertex> const& start, R<KXTop1Vertex> const& end);
  /// "CreateEdge_FromCurve2DOrVx.EdgeTooSmall", "CreateEdge_FromCurve2DOrVx.InputTvalEqual".
  R<KXTop1Edge> CreateEdge_FromCurve2DOrVx(R<KXGeomCurve2D> const& curve, double t1, R<KXTop1Vertex> const& start,
                                           double t2, R<KXTop1Vertex> const& end);
  /// "CreateEdge_FromCurves2D.LengthInvalid", ".PointOnCrvNotInSamePosition", ".EdgeTooSmall".
  R<KXTop1Edge> CreateEdge_FromCurves2D(R<KXGeomCurve2D> const& c1, double a, double b, R<KXGeomCurve2D> const& c2,
                                        double c, double d);
  /// "CreateEdge_FromEdge.Invalid_T_values".
  R<KXTop1Edge> CreateEdge_FromEdge(R<KXTop1Edge> const& edge, double a, double b);
  R<KXTop1Edge> CreateEdge_FromEdgeAndVertices(R<KXTop1Edge> const& edge, double a, double b,
                                               R<KXTop1Vertex> const& start, R<KXTop1Vertex> const& end);
  /// Straight edges on the default plane; an empty list for bad input.
  KXTList<R<KXTop1Edge>> CreateEdges_FromPoints2D(KXTList<KXDPoint2> const& points, KXTList<KXInteger> const& starts,
                                                  KXTList<KXInteger> const& ends);

  // Wires.

  R<KXTop1Wire> CreateWire_Empty();
  /// Null entries are removed from the list. "CreateWire_FromEdges.NotEnoughtEdges",
  /// "CreateWire_FromEdges.NoConnectionBetweenEdges".
  R<KXTop1Wire> CreateWire_FromEdges(KXTList<R<KXTop1Edge>>& edges, R<KXGeomSurf> const& surface, short sense);
  /// "CreateWire_FromCurve2D.WrongListLength", "CreateWire_FromCurve2D.InputError".
  R<KXTop1Wire> CreateWire_FromCurve2D(KXTList<R<KXGeomCurve2D>> const& curves, KXTList<double> const& starts,
                                       KXTList<double> const& ends);
  /// Two half circles; silent null for an invalid circle.
  R<KXTop1Wire> CreateWire_FromCircle2D(KXDCircle const& circle, R<KXGeomSurf> surface);
  /// Corners (0), arc centres (±1) and B-spline control points (degree 2 or
  /// more); silent null for bad input (arc centres may be corrected in place).
  R<KXTop1Wire> CreateWire_From2DPointsAndTypes(KXTList<KXDPoint2>& points, KXTList<short> const& types,
                                                R<KXGeomSurf> surface, int count);
  R<KXTop1Wire> CreateWire_From2DPoints(KXTList<KXDPoint2>& points, R<KXGeomSurf> surface, int count);
  /// A new wire over the same edges; null when that chain cannot be made.
  R<KXTop1Wire> CreateWire_FromWire(R<KXTop1Wire> const& wire);

  // Faces and solids.

  /// "CreateFace_FromWires.ReplaceIdenticalSurf_KO", "..._KO_SurfDifferent";
  /// silent null for a null or refused wire.
  R<KXTop1Face> CreateFace_FromWires(R<KXTop1Wire> const& outer, KXTList<R<KXTop1Wire>> const& inners);
  /// "CreateFace_FromSurfaceAndPolyline.SurfaceRep_NULL", ".NotEnoughtPoints2D".
  R<KXTop1Face> CreateFace_FromSurfaceAndPolyline(R<KXGeomSurf> surface, KXTList<KXDPoint2> const& points);
  R<KXTop1Face> CreateFace_From3DPolyline(KXTList<KXDPoint3> const& points);
  /// "CreateFace_FromSurfaceAndPolyline.iListPt3DEmpty"; with retry the
  /// reversed order when the face is invalid.
  R<KXTop1Face> CreateFace_FromSurfaceAndPolyline(R<KXGeomSurf> surface, KXTList<KXDPoint3> const& points, int retry);
  R<KXTop1Face> CreateFace_FromCurve2D(KXTList<R<KXGeomCurve2D>> const& curves, KXTList<double> const& starts,
                                       KXTList<double> const& ends);
  /// "CreateSolid_FromFaces.NotEnoughtFaceInList".
  R<KXTop1Solid> CreateSolid_FromFaces(KXTList<R<KXTop1Face>> const& faces);
  /// The prism swept by the face along its normal: "CreateSolid_ExtrudeFace.InvalidInput",
  /// "CreateSolid_ExtrudeFace.FaceToExtrudeIsInSolid". A failure after the
  /// face was touched restores it and deletes what the call registered.
  R<KXTop1Solid> CreateSolid_ExtrudeFace(R<KXTop1Face> const& face, double height);
  /// Silent null for a bad wire, height or surface.
  R<KXTop1Solid> CreateSolid_ExtrudeWire(R<KXTop1Wire> const& wire, double height, R<KXGeomSurf> surface);
  /// "CreateCylinder.InputVectorInvalid", ".InputRadiusInvalid",
  /// ".InputCenterOutOfRange", ".InputLengthInvalid".
  R<KXTop1Solid> CreateCylinder(KXDPoint3 const& centre, KXDVector3 const& axis, KXDVector3 const& reference,
                                double from, double to, double radius);
  R<KXTop1SolidSet> CreateSolidSet_Empty();
  R<KXTop1SolidSet> CreateSolidSet_FromSolids(KXTList<R<KXTop1Solid>> const& solids);
  R<KXTop1SolidSet> CreateSolidSet_FromSolid(R<KXTop1Solid> const& solid);
  /// The vertex restricted to its representations on the support.
  R<KXTop1Vertex> CreateVertex_FromVxOn(R<KXTop1Vertex> const& vertex, R<KXGeomItem> const& support, int duplicate);

  // Caches of the tessellation.
  KXTDictionary<int, KXTList<KXDPoint3>>& GetCurvePolylines() { return _curvePolylines; }
  KXTDictionary<int, KXObjectCounterHandler<KX3DGeometryModel>>& GetSurfaceMeshes() { return _surfaceMeshes; }
  KXTDictionary<int, KXTList<KXDPoint3>>& GetTopPolylines() { return _topPolylines; }
  KXTDictionary<int, KXTList<double>>& GetEdgeParams() { return _edgeParams; }
  KXTDictionary<R<KX3DGeometry>, R<KXTop1Item>>& GetTessToItem() { return _tessToItem; }
  TriangulationBuffers& GetTriangulationBuffers() { return *_buffers; }

  // Tessellation (KXGMFactoryTesselation.cpp). Options are RefreshTessOption
  // values; every method does nothing for a null item.
  enum RefreshTessOption : int {
    kTessKeep = 0,       ///< compute nothing
    kTessIfEmpty = 1,    ///< compute only when the cache is empty
    kTessAgain = 2,      ///< compute again
    kTessReset = 3,      ///< points and curves: empty the cache entry first; else as 2
    kTessFacesOnly = 4,  ///< edges as 0, everything else as 2
  };
  void ComputePointTesselation(R<KXGeomPoint> const& point, int option);
  void GetPointTesselation(R<KXGeomPoint> const& point, int option, KXTList<KXDPoint3>& out);
  void ComputeVertexTesselation(R<KXTop1Vertex> const& vertex, int option);
  void GetVertexTesselation(R<KXTop1Vertex> const& vertex, int option, KXTList<KXDPoint3>& out);
  void ComputeCurveTesselation(R<KXGeomCurve> const& curve, int option, double t1, double t2);
  void GetCurveTesselation(R<KXGeomCurve> const& curve, int option, KXTList<KXDPoint3>& out, double t1, double t2);
  void ComputeEdgeTesselation(R<KXTop1Edge> const& edge, int option, double from, double to);
  void GetEdgeTesselation(R<KXTop1Edge> const& edge, int option, KXTList<KXDPoint3>& out, double from, double to);
  void GetEdgeTesselation2D(R<KXTop1Edge> const& edge, R<KXGeomSurf> const& surface, int option,
                            KXTList<KXDPoint2>& out);
  void AddLoopInPolygon(R<KXTop1Wire> const& wire, int loop, int& counter, R<KX3DGeometryModel> const& model,
                        int option, int orient);
  void ComputeFaceTesselation(R<KXTop1Face> const& face, int option);
  void GetFaceTesselation(R<KXTop1Face> const& face, int option, R<KX3DGeometryModel>& out);
  void ComputeAllPointsTesselation(int onlyShown, int option);
  void ComputeAllCurvesTesselation(int onlyShown, int option);
  void ComputeAllVerticesTesselation(int onlyShown, int option);
  void ComputeAllEdgesTesselation(int onlyShown, int option);
  void ComputeAllFacesTesselation(int onlyShown, int option);

  // Display meshes (KXGMFactoryMesh.cpp).
  [[nodiscard]] int ComputeOwnMesh(R<KXTop1Item> const& item, R<KX3DObject>& out, int merge);
  [[nodiscard]] int ComputeOwnMesh(R<KX3DObject>& out, int merge);
  void GetFaceTesselation3D(R<KXTop1Face> const& face, R<KX3DGeometry>& out);
  void GetGeomAndTypes(R<KXTop1Item> const& item, KXTList<R<KX3DGeometry>>& geoms,
                       KXTList<KXTop1Item::NameSet>& types);

  // Face measures and materials (KXGMFactoryMesh.cpp).
  KXDPoint3 GetFaceCenter(R<KXTop1Face> const& face, double& area);
  double GetFaceSurface(R<KXTop1Face> const& face);
  double GetTopSurface(R<KXTop1Item> const& item);
  void ApplyMaterial(R<KXTop1Item> const& item, KXTList<KXString> const& types, R<KX3DMaterial> const& material);
  void ChangeMaterialFromTag(int tag, R<KX3DMaterial> const& material);
  void SetOneGeometry(R<KXTop1SolidSet> const& set, int value);

  // Kernel XML (KXGMFactoryStream.cpp).
  [[nodiscard]] int Stream(KXFilePath const& path, KXTList<R<KXTop1Item>>& items) const;
  [[nodiscard]] int UnStream(KXXmlDom const& root);
  [[nodiscard]] int UnStream(KXStream& stream);

 private:
  /// The steps of CreateSolid_ExtrudeFace (KXGMFactory_Extrude.cpp).
  class FaceExtrusion;

  void _MakeDefaultPlane();
  void _MakeMaterials();
  void _RegisterTopCaches(R<KXTop1Item> const& item, int tag);

  int _visuDebug = 0;
  int _checkFacto = 0;
  int _displayError = 0;
  KXGMFactoryRep _rep;
  KXObjectCounterHandler<KX3DMaterial> _materials[3];
  int _newTopTag = 0;
  KXTDictionary<int, R<KXTop1Item>> _topItems;
  int _newGeomTag = 0;
  KXTDictionary<int, R<KXGeomItem>> _geomItems;
  double _linearResolution = 0.1;
  double _linearResolution2 = 0.01;
  double _angularResolution = 0.001;
  double _linearSag = 5.0;
  double _angularSag = 10.0;
  KXTDictionary<int, KXTList<KXDPoint3>> _curvePolylines;
  KXTDictionary<int, KXObjectCounterHandler<KX3DGeometryModel>> _surfaceMeshes;
  KXTDictionary<int, KXTList<KXDPoint3>> _topPolylines;
  KXTDictionary<int, KXTList<double>> _edgeParams;
  KXTDictionary<R<KX3DGeometry>, R<KXTop1Item>> _tessToItem;
  TriangulationBuffers* _buffers = nullptr;
  KXTDictionary<R<KXGeomItem>, R<KXGeomItem>> _geomCopies;
  KXTDictionary<R<KXTop1Item>, R<KXTop1Item>> _topCopies;
  KXTDictionary<R<KXTop1Item>, KXTList<double>> _itemParams;
};
