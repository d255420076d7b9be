#include "KX3DCellManager.h"

#include <cmath>

#include "KX3DEvents.h"
#include "KX3DGeometry.h"
#include "KX3DGeometryVisu.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KX3DMaterialShader.h"
#include "KX3DOccurenceBox.h"
#include "KX3DQueries.h"
#include "KX3DRTRadiosity.h"
#include "KX3DScene.h"
#include "KXError.h"
#include "KXEventLog.h"

KX_DEFINE_TYPE(KX3DCellManager, KXObject)

namespace {

// The cell's mesh; null for a null cell or another kind of object.
KX3DGeometryVisu* Mesh(R<KXObject> const& cell) {
  KXObject* object = cell.GetObject();
  return object && object->GetType().Is(KX3DGeometryVisu::GetClassType()) ? static_cast<KX3DGeometryVisu*>(object)
                                                                         : nullptr;
}

// Scratch lists of the point tests, kept for the life of the process.
KXTList<double>& HitDistances() {
  static KXTList<double> list;
  return list;
}
KXTList<KXPoint3>& CarriedVertices() {
  static KXTList<KXPoint3> list;
  return list;
}

bool Valid(KX3DGeometryVisu const& mesh, int a, int b, int c) {
  KXInteger const n = mesh.vertices.GetCount();
  return a >= 0 && b >= 0 && c >= 0 && a < n && b < n && c < n;
}

bool InBox(KXBox const& box, KXPoint3 const& p) {
  return p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y && p.z >= box.min.z &&
         p.z <= box.max.z;
}

void WarnDepth(bool& warned) {
  if (warned) return;
  warned = true;
  KXEventLog entry(KXString(u"KX3DCellManager"), KXString(u"A scene graph deeper than 64 levels was not sorted in full"));
  entry.level = KXEventLog::Warning;
}

}  // namespace

int KX3DCellManager::GateSource::Compare(GateSource const& a, GateSource const& b, KXObjectRefBase const&) {
  if (a.surface < b.surface) return 1;
  if (a.surface > b.surface) return -1;
  return 0;
}

KX3DCellManager::KX3DCellManager() {
  struct Listen {
    KXPointer kind;
    void (KX3DCellManager::*handler)(R<KXObject> const&, KXEvent const&, R<KXObject> const&);
  } const listens[] = {
      {KX3DEvents::Kind(&KX3DEvents::ModifiedCells), &KX3DCellManager::OnModifiedCells},
      {KX3DEvents::Kind(&KX3DEvents::ModifiedGraph), &KX3DCellManager::OnModifiedScene},
      {KX3DEvents::Kind(&KX3DEvents::ModifiedOccurence), &KX3DCellManager::OnModifiedOcc},
      {KX3DEvents::Kind(&KX3DEvents::LoadedGroup), &KX3DCellManager::OnLoadedGroup},
  };
  for (Listen const& l : listens) {
    _kinds.Add(l.kind);
    _callbacks.Add(KX3DEvents::AddCallback(R<KXObject>(this), l.kind, KXEventSource::Fn(l.handler)));
  }
}

KX3DCellManager::~KX3DCellManager() {
  for (KXInteger i = 0; i < _kinds.GetCount(); ++i) {
    R<KXEventSource> const& source = KX3DEvents::_GetEventSources().Get(_kinds[i]);
    if (source) source->RemoveCallback(_callbacks[i]);
  }
  for (KXInteger i = 0; i < cells.GetCount(); ++i) delete cells.KeyAt(i).Get();
  for (KXInteger i = 0; i < gates.GetCount(); ++i) delete gates.KeyAt(i).Get();
}

int KX3DCellManager::IsInCell(KXPoint3 const& point, R<KXObject> const& cell) {
  KX3DGeometryVisu const* mesh = Mesh(cell);
  if (!mesh) return 0;
  KXTList<double>& hits = HitDistances();
  hits.RemoveAll();
  KXVector3 const up(0, 0, 1);
  KX3DGeometryVisu::Iterator it = mesh->GetIterator();
  int a, b, c;
  while (mesh->GetNextTriangle(it, a, b, c)) {
    if (!Valid(*mesh, a, b, c)) continue;
    KXFloat distance = 0;
    KXVector3 normal;
    if (KX3DQueries::Intersect(point, up, distance, normal, mesh->vertices[a].position, mesh->vertices[b].position,
                               mesh->vertices[c].position))
      continue;
    // A ray through a shared edge or corner meets several triangles at one
    // distance: one crossing.
    bool seen = false;
    for (double d : hits)
      if (std::fabs(d - distance) <= 1e-12) {
        seen = true;
        break;
      }
    if (!seen) hits.Add(distance);
  }
  return hits.GetCount() % 2 == 1 ? 1 : 0;
}

