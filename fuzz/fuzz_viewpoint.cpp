// A viewpoint from any bytes: the first 44 as the wire form, the whole as a
// "Viewpoint" XML element. Reading never crashes, and what was read writes
// back to an element that reads as the same viewpoint.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "KX3DViewpoint.h"
#include "KXError.h"
#include "KXMainThreadSection.h"
#include "KXStreamBufferConst.h"
#include "KXXmlDom.h"
#include "KXXmlParser.h"

namespace {

// The element written from v reads back as v (members that are not finite
// are left out of the comparison: their text form is not a number).
void CheckRoundTrip(KX3DViewpoint const& v) {
  KXXmlDom dom;
  if (v.Stream(dom)) abort();
  KX3DViewpoint back;
  if (back.Unstream(dom)) abort();
  KXFloat const a[] = {v.eye.x, v.eye.y, v.eye.z, v.sight.x, v.sight.y, v.sight.z, v.up.x, v.up.y, v.up.z, v.fov};
  KXFloat const b[] = {back.eye.x,   back.eye.y,   back.eye.z, back.sight.x, back.sight.y,
                       back.sight.z, back.up.x,    back.up.y,  back.up.z,    back.fov};
  for (int i = 0; i < 10; ++i)
    if (std::isfinite(a[i]) && std::memcmp(&a[i], &b[i], sizeof(KXFloat)) != 0) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > (1u << 20)) return 0;
  KXMainThreadUnsafeScope section;
  {
    KXStreamBufferConst in(data, static_cast<unsigned>(size));
    KX3DViewpoint v;
    if (v.UnstreamBytes(in) == 0) CheckRoundTrip(v);
  }
  KXXmlDom dom;
  {
    KXStreamBufferConst in(data, static_cast<unsigned>(size));
    if (KXXmlParser::Parse(in, dom)) {
      KXError::GetLastError().Clear();
      return 0;
    }
  }
  KX3DViewpoint v;
  if (v.Unstream(dom) == 0) CheckRoundTrip(v);
  KXError::GetLastError().Clear();
  return 0;
}
