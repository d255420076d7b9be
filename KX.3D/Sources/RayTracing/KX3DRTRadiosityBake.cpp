// KX3DRTRadiosity::CreateAll: the radiosity maps of a scene's large flat
// faces, baked by the ray tracer from inside each face's room.

#include "KX3DRTRadiosity.h"

#include <algorithm>
#include <cmath>

#include "KX3DCellManager.h"
#include "KX3DGeometry.h"
#include "KX3DGeometryVisu.h"
#include "KX3DMaterialShader.h"
#include "KX3DRayRender.h"
#include "KX3DScene.h"
#include "KX3DTexture.h"
#include "KXMainThreadSection.h"
#include "KXStreamBufferMemory.h"
#include "KXUIImageData.h"

namespace {

// A face smaller than this (in square scene units) gets no map.
constexpr float kSmallestArea = 1000000;
// At most this many scene units per texel, and at most 1024 texels a side.
constexpr float kUnitsPerTexel = 40;
constexpr int kMaxDoublings = 10;

int MapSide(float length) {
  int side = 1;
  for (int i = 0; i < kMaxDoublings && length / float(side) > kUnitsPerTexel; ++i) side *= 2;
  return side;
}

// The point from which a face's light is gathered: between the second and
// third corners of its first triangle, ten units along the first corner's
// normal, in world coordinates. 1 when the face has no triangle.
int SamplePoint(KX3DOccurence const& face, KXPoint3& point) {
  R<KX3DObject> const leaf = face.GetLeaf();
  if (!leaf || !leaf->GetType().Is(KX3DGeometry::GetClassType())) return 1;
  KX3DGeometryVisu mesh;
  if (static_cast<KX3DGeometry*>(leaf.Get())->Get(mesh, KX3DGeometry::All)) return 1;
  KX3DGeometryVisu::Iterator it = mesh.GetIterator();
  int a, b, c;
  if (!mesh.GetNextTriangle(it, a, b, c)) return 1;
  KXInteger const n = mesh.vertices.GetCount();
  if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) return 1;
  KXPoint3 const& pb = mesh.vertices[b].position;
  KXPoint3 const& pc = mesh.vertices[c].position;
  KXPoint3 const local = KXPoint3((pb.x + pc.x) / 2, (pb.y + pc.y) / 2, (pb.z + pc.z) / 2) +
                         mesh.vertices[a].normal * 10.0f;
  KXTransform3 transform;
  face.GetTransfo(transform);
  point = transform * local;
  return 0;
}

}  // namespace

int KX3DRTRadiosity::CreateAll(KX3DRayRender& tracer, R<KX3DScene> const& scene) {
  KXMainThreadUnsafeScope section;
  if (!scene) return 0;
  if (tracer.SetScene(scene)) return 1;
  tracer.SetPhotonCount(100);
  R<KX3DCellManager> const cells = scene->cellManager;
  KX3DViewpoint const saved = scene->viewpoint;
  KXTList<KX3DOccurence> faces;
  (void)GetFaces(KX3DOccurence::Get(scene->GetObject()), faces);
  int result = 0;
  for (KX3DOccurence const& face : faces) {
    KXTransform3 rectangle;
    if (GetRectangle(face, rectangle)) continue;
    KXVector3 const u(rectangle(0, 0), rectangle(0, 1), rectangle(0, 2));
    KXVector3 const v(rectangle(1, 0), rectangle(1, 1), rectangle(1, 2));
    KXVector3 const n(rectangle(2, 0), rectangle(2, 1), rectangle(2, 2));
    KXPoint3 const o(rectangle(3, 0), rectangle(3, 1), rectangle(3, 2));
    if (u.Cross(v).GetLength() < kSmallestArea) continue;
    // Only a face whose room is known is baked, from inside that room.
    KXPoint3 sample;
    if (!cells || SamplePoint(face, sample)) continue;
    R<KXObject> cell;
    (void)cells->GetCell(sample, cell, R<KX3DMaterialShader>());
    if (!cell) continue;
    scene->viewpoint.eye = sample;
    KXUIImageData map;
    float scale = 1;
    if (tracer.SetScene(scene) || map.Create(MapSide(u.GetLength()), MapSide(v.GetLength())) ||
        tracer.GetRadiosityMap(map, o, u, v, n, scale)) {
      result = 1;
      break;
    }
    auto* data = new KXStreamBufferMemory;
    if (map.Save(*data, 0) || data->SetPos64(0)) {
      delete data;
      result = 1;
      break;
    }
    (void)AddRadiosity(R<KX3DTexture>(new KX3DTexture(R<KXStreamCursor>(data))), rectangle, scale);
  }
  scene->viewpoint = saved;
  // The tracer takes the viewpoint back too, so that it renders from the eye.
  if (tracer.SetScene(scene)) result = 1;
  return result;
}