int KX3DCellManager::FastIsInCell(KXPoint3 const& point, R<KXObject> const& cell) {
  KX3DGeometryVisu const* mesh = Mesh(cell);
  if (!mesh) return 0;
  bool xAbove = false, xBelow = false, yAbove = false, yBelow = false;
  for (KX3DGeometryVisu::Vertex const& v : mesh->vertices) {
    xAbove = xAbove || double(v.position.x) > double(point.x) - 1e-5;
    xBelow = xBelow || double(v.position.x) < double(point.x) + 1e-5;
    yAbove = yAbove || double(v.position.y) > double(point.y) - 1e-5;
    yBelow = yBelow || double(v.position.y) < double(point.y) + 1e-5;
  }
  if (!(xAbove && xBelow && yAbove && yBelow)) return 0;
  return IsInCell(point, cell);
}

int KX3DCellManager::IsBoxIntersectBoxCell(KXPoint3 const& minimum, KXPoint3 const& maximum,
                                           R<KXObject> const& cell) {
  KX3DGeometryVisu const* mesh = Mesh(cell);
  if (!mesh) return 0;
  for (int axis = 0; axis < 3; ++axis) {
    auto component = [axis](KXPoint3 const& p) { return double(axis == 0 ? p.x : axis == 1 ? p.y : p.z); };
    double const lo = component(minimum) - 1e-5, hi = component(maximum) + 1e-5;
    bool inside = false, below = false, above = false;
    for (KX3DGeometryVisu::Vertex const& v : mesh->vertices) {
      double const x = component(v.position);
      inside = inside || (x >= lo && x <= hi);
      below = below || x < lo;
      above = above || x > hi;
    }
    if (!inside && !(below && above)) return 0;
  }
  return 1;
}

int KX3DCellManager::GetCell(KXPoint3 const& point, R<KXObject>& cell, R<KX3DMaterialShader> const& shader) {
  for (KXInteger i = 0; i < cells.GetCount(); ++i) {
    R<KX3DGeometryVisu> const& key = cells.KeyAt(i);
    if (shader && !shader->IsCellActive(key)) continue;
    if (IsInCell(point, R<KXObject>(key.Get()))) {
      cell = R<KXObject>(key.Get());
      return 0;
    }
  }
  cell = nullptr;
  return 0;
}

int KX3DCellManager::Intersect(R<KXObject> const& cell, KXTransform3 const& transform, KXBox const& box,
                               KXSphere const& sphere, int strict) {
  KX3DGeometryVisu const* mesh = Mesh(cell);
  if (!mesh) return 0;
  KXTransform3 inverse;
  {
    KXErrorQuietScope quiet;  // a flattened object is tested under the identity
    if (transform.GetInverse3(inverse)) inverse = KXTransform3();
  }
  KXTList<KXPoint3>& carried = CarriedVertices();
  carried.RemoveAll();
  bool corner = false;
  for (KX3DGeometryVisu::Vertex const& v : mesh->vertices) {
    KXPoint3 const p = inverse * v.position;
    carried.Add(p);
    corner = corner || (!box.IsEmpty() && InBox(box, p));
  }
  if (corner) return 1;
  if (!strict && IsInCell(sphere.centre, cell)) return 2;
  KX3DGeometryVisu::Iterator it = mesh->GetIterator();
  int a, b, c;
  if (!box.IsEmpty())
    while (mesh->GetNextTriangle(it, a, b, c))
      if (Valid(*mesh, a, b, c) && box.TriangleIntersection(carried[a], carried[b], carried[c]) == 0) return 1;
  if (strict && IsInCell(sphere.centre, cell)) return 2;
  return 0;
}

int KX3DCellManager::Intersect(R<KXObject> const& cell, KX3DOccurence const& occurence) const {
  CellContent const& content = contents.Get(cell);
  if (content.inside.Contains(occurence)) return 2;
  if (content.crossing.Contains(occurence)) return 1;
  return 0;
}

void KX3DCellManager::_CellBoxes(KXTList<KXBox>& boxes) const {
  boxes.RemoveAll();
  for (KXInteger i = 0; i < cells.GetCount(); ++i) {
    KXBox* box = boxes.Add();
    if (KX3DGeometryVisu const* mesh = cells.KeyAt(i).Get())
      for (KX3DGeometryVisu::Vertex const& v : mesh->vertices) box->Extend(v.position);
  }
}

