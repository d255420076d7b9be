#pragma once
// KX3DCellManager: the visibility cells of a building's scene, closed volumes
// such as rooms, and the gates (doors, windows, passages) between two cells
// or between a cell and the outside. It locates points in cells, files every
// occurrence of the attached scene under the cells it lies in or crosses
// (kept current as the scene changes), works out for a viewpoint the cell of
// the eye and the gates of that cell that show on screen, answers the scene
// index whether an occurrence can be seen, and gives the OpenGL painter the
// reflective floors and the exterior openings as light sources.
//
// A cell or a gate is known by the closed triangle mesh (world coordinates)
// that bounds it: the key of cells and gates, the sides of a gate, the
// current cell and the keys of contents are all that mesh. The manager owns
// the meshes that key its cells and gates. The room code, the cell builder
// and the native format fill the two dictionaries, gates listing both of
// their sides and each cell listing the keys of its gates, then announce
// KX3DEvents::ModifiedCells.
//
// Used under the main-thread section only: the point tests share
// process-wide scratch lists.

#include "KX3DOccurence.h"
#include "KX3DViewpoint.h"
#include "KXBox.h"
#include "KXEvent.h"
#include "KXEventSource.h"
#include "KXObject.h"
#include "KXType.h"
#include "KXPlane.h"
#include "KXTDictionary.h"
#include "KXTHashtable.h"
#include "KXTList.h"

class KX3DGeometryVisu;
class KX3DMaterialShader;
class KX3DObject;
class KX3DScene;

class KX3DCellManager : public KXObject {
  KX_DECLARE_TYPE()

 public:
  struct Cell {
    /// The meshes of the gates that border the cell.
    KXTList<R<KX3DGeometryVisu>> gateKeys;
    /// The cell's floor (a KX3DObject with a material), may be null.
    R<KXObject> floor;
    /// The floor's plane; (1, 0, 0, 0) when not set.
    KXPlane floorPlane{1, 0, 0, 0};
  };
  struct Gate {
    /// The cells on either side; null for the outside.
    R<KXObject> cell1;
    R<KXObject> cell2;
    /// 1 for a closed opening (a shut door).
    int closed = 0;
  };
  struct CellContent {
    /// Occurrences crossing the cell's boundary, sorted further by their children.
    KXTHashtable<KX3DOccurence> crossing;
    /// Occurrences lying in the cell, or crossing it but kept whole.
    KXTHashtable<KX3DOccurence> inside;
  };
  struct ActiveGate {
    /// The cell seen through the gate; null for the outside.
    R<KXObject> cell;
    /// The gate's extent in normalised screen coordinates (-1 to 1, y up).
    KXFloat x0 = 1, y0 = 1, x1 = -1, y1 = -1;
  };
  struct GateSource {
    /// The area-weighted centre of the opening.
    KXPoint3 centre;
    /// Unit, pointing into the cell.
    KXVector3 normal;
    /// The opening's area.
    KXFloat surface = 0;
    /// 1 when a's surface is smaller, -1 when larger, 0 when equal: sorts by
    /// decreasing surface.
    static int Compare(GateSource const& a, GateSource const& b, KXObjectRefBase const& context);
  };

  /// An empty manager listening to the cell, graph, occurrence and loading
  /// notifications of KX3DEvents.
  KX3DCellManager();
  /// Deletes the meshes of cells and gates.
  ~KX3DCellManager() override;
  KX3DCellManager(KX3DCellManager const&) = delete;
  KX3DCellManager& operator=(KX3DCellManager const&) = delete;

  /// 1 when the point lies inside the cell's closed mesh (odd number of
  /// distinct crossings of the ray up along z), else 0; 0 for a null cell.
  static int IsInCell(KXPoint3 const& point, R<KXObject> const& cell);
  /// IsInCell after rejecting a point outside the cell's x-y extent.
  static int FastIsInCell(KXPoint3 const& point, R<KXObject> const& cell);
  /// 1 when the box, grown by 1e-5, meets the box of the cell's vertices.
  static int IsBoxIntersectBoxCell(KXPoint3 const& minimum, KXPoint3 const& maximum, R<KXObject> const& cell);

