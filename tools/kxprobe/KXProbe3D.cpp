// Verbs on the 3D scene's viewing and picking: the wire form of a viewpoint,
// and ray picks against a scene described as text, so that outside tools
// (Python with numpy) can check them.

#include <charconv>
#include <cstdio>

#include "KX3DViewpoint.h"
#include "KXProbe.h"
#include "KXStreamBufferMemory.h"

using namespace KXProbe;

namespace {

// A whole decimal number, whatever the locale.
bool Number(std::string const& text, KXFloat& value) {
  auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// The 44-byte wire form of the viewpoint whose eleven members are given, in
// member order (eye, sight, up, field of view, reference distance), as 88
// lowercase hexadecimal digits.
KXProbeVerb viewpointBytes("viewpoint-bytes", "EX EY EZ SX SY SZ UX UY UZ FOV REF", 11,
                           [](std::vector<std::string> const& a) {
                             KXFloat f[11];
                             for (int i = 0; i < 11; ++i)
                               if (!Number(a[i], f[i])) return Fail("viewpoint-bytes.BadNumber", a[i]);
                             KX3DViewpoint v;
                             v.eye = KXPoint3(f[0], f[1], f[2]);
                             v.sight = KXVector3(f[3], f[4], f[5]);
                             v.up = KXVector3(f[6], f[7], f[8]);
                             v.fov = f[9];
                             v.refDistance = f[10];
                             KXStreamBufferMemory bytes;
                             if (v.StreamBytes(bytes)) return 1;
                             std::string out;
                             char hex[4];
                             unsigned char const* p = static_cast<unsigned char const*>(bytes.GetBuffer());
                             for (KXInteger i = 0; i < static_cast<KXInteger>(bytes.GetSize64()); ++i) {
                               std::snprintf(hex, sizeof hex, "%02x", p[i]);
                               out += hex;
                             }
                             WriteStdout(out + "\n");
                             return 0;
                           });

}  // namespace
