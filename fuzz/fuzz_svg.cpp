// An SVG drawing from any bytes: reading never crashes, every strip length
// adds up to the points of its polyline, and everything made is deleted
// through the caller's list.

#include <cstdint>
#include <cstdlib>

#include "KX3DGroup.h"
#include "KX3DPolyline.h"
#include "KXError.h"
#include "KXMainThreadSection.h"
#include "KXSVGParser.h"
#include "KXStreamBufferConst.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > (1u << 20)) return 0;
  KXMainThreadUnsafeScope section;
  KXStreamBufferConst in(data, static_cast<unsigned>(size));
  KX3DGroup group;
  KXTList<R<KXObject>> objects;
  (void)KXSVGParser::Parse(in, group, objects);
  for (R<KXObject> const& object : objects) {
    if (!object->GetType().Is(KX3DPolyline::GetClassType())) continue;
    auto* polyline = static_cast<KX3DPolyline*>(object.Get());
    KXInteger total = 0;
    for (KXInteger n : polyline->strips) total += n;
    if (total != polyline->points.count) abort();
  }
  for (R<KXObject> const& object : objects) delete object.Get();
  KXError::GetLastError().Clear();
  return 0;
}
