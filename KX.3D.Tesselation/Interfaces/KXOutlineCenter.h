#pragma once
// The centre of a 2D outline, as the planning code measures it: for a closed
// outline, the centre of the bounding sphere of its filled shape (the
// single-precision box of its points, the sphere KX3DGeometry::Set takes for
// a fill whose vertices are those points); for an open one, the mean of its
// points. Used by the collision data when every point of an outline lies on
// the other's border, and by the polyhedral geometry services.

#include "KXDPoint2.h"
#include "KXTList.h"

/// The outline's centre (the origin for an empty list).
void KXGetOutlineCenter(KXTList<KXDPoint2> const& points, KXDPoint2& centre);
