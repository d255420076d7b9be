#pragma once
// KX3DSceneIndex: the flat, sorted list of what one drawing pass draws. A 3D
// painter fills it before each pass: the index walks the graph once from the
// root, composes the transforms, culls what is hidden, too small to see,
// outside the view or behind closed visibility cells, lets the pass's
// material shader change or suppress materials, and files the surviving
// geometry occurrences into 32 layers by the material work they need
// (texture 1, shadow-free light map 2, shadow light map 4, radiosity texture
// 8, translucency 16), the plain translucent layer sorted back to front.
// Self-painting objects go to a list of their own, and so do the occurrences
// of the selection. Entries hold references only; the scene graph keeps
// ownership. Groups are asked to fill themselves as the walk enters them.
//
// A path holds 64 child indices: what lies deeper is left out, with one
// event-log warning per filling.

#include "KX3DOccurence.h"
#include "KX3DPainter.h"
#include "KX3DViewpoint.h"
#include "KXObject.h"
#include "KXType.h"
#include "KXPlane.h"
#include "KXSphere.h"
#include "KXTDictionary.h"
#include "KXTList.h"
#include "KXTransform3.h"

class KX3DCellManager;
class KX3DGeometry;
class KX3DGroup;
class KX3DMaterial;
class KX3DMaterialShader;
class KX3DObject;
class KX3DObjectPainted;
class KX3DRTRadiosity;
class KX3DTexture;
class KXSelectionSet;

class KX3DSceneIndex : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// Layer bits.
  enum Layer : int {
    LayerTexture = 1,
    LayerLightMap = 2,
    LayerShadowLightMap = 4,
    LayerRadiosity = 8,
    LayerTranslucent = 16,
  };
  static constexpr int kLayerCount = 32;

  /// One geometry to draw.
  struct Occurence {
    R<KX3DGeometry> geometry;
    /// Object-to-world transform of this occurrence.
    KXTransform3 transform;
    KXTransform3 radiosityTransform;
    R<KX3DTexture> radiosityTexture;
    KXFloat radiosityValue = 1;
    /// From the eye to the centre of the bounding sphere, along the sight.
    KXFloat distance = 0;
    /// The path from the indexed root to the geometry.
    KX3DOccurence occurence;
    R<KX3DMaterial> material;
    /// 1 in the layer entry of a geometry that belongs to the selection.
    int selected = 0;
  };
  /// One self-painting object to draw, with the material in force there.
  struct PaintedOccurence {
    R<KX3DObjectPainted> object;
    KXTransform3 transform;
    R<KX3DMaterial> material;
  };
  /// A sphere is inside when it is not wholly on the negative side of any plane.
  struct ClippingGroup {
    KXTList<KXPlane> planes;
    /// The four side planes of the viewpoint's frustum for the viewport
    /// (top, bottom, left, right; normals inward). 0.
    int Set(KX3DViewport const& viewport, KX3DViewpoint const& viewpoint);
  };
  /// The state of one walk.
  struct FilteringData {
    explicit FilteringData(KXSelectionSet const& selection) : selection(&selection) {}
    KX3DOccurence occurence;
    KXTransform3 transform;
    KXFloat scale = 1;
    KXPoint3 eye;
    KXVector3 sight{0, 0, 0};
    KXFloat threshold = 0;
    R<KX3DMaterial> material;
    KXTList<ClippingGroup> clipping;
    R<KX3DCellManager> cells;
    KXSelectionSet const* selection;
    int inSelection = 0;
    R<KX3DRTRadiosity> radiosity;
    R<KX3DMaterialShader> shader;
    int forced = 0;
    /// Whether the depth warning was given during this filling.
    bool warnedDepth = false;
  };

  KX3DSceneIndex() = default;
  ~KX3DSceneIndex() override;

  /// Resets the index and fills it for one pass: the root, then each
  /// additional object whose key still exists, as a root of its own.
  /// viewpoint gives the eye, the sight and the size threshold and starts the
  /// shader's pass (which is stored in it); cullViewpoint gives the frustum;
  /// planes are extra clipping planes; mirror takes no part. 0.
  int Filter(R<KX3DObject> const& root, KXTDictionary<R<KXObject>, R<KX3DObject>> const& additional,
             R<KX3DCellManager> const& cells, R<KX3DRTRadiosity> const& radiosity, KX3DViewpoint const& viewpoint,
             KX3DViewpoint const& cullViewpoint, KX3DViewport const& viewport, KXTList<KXPlane> const& planes,
             KXSelectionSet const& selection, KXPlane* mirror, R<KX3DMaterialShader> const& shader, DrawPass pass);
  /// Empties the layers and lists; the sphere becomes empty. 0.
  int Reset();
  /// The walk over one object, and over the children of one group. 0.
  int Filter(FilteringData& data, KX3DObject* object, unsigned depth);
  int Filter(FilteringData& data, KX3DGroup* group, unsigned depth);

  /// -1 when a is farther than b, 1 when nearer, 0 otherwise (equal, or
  /// either distance not a number). Sorting with it puts the farthest first.
  static int SortBackToFront(Occurence const& a, Occurence const& b, KXObjectRefBase const& context);

  KXTList<Occurence> layers[kLayerCount];
  KXTList<Occurence> selected;
  KXSphere sphere;
  KXTList<PaintedOccurence> painted;

 private:
  /// Sorts the plain translucent layer, farthest first.
  void _SortTranslucent();
  /// The walk's steps past the tests of an object: a geometry's entry in
  /// its layer, and the objects below any other object.
  void _AddGeometry(FilteringData& data, KX3DGeometry* geometry, int action, R<KX3DMaterial> const& outMaterial,
                    KXFloat distance);
  void _Descend(FilteringData& data, KX3DObject* object, int action, R<KX3DMaterial> const& outMaterial,
                unsigned depth);
};
