// gm-bool2d: the face boolean on polygon faces of the default plane, the
// first polygon the main face, the others the tools. Output: "result N",
// then per result face "face TAG TYPES" and one "loop X Y X Y ..." line per
// wire (external first, positions in the wire's order), then "end".

#include <algorithm>

#include "KXError.h"
#include "KXGMBoolean2DOpe.h"
#include "KXProbe.h"
#include "KXProbeKernelText.h"
#include "KXTop1Vertex.h"
#include "KXTop1Wire.h"

using namespace KXProbe;

namespace {

int Bool2D(std::vector<std::string> const& args) {
  static char const* const kNames[] = {"inter", "union", "diff", "all", "outside"};
  if (args.empty() || args.size() > 2 || (args.size() == 2 && args[1] != "--overlap"))
    return Fail("gm-bool2d.BadArguments", args.empty() ? "" : args.back());
  int type = -1;
  for (int i = 0; i < 5; ++i)
    if (args[0] == kNames[i]) type = 10 + i;
  if (type < 0) return Fail("gm-bool2d.BadOperation", args[0]);
  std::vector<Polygon> polygons;
  if (ReadPolygons(ReadStdin(), polygons)) return 1;
  if (polygons.size() < 2) return Fail("gm-bool2d.TwoPolygons", std::to_string(polygons.size()));
  KXGMFactory factory;
  KXError::GetLastError().Clear();
  std::vector<R<KXTop1Face>> faces;
  for (Polygon const& p : polygons) {
    R<KXTop1Face> face = PolygonFace(factory, p);
    if (!face.Get()) {
      if (!KXError::GetLastError().GetFirstKey()) return Fail("kxprobe.NoFace");
      return 1;
    }
    faces.push_back(face);
  }
  KXTList<R<KXTop1Item>> tools;
  for (size_t i = 1; i < faces.size(); ++i) tools.Add(R<KXTop1Item>(faces[i].Get()));
  KXGMBoolean2DOpe ope(R<KXGMFactory>(&factory), faces[0], tools, type, 0);
  if (args.size() == 2) ope.SetOverlapOption(1);
  KXError::GetLastError().Clear();
  if (ope.Run()) {
    if (!KXError::GetLastError().GetFirstKey())
      return Fail("gm-bool2d.Failed", std::to_string(ope.GetBoolError()));
    return 1;
  }
  KXTList<R<KXTop1Item>> const& results = ope.GetResults();
  std::string out = "result " + std::to_string(results.count) + "\n";
  R<KXGeomSurf> plane(factory.GetPlaneZ0());
  for (R<KXTop1Item> const& r : results) {
    if (!r.Get()) continue;
    std::vector<std::string> types;
    KXTop1Item::NameSet const& names = r->GetTypes();
    for (KXInteger i = 0; i < names.GetCount(); ++i) types.push_back(Utf8(names.At(i)));
    std::sort(types.begin(), types.end());
    std::string joined;
    for (std::string const& t : types) joined += (joined.empty() ? "" : ",") + t;
    out += "face " + std::to_string(r->GetTopTag()) + " " + (joined.empty() ? "-" : joined) + "\n";
    for (int w = 0; w < r->GetNbTopBorder(); ++w) {
      KXTop1Item* wire = r->GetTopBorderItem(w);
      if (!wire || !wire->IsTopType(KXTop1Item::Wire)) continue;
      KXTList<R<KXTop1Item>> loop;
      wire->_As<KXTop1Wire>().GetTopVertices(loop);
      out += "loop";
      for (int i = 0; i + 1 < loop.count; ++i) {
        KXDPoint2 p;
        if (loop[i].Get()) loop[i]->_As<KXTop1Vertex>().Get2DPosition(plane, p);
        out += " " + Number17(p.x) + " " + Number17(p.y);
      }
      out += "\n";
    }
  }
  out += "end\n";
  WriteStdout(out);
  return 0;
}

KXProbeVerb bool2d("gm-bool2d", "inter|union|diff|all|outside [--overlap] < polygon text (main face, then tools)", -1,
                   Bool2D);

}  // namespace
