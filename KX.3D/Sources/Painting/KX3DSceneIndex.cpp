#include "KX3DSceneIndex.h"

#include <cmath>

#include "KX3DCellManager.h"
#include "KX3DGeometry.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KX3DMaterialShader.h"
#include "KX3DObject.h"
#include "KX3DObjectPainted.h"
#include "KX3DRTRadiosity.h"
#include "KX3DSceneStat.h"
#include "KX3DTexture.h"
#include "KXEventLog.h"
#include "KXSelectionSet.h"

KX_DEFINE_TYPE(KX3DSceneIndex, KXObject)

namespace {

// The inherited materials at the start of a walk: for the root, for the
// additional objects, and the one shown to the shader for an object reached
// without a material. Made on first use, destroyed at exit.
enum DefaultMaterial { kRootMaterial, kAdditionalMaterial, kShownMaterial };
KX3DMaterial* Default(DefaultMaterial which) {
  static KX3DMaterial materials[3];
  return &materials[which];
}

void WarnDepth(bool& warned) {
  if (warned) return;
  warned = true;
  KXEventLog entry(KXString(u"KX3DSceneIndex"), KXString(u"A scene graph deeper than 64 levels was cut short"));
  entry.level = KXEventLog::Warning;
}

int LayerOf(KX3DMaterial const& material, R<KX3DTexture> const& radiosityTexture) {
  int layer = 0;
  if (material.texture) layer |= KX3DSceneIndex::LayerTexture;
  if (material.lightMap)
    layer |= material.flags & KX3DMaterial::ShadowLightMap ? KX3DSceneIndex::LayerShadowLightMap
                                                           : KX3DSceneIndex::LayerLightMap;
  if (radiosityTexture) layer |= KX3DSceneIndex::LayerRadiosity;
  if (material.opacity < 1) layer |= KX3DSceneIndex::LayerTranslucent;
  return layer;
}

// Too small to be seen: the sphere's apparent size is below the threshold,
// unless the sphere reaches the eye's plane (d is the centre's distance
// along the sight).
bool TooSmall(KX3DSceneIndex::FilteringData const& data, KXFloat radius, KXFloat d) {
  return d > radius && radius / d < data.threshold;
}

// Outside every clipping group: a sphere is inside a group when it is not
// wholly on the negative side of any of its planes.
bool Clipped(KXTList<KX3DSceneIndex::ClippingGroup> const& clipping, KXPoint3 const& centre, KXFloat radius) {
  for (KX3DSceneIndex::ClippingGroup const& group : clipping) {
    bool passes = true;
    for (KXPlane const& plane : group.planes)
      if (plane.GetValue(centre) < -radius) {
        passes = false;
        break;
      }
    if (passes) return false;
  }
  return true;
}

// Hidden by the visibility cells; once the cells show the whole sphere,
// they are not asked below it.
bool HiddenByCells(KX3DSceneIndex::FilteringData& data, KXPoint3 const& centre, KXFloat radius) {
  if (!data.cells) return false;
  int const visible = data.cells->IsVisible(KXSphere(radius, centre), data.occurence);
  if (visible == 0) return true;
  if (visible == 2) data.cells = nullptr;
  return false;
}

// 1 when the object, the material in force or the occurrence, by the
// selection's mode, is selected; 0 otherwise.
int InSelection(KX3DSceneIndex::FilteringData const& data, KX3DObject* object) {
  KXSelectionSet const& selection = *data.selection;
  int selected = 0;
  switch (selection.GetSelectionMode()) {
    case KXSelectionSet::SM_Object:
      selected = selection.IsSelected(R<KXObject>(object));
      break;
    case KXSelectionSet::SM_Material:
      selected = selection.IsSelected(R<KXObject>(data.material.Get()));
      break;
    case KXSelectionSet::SM_Occurence:
      selected = selection.IsSelected(data.occurence);
      break;
    default:
      break;
  }
  return selected > 0 ? 1 : 0;
}

}  // namespace

KX3DSceneIndex::~KX3DSceneIndex() = default;

int KX3DSceneIndex::ClippingGroup::Set(KX3DViewport const& viewport, KX3DViewpoint const& viewpoint) {
  planes.RemoveAll();
  KXPlane top, bottom, left, right;
  viewpoint.GetPlanes(viewport, top, bottom, left, right);
  planes.Add(top);
  planes.Add(bottom);
  planes.Add(left);
  planes.Add(right);
  return 0;
}

int KX3DSceneIndex::Reset() {
  for (KXTList<Occurence>& layer : layers) layer.RemoveAll();
  selected.RemoveAll();
  painted.RemoveAll();
  sphere = KXSphere();
  return 0;
}

int KX3DSceneIndex::SortBackToFront(Occurence const& a, Occurence const& b, KXObjectRefBase const&) {
  if (a.distance > b.distance) return -1;
  if (a.distance < b.distance) return 1;
  return 0;
}

