#pragma once
// KXOBJParser: the reader of Wavefront OBJ text files, in a small subset:
// positions ("v"), normals ("vn"), texture coordinates ("vt"), faces ("f",
// triangles and quadrilaterals; corners after the fourth are not used) and
// bare "g" lines, which end a run of faces. Every run of faces becomes one
// geometry with a plain white material, referenced from the caller's group.
// Units are taken as centimetres: positions and texture coordinates are
// multiplied by 10. Every other statement is ignored.
//
// Corner indices start at 1; negative ones count back from the last entry
// read so far (-1 is the last); 0, and an index beyond what was read, give
// no data (a zero value). A corner holding anything but digits, signs and
// slashes ends its face there. Numbers may have exponents. Lines are read up
// to 65,536 bytes; the rest of a longer one is skipped.

#include "KX3DGroup.h"
#include "KXObject.h"
#include "KXType.h"

class KXStream;

class KXOBJParser : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// Reads the stream and appends one reference per geometry built to the
  /// group; a file without faces adds nothing. 0, or 1 with the stream's
  /// error or "Set.TooManyVertices" from a geometry (the geometries built
  /// before stay in the group).
  [[nodiscard]] static int Parse(KXStream& stream, KX3DGroup& group);
};
