// Verbs on the outdoor scene: the emitting samples of a rectangle light, the
// environment maps' folder, and the authoring of the built-in environment
// resources (sky cross, glass cross, map lists) with the project's codecs.

#include <charconv>
#include <cmath>
#include <cstdio>

#include "KX3DCubeMap.h"
#include "KX3DEnvironment.h"
#include "KX3DLightSource.h"
#include "KXFilePath.h"
#include "KXProbe.h"
#include "KXStreamFile.h"

using namespace KXProbe;

namespace {

// A rectangle light of colour (R, G, B) whose transform rows are U, V, N and
// the corner O; one line per emitting point: position and power.
KXProbeVerb lightSamples("light-samples", "SPACING R G B UX UY UZ VX VY VZ NX NY NZ OX OY OZ", 16,
                         [](std::vector<std::string> const& a) {
                           KXFloat f[16];
                           for (int i = 0; i < 16; ++i)
                             if (!Number(a[i], f[i])) return Fail("light-samples.BadNumber", a[i]);
                           KX3DLightSourceRectangle light;
                           light.SetLight(KXUIFColor(f[1], f[2], f[3]));
                           KXTransform3 t;
                           for (int row = 0; row < 4; ++row) {
                             for (int c = 0; c < 3; ++c) t.m[row * 4 + c] = f[4 + row * 3 + c];
                             t.m[row * 4 + 3] = row == 3 ? 1 : 0;
                           }
                           (void)light.Set(t);
                           KXTList<KX3DLightSource::EmmitingSurface> surfaces;
                           KXTList<KX3DLightSource::EmmitingPoint> points;
                           if (light.BuildRayTrace(surfaces, points, f[0])) return 1;
                           std::string out;
                           for (KX3DLightSource::EmmitingPoint const& p : points)
                             out += Number9(p.x) + " " + Number9(p.y) + " " + Number9(p.z) + " " + Number9(p.r) + " " +
                                    Number9(p.g) + " " + Number9(p.b) + "\n";
                           WriteStdout(out);
                           return 0;
                         });

// Builds the maps when needed, loads the diffuse one and prints the folder.
KXProbeVerb envmaps("envmaps", "", 0, [](std::vector<std::string> const&) {
  KX3DEnvironment& environment = KX3DEnvironment::Instance();
  KX3DCubeMap map;
  if (environment.LoadCubeMap(KXString(u"Diffuse"), map)) return 1;
  WriteStdout(Utf8(KXFilePath(KX3DEnvironment::_GetMapPath(KXString(u"Diffuse"))).dirname()) + "\n");
  return 0;
});

// --- Authoring of the built-in environment resources ---

struct Rgb {
  KXFloat r, g, b;
};

Rgb Lerp(Rgb a, Rgb b, KXFloat t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

KXUIColor Colour(Rgb c) {
  auto byte = [](KXFloat v) { return static_cast<KXUInteger>(v < 0 ? 0 : v > 255 ? 255 : v); };
  return KXUIColor::FromARGB(255, byte(c.r), byte(c.g), byte(c.b));
}

// A sky seen in direction d: zenith to horizon, then the ground.
Rgb Sky(KXVector3 d, Rgb zenith, Rgb horizon, Rgb ground) {
  d.Normalize();
  return d.z >= 0 ? Lerp(horizon, zenith, std::sqrt(d.z)) : Lerp(horizon, ground, std::sqrt(-d.z) * 2 > 1 ? 1 : std::sqrt(-d.z) * 2);
}

// The position in the face a cross square's pixel (a, b) ends at once the
// face is turned as the cross reader turns it (horizontal cross).
void FaceTexel(int face, KXInteger s, KXInteger a, KXInteger b, KXInteger& x, KXInteger& y) {
  switch (face) {
    case 0:  // transposed
      x = b, y = a;
      break;
    case 1:  // transposed, mirrored both ways
      x = s - 1 - b, y = s - 1 - a;
      break;
    case 2:
    case 4:  // mirrored top-bottom
      x = a, y = s - 1 - b;
      break;
    default:  // mirrored left-right
      x = s - 1 - a, y = b;
      break;
  }
}

template <class Look>
int Cross(KXUIImageData& cross, KXInteger s, Look const& look) {
  if (cross.Create(4 * s, 3 * s)) return 1;
  (void)cross.Fill(KXUIColor::FromARGB(255, 0, 0, 0));
  int const squares[6][2] = {{2, 1}, {0, 1}, {1, 1}, {3, 1}, {1, 0}, {1, 2}};
  for (int f = 0; f < 6; ++f)
    for (KXInteger b = 0; b < s; ++b)
      for (KXInteger a = 0; a < s; ++a) {
        KXInteger x, y;
        FaceTexel(f, s, a, b, x, y);
        KXFloat const u = (x + 0.5f) / s * 2 - 1, v = (y + 0.5f) / s * 2 - 1;
        cross.At(squares[f][0] * s + a, squares[f][1] * s + b) = Colour(look(KX3DCubeMap::GetDirection(f, u, v)));
      }
  return 0;
}

template <class Look>
int Faces(KX3DCubeMap& map, KXInteger s, Look const& look) {
  for (int f = 0; f < 6; ++f) {
    if (map.faces[f].Create(s, s)) return 1;
    for (KXInteger y = 0; y < s; ++y)
      for (KXInteger x = 0; x < s; ++x)
        map.faces[f].At(x, y) =
            Colour(look(KX3DCubeMap::GetDirection(f, (x + 0.5f) / s * 2 - 1, (y + 0.5f) / s * 2 - 1)));
  }
  return 0;
}

int SaveImage(std::string const& path, KXUIImageData const& image, KXInteger codec) {
  return WriteFile(path, [&](KXStreamFile& out) { return image.Save(out, codec); });
}

int SaveList(std::string const& path, Rgb zenith, Rgb horizon, Rgb ground) {
  KX3DCubeMap maps[3];
  KXTList<R<KX3DCubeMap>> list;
  for (int i = 0; i < 3; ++i) {
    // Rougher maps are flatter: the gradient fades towards its mean.
    KXFloat const flat = 0.35f * i;
    Rgb const mean = Lerp(horizon, Lerp(zenith, ground, 0.5f), 0.5f);
    if (Faces(maps[i], 16, [&](KXVector3 d) {
          return Lerp(Sky(d, zenith, horizon, ground), mean, flat);
        }))
      return 1;
    list.Add(R<KX3DCubeMap>(&maps[i]));
  }
  return WriteFile(path, [&](KXStreamFile& out) { return KX3DCubeMap::Stream(list, out); });
}

KXProbeVerb environmentResources("environment-resources", "FOLDER", 1, [](std::vector<std::string> const& a) {
  std::string const folder = a[0] + "/";
  Rgb const zenith{70, 120, 200}, horizon{205, 222, 240}, earth{112, 106, 96};
  KXUIImageData sky, glass, tile;
  if (Cross(sky, 32, [&](KXVector3 d) { return Sky(d, zenith, horizon, earth); }) ||
      SaveImage(folder + "OutsideEnvSky.jpg", sky, KXUIImageData::JPEG95))
    return 1;
  if (Cross(glass, 16, [&](KXVector3 d) { return Sky(d, {235, 240, 245}, {180, 188, 196}, {120, 124, 128}); }) ||
      SaveImage(folder + "Glass.png", glass, KXUIImageData::PNG))
    return 1;
  if (SaveList(folder + "OutsideEnv.kxe", zenith, horizon, earth) ||
      SaveList(folder + "InsideEnv.kxe", {236, 232, 224}, {196, 188, 176}, {150, 128, 104}))
    return 1;
  // Ground textures: a grass tile and a horizon disc fading to the sky.
  if (tile.Create(16, 16)) return 1;
  for (KXInteger y = 0; y < 16; ++y)
    for (KXInteger x = 0; x < 16; ++x)
      tile.At(x, y) = Colour({static_cast<KXFloat>(70 + (x * 7 + y * 13) % 17), static_cast<KXFloat>(112 + (x * 11 + y * 5) % 23), 52});
  if (SaveImage(folder + "Grass.jpg", tile, KXUIImageData::JPEG95)) return 1;
  for (Rgb const& far : {Rgb{205, 222, 240}, Rgb{255, 255, 255}}) {
    KXUIImageData disc;
    if (disc.Create(32, 32)) return 1;
    for (KXInteger y = 0; y < 32; ++y)
      for (KXInteger x = 0; x < 32; ++x) {
        KXFloat const r = std::sqrt((x - 15.5f) * (x - 15.5f) + (y - 15.5f) * (y - 15.5f)) / 16;
        KXFloat const t = r < 0.6f ? 0 : r > 1 ? 1 : (r - 0.6f) / 0.4f;
        KXUIColor c = Colour(far);
        disc.At(x, y) = KXUIColor::FromARGB(static_cast<KXUInteger>(t * 255), c.GetRed(), c.GetGreen(), c.GetBlue());
      }
    if (SaveImage(folder + (far.r == 255 ? "WhiteHorizon.png" : "Horizon.png"), disc, KXUIImageData::PNG)) return 1;
  }
  KXUIImageData white;
  if (white.Create(2, 2)) return 1;
  (void)white.Fill(KXUIColor::FromARGB(255, 246, 246, 246));
  return SaveImage(folder + "White.png", white, KXUIImageData::PNG);
});

}  // namespace
