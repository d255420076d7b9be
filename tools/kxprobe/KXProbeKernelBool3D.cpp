// gm-bool3d: the solid boolean on prisms. Input: blocks of a line
// "prism Z0 Z1" followed by ring lines as in polygon text (outer ring
// first); each prism is its face on the horizontal plane at Z0 extruded by
// Z1 - Z0. The first prism is the solid, the others the tools. Output:
// "result N", then the solid text of each result.

#include <algorithm>
#include <charconv>
#include <sstream>

#include "KXError.h"
#include "KXGMBooleanOpe.h"
#include "KXGeomPlane.h"
#include "KXProbe.h"
#include "KXProbeKernelText.h"
#include "KXTop1Wire.h"

using namespace KXProbe;

namespace {

struct Prism {
  double z0 = 0, z1 = 0;
  std::string rings;
};

int ReadPrisms(std::string const& text, std::vector<Prism>& prisms) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string first;
    if (!(words >> first) || first[0] == '#') continue;
    if (first != "prism") {
      if (prisms.empty()) return Fail("gm-bool3d.BadPrism", line);
      prisms.back().rings += line + "\n";
      continue;
    }
    Prism p;
    std::string z[2];
    if (!(words >> z[0] >> z[1])) return Fail("gm-bool3d.BadPrism", line);
    double* out[2] = {&p.z0, &p.z1};
    for (int k = 0; k < 2; ++k) {
      auto r = std::from_chars(z[k].data(), z[k].data() + z[k].size(), *out[k]);
      if (r.ec != std::errc() || r.ptr != z[k].data() + z[k].size()) return Fail("gm-bool3d.BadPrism", line);
    }
    prisms.push_back(p);
  }
  return 0;
}

R<KXTop1Solid> PrismSolid(KXGMFactory& factory, Prism const& prism) {
  std::vector<Polygon> polygons;
  if (ReadPolygons("polygon\n" + prism.rings, polygons) || polygons.size() != 1) return nullptr;
  R<KXGeomSurf> plane(factory.CreatePlaneFloor(prism.z0, 1).Get());
  if (!plane.Get()) return nullptr;
  R<KXTop1Face> face = PolygonFace(factory, polygons[0], plane);
  if (!face.Get()) return nullptr;
  return factory.CreateSolid_ExtrudeFace(face, prism.z1 - prism.z0);
}

int Bool3D(std::vector<std::string> const& args) {
  static char const* const kNames[] = {"inter", "union", "diff", "all", "outside"};
  bool const run2dOption = args.size() == 3 && args[1] == "--run2d" && (args[2] == "0" || args[2] == "1");
  if (args.empty() || (args.size() != 1 && !run2dOption))
    return Fail("gm-bool3d.BadArguments", args.empty() ? "" : args.back());
  int type = -1;
  for (int i = 0; i < 5; ++i)
    if (args[0] == kNames[i]) type = i;
  if (type < 0) return Fail("gm-bool3d.BadOperation", args[0]);
  std::vector<Prism> prisms;
  if (ReadPrisms(ReadStdin(), prisms)) return 1;
  if (prisms.size() < 2) return Fail("gm-bool3d.TwoPrisms", std::to_string(prisms.size()));
  KXGMFactory factory;
  KXError::GetLastError().Clear();
  std::vector<R<KXTop1Solid>> solids;
  for (Prism const& p : prisms) {
    R<KXTop1Solid> solid = PrismSolid(factory, p);
    if (!solid.Get()) {
      if (!KXError::GetLastError().GetFirstKey()) return Fail("kxprobe.NoSolid");
      return 1;
    }
    solids.push_back(solid);
  }
  KXTList<R<KXTop1Item>> tools;
  for (size_t i = 1; i < solids.size(); ++i) tools.Add(R<KXTop1Item>(solids[i].Get()));
  KXGMBooleanOpe ope(R<KXGMFactory>(&factory), solids[0], tools, type, 0);
  if (run2dOption) ope.SetRun2D(args[2] == "1");
  KXError::GetLastError().Clear();
  if (ope.Run()) {
    if (!KXError::GetLastError().GetFirstKey()) return Fail("gm-bool3d.Failed", std::to_string(ope.GetBoolError()));
    return 1;
  }
  KXTList<R<KXTop1Item>> const& results = ope.GetResults();
  std::string out = "result " + std::to_string(results.count) + "\n";
  for (R<KXTop1Item> const& r : results)
    if (r.Get() && r->IsTopType(KXTop1Item::Solid)) out += SolidText(r->_As<KXTop1Solid>());
  WriteStdout(out);
  return 0;
}

KXProbeVerb bool3d("gm-bool3d", "inter|union|diff|all|outside [--run2d 0|1] < prism blocks (solid, then tools)", -1,
                   Bool3D);

}  // namespace