namespace {

// What the back-to-front sort moves: the distance and where the entry stands.
struct SortKey {
  KXFloat distance;
  KXInteger entry;
};

int KeyBackToFront(SortKey const& a, SortKey const& b, KXObjectRefBase const&) {
  if (a.distance > b.distance) return -1;
  if (a.distance < b.distance) return 1;
  return 0;
}

}  // namespace

void KX3DSceneIndex::_SortTranslucent() {
  // The entries are large: their keys are sorted (with the list's quicksort,
  // as SortBackToFront orders them), then the entries moved once.
  KXTList<Occurence>& layer = layers[LayerTranslucent];
  KXInteger const n = layer.GetCount();
  if (n < 2) return;
  KXTList<SortKey> keys;
  for (KXInteger i = 0; i < n; ++i) keys.Add(SortKey{layer[i].distance, i});
  keys._QuickSort(&KeyBackToFront, R<KXObject>(), 0, n - 1);
  KXTList<Occurence> sorted;
  sorted._Resize(n);
  for (SortKey const& key : keys) sorted.Add(std::move(layer[key.entry]));
  layer = std::move(sorted);
}

int KX3DSceneIndex::Filter(R<KX3DObject> const& root, KXTDictionary<R<KXObject>, R<KX3DObject>> const& additional,
                           R<KX3DCellManager> const& cells, R<KX3DRTRadiosity> const& radiosity,
                           KX3DViewpoint const& viewpoint, KX3DViewpoint const& cullViewpoint,
                           KX3DViewport const& viewport, KXTList<KXPlane> const& planes,
                           KXSelectionSet const& selection, KXPlane* /*mirror*/, R<KX3DMaterialShader> const& shader,
                           DrawPass pass) {
  KX3DSceneStat& stat = KX3DSceneStat::_Instance();
  stat._IndexBegin(R<KXObject>(root.Get()));
  (void)Reset();
  if (!root && additional.GetCount() == 0) {
    stat._IndexEnd();
    return 0;
  }

  FilteringData data(selection);
  data.occurence = KX3DOccurence::Get(root);
  data.material = Default(kRootMaterial);
  data.eye = viewpoint.eye;
  data.sight = viewpoint.sight;
  data.threshold = 2 / KXFloat(viewport.bottom - viewport.top) * viewpoint.fov;
  data.cells = cells;
  data.radiosity = radiosity;
  data.shader = shader;
  ClippingGroup* group = data.clipping.Add();
  (void)group->Set(viewport, cullViewpoint);
  for (KXPlane const& plane : planes) group->planes.Add(plane);

  if (data.shader) {
    data.shader->pass = pass;
    if (data.shader->_StartPass(viewpoint)) data.shader = nullptr;
  }
  R<KX3DMaterialShader> const passShader = data.shader;

  if (root) {
    sphere += root->sphere;
    (void)Filter(data, root.Get(), 0);
  }
  for (KXInteger i = 0; i < additional.GetCount(); ++i) {
    R<KX3DObject> const& object = additional.ValueAt(i);
    if (!additional.KeyAt(i) || !object) continue;
    sphere += object->sphere;
    data.occurence = KX3DOccurence::Get(object);
    data.inSelection = 0;
    data.material = Default(kAdditionalMaterial);
    data.cells = nullptr;
    data.scale = 1;
    data.radiosity = nullptr;
    data.shader = passShader;
    data.forced = 0;
    data.transform = KXTransform3();
    (void)Filter(data, object.Get(), 0);
  }

  _SortTranslucent();
  stat._IndexEnd();
  return 0;
}

int KX3DSceneIndex::Filter(FilteringData& data, KX3DObject* object, unsigned depth) {
  KX3DSceneStat::_Instance()._AddNode(depth);
  if (!object) return 0;
  R<KX3DMaterial> const enteredMaterial = data.material;
  R<KX3DCellManager> const enteredCells = data.cells;
  int const enteredSelection = data.inSelection;
  auto leave = [&] {
    data.material = enteredMaterial;
    data.cells = enteredCells;
    data.inSelection = enteredSelection;
    return 0;
  };

  if (!data.forced && object->material) data.material = object->material;

  // The material shader may change the material and the flags, and says
  // how the object and what lies below it go on.
  unsigned int flags = object->flags;
  int action = KX3DMaterialShader::UseAndGoOn;
  R<KX3DMaterial> outMaterial = data.material ? data.material.Get() : Default(kShownMaterial);
  if (data.shader && !data.forced) {
    KX3DMaterial const& shown = data.material ? *data.material : *Default(kShownMaterial);
    action = data.shader->_Transform(shown, object->flags, R<KX3DObject>(object), data.transform, data.occurence,
                                     outMaterial, flags);
  }
  if (!(flags & KX3DObject::Visible)) return leave();

  KXPoint3 const centre = data.transform * object->sphere.centre;
  KXFloat const radius = object->sphere.radius * data.scale;
  KXFloat const d = (centre - data.eye).Dot(data.sight);
  if (TooSmall(data, radius, d) || Clipped(data.clipping, centre, radius) || HiddenByCells(data, centre, radius))
    return leave();
  if (!data.inSelection) data.inSelection = InSelection(data, object);

  KXObject const* kind = object;
  if (kind->GetType().Is(KX3DGeometry::GetClassType())) {
    _AddGeometry(data, static_cast<KX3DGeometry*>(object), action, outMaterial, d);
  } else {
    _Descend(data, object, action, outMaterial, depth);
  }
  return leave();
}

