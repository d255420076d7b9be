#pragma once
// KXFaceSeam: the measures of a kernel face that the design model asks of
// the kernel's factory (its tessellation and the area-weighted centre of
// its triangles). The factory installs its implementation when it comes;
// without one a face has no centre.

#include "KXDPoint3.h"
#include "KXObject.h"

class KXTop1Face;

class KXFaceSeam {
 public:
  virtual ~KXFaceSeam();

  /// The area-weighted centre of the face's triangles, (-999, -999, -999)
  /// when it has none; area receives the face's area.
  virtual KXDPoint3 GetFaceCenter(R<KXTop1Face> const& face, double& area) = 0;

  /// The installed implementation, or null.
  static KXFaceSeam* Get();
  static void Install(KXFaceSeam* seam);
};