int KX3DCellManager::Fill(KX3DOccurence& occurence, KXTList<KXBox> const& cellBoxes) {
  _warnedDepth = false;
  return _Fill(occurence, cellBoxes);
}

int KX3DCellManager::_Fill(KX3DOccurence& occurence, KXTList<KXBox> const& cellBoxes) {
  KXTransform3 transform;
  occurence.GetTransfo(transform);
  R<KX3DObject> const leaf = occurence.GetLeaf();
  if (!leaf) return 0;

  KXBox box;
  int strict = 0;
  bool whole = false;
  if (leaf->GetBox(box) == 0) {
    whole = true;
  } else if (leaf->GetType().Is(KX3DGeometry::GetClassType())) {
    (void)KX3DQueries::ComputeBox(leaf, KXTransform3(), box);
  } else {
    KXSphere const& s = leaf->sphere;
    if (s.radius >= 0)
      box = KXBox(KXPoint3(s.centre.x - s.radius, s.centre.y - s.radius, s.centre.z - s.radius),
                  KXPoint3(s.centre.x + s.radius, s.centre.y + s.radius, s.centre.z + s.radius));
    strict = 1;
  }
  KXSphere const sphere = transform * box.GetBS();

  if (leaf->IsKindOf(u"KX3DGroupLoader")) {
    int found = 0;
    loaderOccurrences.GetCreate(R<KXObject>(leaf.Get()), found)->Add(occurence);
  }

  KXBox const cube(KXPoint3(sphere.centre.x - sphere.radius, sphere.centre.y - sphere.radius,
                            sphere.centre.z - sphere.radius),
                   KXPoint3(sphere.centre.x + sphere.radius, sphere.centre.y + sphere.radius,
                            sphere.centre.z + sphere.radius));
  bool split = false;
  int found = 0;
  for (KXInteger i = 0; i < cells.GetCount() && i < cellBoxes.GetCount(); ++i) {
    if (!cellBoxes[i].Intersect(cube)) continue;
    R<KXObject> const cell(cells.KeyAt(i).Get());
    int const e = Intersect(cell, transform, box, sphere, strict);
    if (e == 1) {
      CellContent* content = contents.GetCreate(cell, found);
      if (whole) {
        content->inside.Insert(occurence);
      } else {
        content->crossing.Insert(occurence);
        split = true;
      }
    } else if (e == 2) {
      contents.GetCreate(cell, found)->inside.Insert(occurence);
      return 0;
    }
  }
  CellContent* outside = contents.GetCreate(R<KXObject>(), found);
  if (!split) {
    outside->inside.Insert(occurence);
    return 0;
  }
  outside->crossing.Insert(occurence);
  KX3DGroup* group = leaf->GetType().Is(KX3DGroup::GetClassType()) ? static_cast<KX3DGroup*>(leaf.Get()) : nullptr;
  if (!group) return 0;
  for (KXInteger i = 0; i < group->children.GetCount(); ++i) {
    if (!group->children[i].object) continue;
    // An occurrence holds 64 steps: what lies deeper is left unsorted.
    if (occurence.Push(i)) {
      WarnDepth(_warnedDepth);
      break;
    }
    occurence.hash = 0;
    _Fill(occurence, cellBoxes);
    occurence.Pop();
    occurence.hash = 0;
  }
  return 0;
}

void KX3DCellManager::Remove(KX3DOccurence const& occurence) {
  KXTList<KX3DOccurence> doomed;
  for (KXInteger i = 0; i < contents.GetCount(); ++i) {
    CellContent& content = contents.ValueAt(i);
    for (KXTHashtable<KX3DOccurence>* set : {&content.crossing, &content.inside}) {
      doomed.RemoveAll();
      for (KXInteger k = 0; k < set->GetCount(); ++k)
        if (set->At(k).BeginsWith(occurence)) doomed.Add(set->At(k));
      for (KX3DOccurence const& o : doomed) set->Remove(o);
    }
  }
}

int KX3DCellManager::SetScene(R<KX3DScene> const& newScene) {
  KXTList<KXBox> boxes;
  if (newScene.Get() != scene.Get()) {
    scene = newScene;
    contents.RemoveAll();
    loaderOccurrences.RemoveAll();
    if (scene && scene->GetObject()) {
      R<KX3DObject> const root = scene->GetObject();
      KX3DOccurence occurence = KX3DOccurence::Get(root);
      if (root->GetType().Is(KX3DGroup::GetClassType())) static_cast<KX3DGroup*>(root.Get())->ComputeBS();
      _CellBoxes(boxes);
      (void)Fill(occurence, boxes);
    }
    return 0;
  }
  if (pending.GetCount()) {
    _CellBoxes(boxes);
    _warnedDepth = false;
    for (KX3DOccurence& occurence : pending) {
      Remove(occurence);
      _Fill(occurence, boxes);
    }
    pending.RemoveAll();
  }
  return 0;
}

