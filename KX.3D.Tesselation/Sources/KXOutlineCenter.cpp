#include "KXOutlineCenter.h"

#include "KXBox.h"
#include "KXPathServices.h"

void KXGetOutlineCenter(KXTList<KXDPoint2> const& points, KXDPoint2& centre) {
  centre = KXDPoint2::Origin;
  if (points.count == 0) return;
  // A closed outline is filled counter-clockwise at height 0; the fill's
  // vertices are the outline's points, so its sphere is that of their box.
  // Turning a copy around changes no point, hence not the box either.
  if (KXPathServices::IsClosed(points)) {
    KXBox box;
    for (KXDPoint2 const& p : points)
      box.Extend(KXPoint3(static_cast<KXFloat>(p.x), static_cast<KXFloat>(p.y), 0.0f));
    KXSphere const sphere = box.GetBS();
    centre = KXDPoint2(sphere.centre.x, sphere.centre.y);
    return;
  }
  KXDouble x = 0, y = 0;
  for (KXDPoint2 const& p : points) {
    x += p.x;
    y += p.y;
  }
  centre = KXDPoint2(x / points.count, y / points.count);
}
