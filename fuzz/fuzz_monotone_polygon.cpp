// Rings of any points through the monotone triangulator and the collision
// data: crossing, repeated, collinear and touching rings, holes outside or
// the wrong way round. Each triangulation fails with its key or gives
// triangles of input points; the collision queries and snaps end without
// reading outside their lists.
//
// Input: byte 0 chooses the variant and the snap options; then 3 bytes per
// point (x, y on a coarse grid, so that coordinates repeat and align, and a
// control byte whose low bit starts a new ring and whose other bits give the
// point's edge type).

#include <cstdint>
#include <cstdlib>

#include "KXCollisionData.h"
#include "KXError.h"
#include "KXPolygon.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size < 1) return 0;
  uint8_t const options = data[0];
  KXPolygon polygon;
  KXCollisionData collision;
  KXCollisionData::Bounding* b = nullptr;
  int points = 0;
  for (size_t i = 1; i + 2 < size && points < 3000; i += 3, ++points) {
    double const x = static_cast<int8_t>(data[i]) * 0.25, y = static_cast<int8_t>(data[i + 1]) * 0.25;
    bool const newRing = points == 0 || (data[i + 2] & 1);
    if (newRing && points) polygon.ClosePolygon();
    polygon.AddPoint(x, y, points, newRing);
    if (newRing) {
      if (b && b->points.count) (void)b->AddEdge(b->points[0], KXCollisionData::Face, 0);
      b = collision.boundings.Add();
      b->AddFirst(KXDPoint2(x, y));
    } else {
      static KXCollisionData::Type const types[8] = {
          KXCollisionData::None, KXCollisionData::Left,      KXCollisionData::Right,     KXCollisionData::Top,
          KXCollisionData::Bottom, KXCollisionData::Face,    KXCollisionData::Reference, KXCollisionData::FloorBack};
      (void)b->AddEdge(KXDPoint2(x, y), types[(data[i + 2] >> 1) & 7], (data[i + 2] >> 4) & 1);
    }
  }
  if (points == 0) return 0;
  // The last ring is left open when the options say so.
  if (!(options & 1)) polygon.ClosePolygon();
  if (b && b->points.count) (void)b->AddEdge(b->points[0], KXCollisionData::Face, 0);

  int const r = options & 2 ? polygon.triangulation2() : polygon.triangulation();
  if (r != 0 && r != 1) std::abort();
  KXTList<KXInteger> triangles;
  polygon.GetTriangles(triangles);
  if (triangles.count % 3) std::abort();
  for (KXInteger v : triangles)
    if (v < 0 || v >= points) std::abort();
  KXError::GetLastError().Clear();

  collision.moving.Insert(0);
  collision.SetSnapMode(options & 4);
  int index = -1;
  (void)collision.Intersect(&index);
  KXDPoint2 hit;
  KXDVector2 normal;
  (void)collision.Intersect(KXDPoint2(0.1, 0.2), KXDVector2(0.6, 0.8), hit, normal, &index);
  KXDVector3 displacement;
  KXDVector2 const dir(1, 0);
  (void)collision.Snap(displacement, options & 8 ? &dir : nullptr, options & 16);
  return 0;
}
