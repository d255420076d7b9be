// Kernel verbs on the factory's creators: the face of a polygon extruded
// into a solid, written as solid text.

#include <algorithm>
#include <charconv>
#include <sstream>

#include "KXError.h"
#include "KXGeomPlane.h"
#include "KXProbe.h"
#include "KXProbeKernelText.h"
#include "KXTop1Vertex.h"
#include "KXTop1Wire.h"
#include "KXTypeNames.h"

namespace KXProbe {

std::string Number17(double value) {
  char text[40];
  auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 17);
  return std::string(text, r.ptr);
}

int ReadPolygons(std::string const& text, std::vector<Polygon>& polygons) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t const start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    std::istringstream words(line.substr(start));
    std::vector<std::string> tokens;
    for (std::string w; words >> w;) tokens.push_back(w);
    if (tokens.size() == 1 && tokens[0] == "polygon") {
      polygons.emplace_back();
      continue;
    }
    if (polygons.empty()) return Fail("kxprobe.BadPolygon", line);
    if (tokens.size() < 6 || tokens.size() % 2) return Fail("kxprobe.BadPolygon", line);
    Ring ring;
    for (size_t i = 0; i < tokens.size(); i += 2) {
      double xy[2];
      for (int k = 0; k < 2; ++k) {
        std::string const& w = tokens[i + k];
        auto r = std::from_chars(w.data(), w.data() + w.size(), xy[k]);
        if (r.ec != std::errc() || r.ptr != w.data() + w.size()) return Fail("kxprobe.BadPolygon", line);
      }
      ring.emplace_back(xy[0], xy[1]);
    }
    polygons.back().push_back(ring);
  }
  for (Polygon const& p : polygons)
    if (p.empty()) return Fail("kxprobe.BadPolygon", "polygon");
  return 0;
}

R<KXTop1Face> PolygonFace(KXGMFactory& factory, Polygon const& polygon) {
  return PolygonFace(factory, polygon, R<KXGeomSurf>(factory.GetPlaneZ0()));
}

R<KXTop1Face> PolygonFace(KXGMFactory& factory, Polygon const& polygon, R<KXGeomSurf> const& plane) {
  KXTList<R<KXTop1Wire>> wires;
  for (size_t k = 0; k < polygon.size(); ++k) {
    Ring ring = polygon[k];
    double area = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
      KXDPoint2 const& a = ring[i];
      KXDPoint2 const& b = ring[(i + 1) % ring.size()];
      area += a.x * b.y - b.x * a.y;
    }
    bool const wantCounterClockwise = k == 0;
    if ((area > 0) != wantCounterClockwise) std::reverse(ring.begin(), ring.end());
    KXTList<KXDPoint2> points;
    for (KXDPoint2 const& p : ring) points.Add(p);
    points.Add(ring[0]);
    R<KXTop1Wire> wire = factory.CreateWire_From2DPoints(points, plane, 0);
    if (!wire.Get()) return nullptr;
    wires.Add(wire);
  }
  R<KXTop1Wire> outer = wires[0];
  wires.Remove(0);
  return factory.CreateFace_FromWires(outer, wires);
}

std::string SolidText(KXTop1Solid const& solid) {
  std::string out = "solid " + std::to_string(solid.GetTopTag()) + "\n";
  KXTList<R<KXTop1Item>> vertices;
  solid.GetVertices(vertices);
  std::vector<KXTop1Item*> sorted;
  for (R<KXTop1Item> const& v : vertices)
    if (v.Get()) sorted.push_back(v.Get());
  std::sort(sorted.begin(), sorted.end(),
            [](KXTop1Item* a, KXTop1Item* b) { return a->GetTopTag() < b->GetTopTag(); });
  for (KXTop1Item* v : sorted) {
    KXDPoint3 p;
    v->_As<KXTop1Vertex>().Get3DPosition(0, p);
    out += "vertex " + std::to_string(v->GetTopTag()) + " " + Number17(p.x) + " " + Number17(p.y) + " " +
           Number17(p.z) + "\n";
  }
  for (R<KXTop1Item> const& f : solid.GetFaces()) {
    if (!f.Get()) continue;
    std::vector<std::string> types;
    KXTop1Item::NameSet const& names = f->GetTypes();
    for (KXInteger i = 0; i < names.GetCount(); ++i) types.push_back(Utf8(names.At(i)));
    std::sort(types.begin(), types.end());
    std::string joined;
    for (std::string const& t : types) joined += (joined.empty() ? "" : ",") + t;
    out += "face " + std::to_string(f->GetTopTag()) + " " + (joined.empty() ? "-" : joined) + "\n";
    for (int w = 0; w < f->GetNbTopBorder(); ++w) {
      KXTop1Item* wire = f->GetTopBorderItem(w);
      if (!wire || !wire->IsTopType(KXTop1Item::Wire)) continue;
      KXTList<R<KXTop1Item>> loop;
      wire->_As<KXTop1Wire>().GetTopVertices(loop);
      out += "loop";
      for (int i = 0; i + 1 < loop.count; ++i) out += " " + std::to_string(loop[i].Get() ? loop[i]->GetTopTag() : -1);
      out += "\n";
    }
  }
  out += "end\n";
  return out;
}

}  // namespace KXProbe

using namespace KXProbe;

namespace {

// gm-extrude HEIGHT [--bottom] < polygon text
int Extrude(std::vector<std::string> const& args) {
  if (args.empty() || args.size() > 2 || (args.size() == 2 && args[1] != "--bottom"))
    return Fail("gm-extrude.BadArguments", args.empty() ? "" : args.back());
  double height = 0;
  auto r = std::from_chars(args[0].data(), args[0].data() + args[0].size(), height);
  if (r.ec != std::errc() || r.ptr != args[0].data() + args[0].size()) return Fail("gm-extrude.BadHeight", args[0]);
  std::vector<Polygon> polygons;
  if (ReadPolygons(ReadStdin(), polygons)) return 1;
  if (polygons.size() != 1) return Fail("gm-extrude.OnePolygon", std::to_string(polygons.size()));
  KXGMFactory factory;
  KXError::GetLastError().Clear();
  R<KXTop1Face> face = PolygonFace(factory, polygons[0]);
  if (!face.Get()) {
    if (!KXError::GetLastError().GetFirstKey()) return Fail("kxprobe.NoFace");
    return 1;
  }
  if (args.size() == 2) face->AddType(KXTypeBottom, 1);
  KXError::GetLastError().Clear();
  R<KXTop1Solid> solid = factory.CreateSolid_ExtrudeFace(face, height);
  if (!solid.Get()) {
    if (!KXError::GetLastError().GetFirstKey()) return Fail("kxprobe.NoFace");
    return 1;
  }
  WriteStdout(SolidText(*solid));
  return 0;
}

KXProbeVerb extrude("gm-extrude", "HEIGHT [--bottom] < polygon text (one polygon)", -1, Extrude);

}  // namespace
