// Verbs on the 3D painter's shared services: light-settings files, the sun
// and ambient colours, cube maps from crosses and their face convention, and
// the comparison of two images, printed so that outside tools (numpy, PIL)
// can check them.

#include <charconv>

#include "KX3DCubeMap.h"
#include "KX3DPainter.h"
#include "KXProbe.h"
#include "KXStreamAccess.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamFile.h"
#include "KXTestPainter.h"
#include "KXUIImageData.h"

using namespace KXProbe;

namespace {

// The parameters read from a named stream ("#Lights/Inside.KXLights", a
// file), or the defaults when no name is given.
int ReadParameters(std::vector<std::string> const& a, size_t at, KX3DPainter::RenderingParameters& parameters) {
  if (a.size() <= at) return 0;
  R<KXStream> stream;
  if (KXStreamAccess::GetStream(Arg(a[at]), stream, R<KXStreamCallback>())) return 1;
  KXObjectDeleteHandler<KXStream> owner(stream);
  return parameters.Unstream(*stream.Get());
}

int LoadPicture(std::string const& path, KXUIImageData& image) { return image.LoadFile(KXFilePath(Arg(path))); }

}  // namespace

// The light-settings text of the defaults or of the named file.
KXProbeVerb lightsWrite("lights-write", "[ADDRESS]", -1, [](std::vector<std::string> const& a) {
  if (a.size() > 1) return Fail("Usage.TooManyArguments");
  KX3DPainter::RenderingParameters parameters;
  if (ReadParameters(a, 0, parameters)) return 1;
  KXStreamBufferMemory out;
  if (parameters.Stream(out)) return 1;
  WriteStdout(out);
  return 0;
});

// The sun and ambient colours of a sun direction under the defaults or the
// named parameters.
KXProbeVerb sunLight("sun-light", "X Y Z [ADDRESS]", -1, [](std::vector<std::string> const& a) {
  if (a.size() < 3 || a.size() > 4) return Fail("Usage.Arguments");
  KXVector3 direction;
  if (!Number(a[0], direction.x) || !Number(a[1], direction.y) || !Number(a[2], direction.z))
    return Fail("Usage.NotANumber");
  KX3DPainter::RenderingParameters parameters;
  if (ReadParameters(a, 3, parameters)) return 1;
  KXTestNullPainter painter;
  painter.SetRenderingParameters(parameters);
  painter.SetSunLight(direction);
  KXVector3 const sun = painter.GetSunColor(), ambient = painter.GetAmbientColor();
  WriteStdout("sun " + Number9(sun.x) + " " + Number9(sun.y) + " " + Number9(sun.z) + "\nambient " +
              Number9(ambient.x) + " " + Number9(ambient.y) + " " + Number9(ambient.z) + "\n");
  return 0;
});

// The six faces of a cross as OUTDIR/face0.png to face5.png, and the map as
// the environment list OUTDIR/env.kxe.
KXProbeVerb cubeCross("cube-cross", "IN.png OUTDIR", 2, [](std::vector<std::string> const& a) {
  KXUIImageData cross;
  if (LoadPicture(a[0], cross)) return 1;
  KX3DCubeMap map;
  if (map.CreateEnvMapFromCross(cross)) return 1;
  for (int f = 0; f < KX3DCubeMap::kFaceCount; ++f) {
    if (WriteFile(a[1] + "/face" + std::to_string(f) + ".png",
                  [&](KXStreamFile& out) { return map.faces[f].SavePNG(out); }))
      return 1;
  }
  KXTList<R<KX3DCubeMap>> list;
  list.Add(R<KX3DCubeMap>(&map));
  return WriteFile(a[1] + "/env.kxe", [&](KXStreamFile& out) { return KX3DCubeMap::Stream(list, out); });
});

// The face and face coordinates of a direction.
KXProbeVerb cubeFace("cube-face", "X Y Z", 3, [](std::vector<std::string> const& a) {
  KXVector3 d;
  if (!Number(a[0], d.x) || !Number(a[1], d.y) || !Number(a[2], d.z)) return Fail("Usage.NotANumber");
  int face = 0;
  KXFloat u = 0, v = 0;
  KX3DCubeMap::GetOnFace(d, face, u, v);
  WriteStdout(std::to_string(face) + " " + Number9(u) + " " + Number9(v) + "\n");
  return 0;
});

// The share of matching pixels of two pictures.
KXProbeVerb imageCompare("image-compare", "A.png B.png", 2, [](std::vector<std::string> const& a) {
  KXUIImageData first, second;
  if (LoadPicture(a[0], first) || LoadPicture(a[1], second)) return 1;
  KXFloat similarity = 0;
  if (KX3DPainterImageCompare(first, second, similarity)) return 1;
  char text[32];
  auto r = std::to_chars(text, text + sizeof text, static_cast<double>(similarity), std::chars_format::fixed, 6);
  WriteStdout("similarity " + std::string(text, r.ptr) + "\n");
  return 0;
});