void KX3DCellManager::OnModifiedCells(R<KXObject> const&, KXEvent const&, R<KXObject> const&) {
  (void)SetScene(R<KX3DScene>());
}

void KX3DCellManager::OnModifiedScene(R<KXObject> const&, KXEvent const&, R<KXObject> const&) {
  (void)SetScene(R<KX3DScene>());
}

void KX3DCellManager::OnModifiedOcc(R<KXObject> const&, KXEvent const&, R<KXObject> const& argument) {
  KXObject* object = argument.GetObject();
  if (object && object->GetType().Is(KX3DOccurenceBox::GetClassType()))
    pending.Add(static_cast<KX3DOccurenceBox*>(object)->occurence);
}

void KX3DCellManager::OnLoadedGroup(R<KXObject> const&, KXEvent const&, R<KXObject> const& argument) {
  for (KX3DOccurence const& occurence : loaderOccurrences.Get(argument)) pending.Add(occurence);
}

int KX3DCellManager::SetViewpoint(KX3DViewpoint const& newViewpoint, KX3DViewport const& viewport,
                                  R<KX3DMaterialShader> const& shader) {
  if (newViewpoint.eye == viewpoint.eye && newViewpoint.sight.x == viewpoint.sight.x &&
      newViewpoint.sight.y == viewpoint.sight.y && newViewpoint.sight.z == viewpoint.sight.z &&
      newViewpoint.fov == viewpoint.fov)
    return 0;
  bool const eyeMoved = newViewpoint.eye != viewpoint.eye;
  viewpoint = newViewpoint;
  if (eyeMoved) (void)GetCell(viewpoint.eye, currentCell, shader);

  activeGates.RemoveAll();
  struct Pair {
    KX3DGeometryVisu* gate;
    R<KXObject> cell;
  };
  KXTList<Pair> pairs;
  if (currentCell) {
    for (R<KX3DGeometryVisu> const& key : cells.Get(R<KX3DGeometryVisu>(Mesh(currentCell))).gateKeys) {
      Gate const& gate = gates.Get(key);
      if (gate.closed) continue;
      pairs.Add(Pair{key.Get(), gate.cell1.GetObject() == currentCell.GetObject() ? gate.cell2 : gate.cell1});
    }
  } else {
    for (KXInteger i = 0; i < gates.GetCount(); ++i) {
      Gate const& gate = gates.ValueAt(i);
      if (gate.closed || (gate.cell1 && gate.cell2)) continue;
      if (gate.cell1) pairs.Add(Pair{gates.KeyAt(i).Get(), gate.cell1});
      if (gate.cell2) pairs.Add(Pair{gates.KeyAt(i).Get(), gate.cell2});
    }
  }

  KXTransform3 view;
  if (viewpoint.GetTransfo(view, 0) == 0) viewTransform = view;
  viewpoint.GetProjectionRatios(viewport, xRatio, yRatio);

  for (Pair const& pair : pairs) {
    if (!pair.gate) continue;
    ActiveGate active;
    active.cell = pair.cell;
    for (KX3DGeometryVisu::Vertex const& v : pair.gate->vertices) {
      KXPoint3 const q = viewTransform * v.position;
      KXFloat const depth = -q.z;
      if (depth < 1e-12f) continue;
      KXFloat const x = q.x / depth * xRatio, y = q.y / depth * yRatio;
      active.x0 = std::fmin(active.x0, x);
      active.x1 = std::fmax(active.x1, x);
      active.y0 = std::fmin(active.y0, y);
      active.y1 = std::fmax(active.y1, y);
    }
    active.x0 = std::fmax(active.x0, -1.f);
    active.x1 = std::fmin(active.x1, 1.f);
    active.y0 = std::fmax(active.y0, -1.f);
    active.y1 = std::fmin(active.y1, 1.f);
    if (active.x1 - active.x0 > 0.01f && active.y1 - active.y0 > 0.01f) activeGates.Add(active);
  }
  return 0;
}

int KX3DCellManager::Invalidate() {
  viewpoint = KX3DViewpoint();
  return 0;
}