void KX3DSceneIndex::_AddGeometry(FilteringData& data, KX3DGeometry* geometry, int action,
                                  R<KX3DMaterial> const& outMaterial, KXFloat distance) {
  // The material drawn: the shader's when it was consulted, which the
  // objects below inherit too when it says so.
  bool const consulted = data.shader && !data.forced;
  if (consulted && action == KX3DMaterialShader::Skip) return;
  R<KX3DMaterial> material;
  if (!consulted || !data.material) {
    material = data.material;
  } else {
    material = outMaterial;
    if (action == KX3DMaterialShader::UseAndForce || action == KX3DMaterialShader::UseAndInherit)
      data.material = outMaterial;
  }
  if (!material) return;
  R<KX3DTexture> radiosityTexture;
  KXTransform3 radiosityTransform;
  KXFloat radiosityValue = 1;
  if (data.radiosity)
    (void)data.radiosity->GetRadiosity(data.occurence, radiosityTexture, radiosityTransform, radiosityValue);
  // The entry is made in its layer directly: it is large, with its path.
  Occurence& entry = *layers[LayerOf(*material, radiosityTexture)].Add();
  entry.geometry = geometry;
  entry.transform = data.transform;
  entry.radiosityTransform = radiosityTransform;
  entry.radiosityTexture = radiosityTexture;
  entry.radiosityValue = radiosityValue;
  entry.distance = distance;
  entry.occurence = data.occurence;
  entry.material = material;
  if (data.inSelection) {
    selected.Add(entry);
    entry.selected = 1;
  }
  KX3DSceneStat::_Instance()._AddOccurence();
}

void KX3DSceneIndex::_Descend(FilteringData& data, KX3DObject* object, int action,
                              R<KX3DMaterial> const& outMaterial, unsigned depth) {
  // The shader's action sets what the objects below are filtered with.
  int const enteredForced = data.forced;
  R<KX3DMaterialShader> const enteredShader = data.shader;
  if (data.shader && !data.forced) {
    switch (action) {
      case KX3DMaterialShader::Skip:
        return;
      case KX3DMaterialShader::Use:
        data.shader = nullptr;
        break;
      case KX3DMaterialShader::UseAndForce:
        data.material = outMaterial;
        data.forced = 1;
        data.shader = nullptr;
        break;
      case KX3DMaterialShader::UseAndInherit:
        data.material = outMaterial;
        break;
      default:
        break;
    }
  }
  KXObject const* kind = object;
  if (kind->GetType().Is(KX3DGroup::GetClassType())) {
    (void)Filter(data, static_cast<KX3DGroup*>(object), depth);
  } else if (kind->GetType().Is(KX3DObjectPainted::GetClassType())) {
    PaintedOccurence* entry = painted.Add();
    entry->object = static_cast<KX3DObjectPainted*>(object);
    entry->transform = data.transform;
    entry->material = data.material;
    KX3DSceneStat::_Instance()._AddPainted();
  }
  data.forced = enteredForced;
  data.shader = enteredShader;
}

int KX3DSceneIndex::Filter(FilteringData& data, KX3DGroup* group, unsigned depth) {
  KX3DSceneStat::_Instance()._AddNode(depth);
  // A group that cannot give its content yet (a loader still loading) shows nothing.
  if (group->Fill()) return 0;
  KXTransform3 const transform = data.transform;
  KXFloat const scale = data.scale;
  for (KXInteger i = 0; i < group->children.GetCount(); ++i) {
    KX3DReference const& child = group->children[i];
    data.transform = transform;
    data.scale = scale;
    child.AddTransfo(data.transform);
    data.scale *= child.scale;
    // A path holds 64 child indices: deeper subtrees are left out.
    if (data.occurence.Push(i)) {
      WarnDepth(data.warnedDepth);
      break;
    }
    data.occurence.hash = 0;
    (void)Filter(data, child.object.Get(), depth + 1);
    data.occurence.Pop();
    data.occurence.hash = 0;
  }
  data.transform = transform;
  data.scale = scale;
  return 0;
}
