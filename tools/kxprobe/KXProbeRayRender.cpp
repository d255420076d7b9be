// Verbs of the ray tracer. rt-cast SCENE < RAYS: the scene (probe scene
// text, its meshes two-sided) given to a tracer, then one answer per input
// line "OX OY OZ DX DY DZ TMAX" (a unit direction; TMAX negative for no
// limit): "1 T" with the hit distance, or "0".

#include <charconv>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "KX3DDocVisu.h"
#include "KX3DRayRender.h"
#include "KX3DScene.h"
#include "KXProbe.h"
#include "KXProbeScene.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamFile.h"
#include "KXUIHDRImage.h"

using namespace KXProbe;

namespace {

KXProbeVerb rtCast("rt-cast", "SCENE < RAYS", 1, [](std::vector<std::string> const& a) {
  ProbeDocument probe;
  if (probe.Read(a[0])) return 1;
  KX3DRayRender tracer;
  if (tracer.SetScene(probe.doc->Get3DScene())) return 1;
  std::istringstream input(ReadStdin());
  std::string out;
  for (std::string line; std::getline(input, line);) {
    std::istringstream words(line);
    std::vector<KXFloat> n;
    for (std::string word; words >> word;) {
      KXFloat value;
      if (!Number(word, value)) return Fail("rt-cast.BadNumber", line);
      n.push_back(value);
    }
    if (n.empty()) continue;
    if (n.size() != 7) return Fail("rt-cast.BadLine", line);
    KX3DRayRender::Ray ray;
    ray.origin[0] = n[0], ray.origin[1] = n[1], ray.origin[2] = n[2];
    ray.direction[0] = n[3], ray.direction[1] = n[4], ray.direction[2] = n[5];
    ray.Init();
    KX3DRayRender::IntersectResult result;
    result.t = n[6];
    bool const hit = tracer.Intersect(ray, result, 0) == 0;
    float const distance = result.t;
    out += hit ? "1 " + Number9(distance) + "\n" : "0\n";
  }
  WriteStdout(out);
  return 0;
});

}  // namespace

namespace {

// rt-trace SCENE W H AA OUT.raw [SEED]: the scene rendered from its
// viewpoint with a transparent background, no indirect light and hard
// shadows; OUT.raw holds H x W x 5 little-endian floats (red, green, blue,
// nearest distance, coverage), top row first.
KXProbeVerb rtTrace("rt-trace", "SCENE W H AA OUT.raw [SEED]", -1, [](std::vector<std::string> const& a) {
  if (a.size() < 5 || a.size() > 6) return Fail("rt-trace.BadArguments");
  int width = 0, height = 0, antialiasing = 0;
  unsigned long long seed = 1;
  auto whole = [](std::string const& text, auto& value) {
    auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
  };
  if (!whole(a[1], width) || !whole(a[2], height) || width < 1 || height < 1 || width > 16384 || height > 16384)
    return Fail("rt-trace.BadSize", a[1] + " " + a[2]);
  if (!whole(a[3], antialiasing)) return Fail("rt-trace.BadAntialiasing", a[3]);
  if (a.size() == 6 && !whole(a[5], seed)) return Fail("rt-trace.BadSeed", a[5]);
  ProbeDocument probe;
  if (probe.Read(a[0])) return 1;
  KX3DRayRender tracer;
  tracer.SetSeed(seed);
  tracer.SetBackground(KX3DRayRender::BackgroundTransparent);
  tracer.SetRadiosity(KX3DRayRender::RadiosityNone);
  tracer.SetSoftShadow(0);
  tracer.SetAntialiasing(antialiasing);
  if (tracer.SetScene(probe.doc->Get3DScene())) return 1;
  KXUIHDRImage image;
  if (image.Create(width, height, 3) || tracer.Render(image)) return 1;
  std::string bytes;
  bytes.reserve(size_t(width) * size_t(height) * 20);
  auto put = [&bytes](float value) {
    uint32_t word;
    std::memcpy(&word, &value, 4);
    for (int b = 0; b < 4; ++b) bytes.push_back(char((word >> (8 * b)) & 255));
  };
  for (int i = 0; i < width * height; ++i) {
    KXUIFColor const& p = image.GetPixels()[i];
    put(p.r);
    put(p.g);
    put(p.b);
    put(image.GetLayer(0)[i]);
    put(image.GetLayer(1)[i]);
  }
  return WriteFile(a[4], [&bytes](KXStreamFile& out) { return out.Write(bytes.data(), unsigned(bytes.size())); });
});

}  // namespace