  /// The first cell, in table order, holding the point (cells the shader
  /// deactivates are skipped); null when none. 0.
  int GetCell(KXPoint3 const& point, R<KXObject>& cell, R<KX3DMaterialShader> const& shader);
  R<KXObject> GetCurrentCell() const { return currentCell; }
  /// An object (box in its frame, T its frame to the world, sphere in the
  /// world) against a cell: 0 outside, 1 crossing, 2 inside.
  int Intersect(R<KXObject> const& cell, KXTransform3 const& transform, KXBox const& box, KXSphere const& sphere,
                int strict);
  /// How the occurrence is filed under the cell (null: the outside): 2
  /// inside, 1 crossing, 0 not filed.
  int Intersect(R<KXObject> const& cell, KX3DOccurence const& occurence) const;

  /// Attaches the scene, sorting it whole when it changed, else sorting the
  /// pending occurrences again. 0.
  int SetScene(R<KX3DScene> const& scene);
  /// Files one occurrence (and, when split, its children) given the world
  /// box of each cell in table order. The occurrence is unchanged on return. 0.
  int Fill(KX3DOccurence& occurence, KXTList<KXBox> const& cellBoxes);
  /// Removes the occurrence and everything below it from every content.
  void Remove(KX3DOccurence const& occurence);
  /// Works out the current cell and the active gates for the viewpoint,
  /// unless its eye, sight and field of view are those of the last update. 0.
  int SetViewpoint(KX3DViewpoint const& viewpoint, KX3DViewport const& viewport, R<KX3DMaterialShader> const& shader);
  /// Makes the next SetViewpoint redo the update. 0.
  int Invalidate();
  /// Whether an occurrence (its world sphere given) can be seen from the
  /// current cell: 0 hidden, 1 partly (ask again below), 2 wholly.
  int IsVisible(KXSphere const& sphere, KX3DOccurence const& occurence) const;

  /// The reflective floors and the exterior openings of the cell as light
  /// sources, for the OpenGL painter: 0, or 1 when an opening's rectangle
  /// cannot be fitted.
  [[nodiscard]] static int MakeInformation(R<KX3DCellManager> const& manager, R<KXObject> const& cell, bool keep,
                                           R<KX3DCellManager>& managerOut, R<KXObject>& lastCell,
                                           KXTHashtable<R<KX3DObject>>& floors, KXPlane& plane, KXFloat& roughness,
                                           KXFloat& reflection, KXTList<GateSource>& sources);

  void OnModifiedCells(R<KXObject> const& sender, KXEvent const& event, R<KXObject> const& argument);
  void OnModifiedScene(R<KXObject> const& sender, KXEvent const& event, R<KXObject> const& argument);
  void OnModifiedOcc(R<KXObject> const& sender, KXEvent const& event, R<KXObject> const& argument);
  void OnLoadedGroup(R<KXObject> const& sender, KXEvent const& event, R<KXObject> const& argument);

  KXTDictionary<R<KX3DGeometryVisu>, Cell> cells;
  KXTDictionary<R<KX3DGeometryVisu>, Gate> gates;
  KX3DViewpoint viewpoint;
  KXTransform3 viewTransform;
  KXFloat xRatio = 1;
  KXFloat yRatio = 1;
  KXTList<ActiveGate> activeGates;
  R<KXObject> currentCell;
  R<KX3DScene> scene;
  KXTDictionary<R<KXObject>, CellContent> contents;
  /// Occurrences whose leaf is a group loader (the key), sorted again once
  /// it has loaded.
  KXTDictionary<R<KXObject>, KXTList<KX3DOccurence>> loaderOccurrences;
  KXTList<KX3DOccurence> pending;

 private:
  void _CellBoxes(KXTList<KXBox>& boxes) const;
  int _Fill(KX3DOccurence& occurence, KXTList<KXBox> const& cellBoxes);
  KXTList<KXEventSource::CallbackID> _callbacks;
  KXTList<KXPointer> _kinds;
  bool _warnedDepth = false;
};