int KX3DCellManager::IsVisible(KXSphere const& sphere, KX3DOccurence const& occurence) const {
  int r = Intersect(currentCell, occurence);
  if (r) return r;
  KXPoint3 const q = viewTransform * sphere.centre;
  KXFloat const depth = -q.z;
  if (depth < -sphere.radius) return 0;
  if (depth < 1e-12f) return sphere.radius >= std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z) ? 1 : 0;
  KXFloat const x0 = (q.x - sphere.radius) * xRatio / depth, x1 = (q.x + sphere.radius) * xRatio / depth;
  KXFloat const y0 = (q.y - sphere.radius) * yRatio / depth, y1 = (q.y + sphere.radius) * yRatio / depth;
  for (ActiveGate const& gate : activeGates) {
    if (std::fmax(gate.x0, x0) > std::fmin(gate.x1, x1) || std::fmin(gate.y1, y1) < std::fmax(gate.y0, y0)) continue;
    r = Intersect(gate.cell, occurence);
    if (r) return r;
  }
  return 0;
}

int KX3DCellManager::MakeInformation(R<KX3DCellManager> const& manager, R<KXObject> const& cell, bool keep,
                                     R<KX3DCellManager>& managerOut, R<KXObject>& lastCell,
                                     KXTHashtable<R<KX3DObject>>& floors, KXPlane& plane, KXFloat& roughness,
                                     KXFloat& reflection, KXTList<GateSource>& sources) {
  floors.RemoveAll();
  managerOut = manager;
  if (!manager) {
    lastCell = cell;
    sources.RemoveAll();
    return 0;
  }
  auto material = [](R<KXObject> const& floor) -> KX3DMaterial* {
    KXObject* o = floor.GetObject();
    if (!o || !o->GetType().Is(KX3DObject::GetClassType())) return nullptr;
    return static_cast<KX3DObject*>(o)->material;
  };
  R<KX3DGeometryVisu> const key(Mesh(cell));
  int found = 0;
  Cell const* known = key ? manager->cells.Get(key, found) : nullptr;
  if (key && found) {
    plane = known->floorPlane;
    if (KX3DMaterial* m = material(known->floor)) {
      roughness = m->roughness;
      reflection = m->reflection;
    }
    for (KXInteger i = 0; i < manager->cells.GetCount(); ++i) {
      Cell const& c = manager->cells.ValueAt(i);
      KX3DMaterial* m = material(c.floor);
      if (m && m->reflection > 0) floors.Insert(R<KX3DObject>(static_cast<KX3DObject*>(c.floor.GetObject())));
    }
  } else {
    KXFloat sumReflection = 0, sumRoughness = 0;
    int counted = 0;
    for (KXInteger i = 0; i < manager->cells.GetCount(); ++i) {
      Cell const& c = manager->cells.ValueAt(i);
      if (!c.floor) continue;
      plane = c.floorPlane;
      KX3DMaterial* m = material(c.floor);
      if (!m || !(m->reflection > 0)) continue;
      sumReflection += m->reflection;
      sumRoughness += m->roughness;
      floors.Insert(R<KX3DObject>(static_cast<KX3DObject*>(c.floor.GetObject())));
      ++counted;
    }
    // The averages over the reflective floors; the values passed in take no part.
    if (counted) {
      reflection = sumReflection / KXFloat(counted);
      roughness = sumRoughness / KXFloat(counted);
    }
  }

  if (cell.GetObject() != lastCell.GetObject()) {
    sources.RemoveAll();
    lastCell = cell;
    if (key) {
      for (R<KX3DGeometryVisu> const& gateKey : manager->cells.Get(key).gateKeys) {
        Gate const& gate = manager->gates.Get(gateKey);
        if (gate.cell1 && gate.cell2) continue;
        if (gate.cell1.GetObject() != cell.GetObject() && gate.cell2.GetObject() != cell.GetObject()) continue;
        if (gate.closed || !gateKey) continue;
        KXTransform3 frame;
        if (KX3DRTRadiosity::GetRectangle(*gateKey, KXTransform3(), frame)) return 1;
        KXVector3 normal(frame(2, 0), frame(2, 1), frame(2, 2));
        normal.Normalize();
        KXPoint3 const middle = frame * KXPoint3(0.5f, 0.5f, 0);
        if (!IsInCell(middle + normal * 100, cell)) normal = normal * -1;
        GateSource* source = sources.Add();
        source->centre = KX3DQueries::GetWeightCenter(*gateKey);
        source->normal = normal;
        source->surface = KX3DQueries::GetSurface(*gateKey);
      }
      if (sources.GetCount() > 1) sources._QuickSort(&GateSource::Compare, R<KXObject>(), 0, sources.GetCount() - 1);
    }
  } else if (!cell) {
    sources.RemoveAll();
  }
  if (!keep) managerOut = nullptr;
  return 0;
}
