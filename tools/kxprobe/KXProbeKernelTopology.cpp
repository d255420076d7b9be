// Verbs on the kernel's topology, for checks against shapely and XML tools:
// planar faces from 2D loops and prisms from 2D polygons, built by the test
// builder, classified point by point or written as kernel XML.

#include <charconv>
#include <sstream>
#include <string>
#include <vector>

#include "KXError.h"
#include "KXProbe.h"
#include "KXStreamBufferMemory.h"
#include "KXTagGM.h"
#include "KXTestTopology.h"
#include "KXXmlDom.h"
#include "KXXmlParser.h"

using namespace KXProbe;

namespace {

// One line of standard input: its first word and the rest.
struct Line {
  std::string word;
  std::string rest;
  std::vector<double> numbers;
  bool numeric = true;
};

std::vector<Line> ReadLines() {
  std::vector<Line> lines;
  std::istringstream in(ReadStdin());
  for (std::string text; std::getline(in, text);) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    size_t const start = text.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    size_t const end = text.find_first_of(" \t", start);
    Line line;
    line.word = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (end != std::string::npos) {
      size_t const restStart = text.find_first_not_of(" \t", end);
      if (restStart != std::string::npos) line.rest = text.substr(restStart);
    }
    std::istringstream words(line.rest);
    for (std::string w; words >> w;) {
      double v = 0;
      auto r = std::from_chars(w.data(), w.data() + w.size(), v);
      if (r.ec != std::errc() || r.ptr != w.data() + w.size()) line.numeric = false;
      line.numbers.push_back(v);
    }
    lines.push_back(line);
  }
  return lines;
}

bool Tolerance(std::vector<std::string> const& args, double& tol) {
  if (args.size() != 1) return false;
  auto r = std::from_chars(args[0].data(), args[0].data() + args[0].size(), tol);
  return r.ec == std::errc() && r.ptr == args[0].data() + args[0].size() && tol > 0;
}

// kernel-face TOL < loop X Y ... / pt X Y
int KernelFace(std::vector<std::string> const& args) {
  double tol = 0;
  if (!Tolerance(args, tol)) return Fail("kernel-face.BadTolerance", args.empty() ? "" : args[0]);
  std::vector<Line> const lines = ReadLines();
  KXTestTopology b;
  KXGeomPlane* plane = b.Plane(KXDPoint3(0, 0, 0), KXDVector3(0, 0, 1), KXDVector3(1, 0, 0));
  KXTop1Face* face = b.Own(new KXTop1Face());
  face->SetSurfRep(plane, 1);
  std::vector<KXTop1Wire*> wires;
  std::vector<KXDPoint2> points;
  for (Line const& line : lines) {
    if (!line.numeric) return Fail("kernel-face.BadLine", line.word + " " + line.rest);
    if (line.word == "loop") {
      if (line.numbers.size() < 6 || line.numbers.size() % 2) return Fail("kernel-face.BadLoop", line.rest);
      KXTestTopology::Loop loop;
      for (size_t i = 0; i < line.numbers.size(); i += 2) loop.Add(KXDPoint2(line.numbers[i], line.numbers[i + 1]));
      KXTop1Wire* wire = b.LoopWire(plane, loop);
      if (wires.empty())
        face->SetExternalLoop(wire);
      else
        face->AddInternalLoop(wire);
      wires.push_back(wire);
    } else if (line.word == "pt") {
      if (line.numbers.size() != 2) return Fail("kernel-face.BadPoint", line.rest);
      points.push_back(KXDPoint2(line.numbers[0], line.numbers[1]));
    } else {
      return Fail("kernel-face.BadLine", line.word);
    }
  }
  std::string out;
  for (size_t i = 0; i < wires.size(); ++i)
    out += "loop " + std::to_string(i) + " orient " + std::to_string(wires[i]->ComputeSurfOrient()) + " closed " +
           std::to_string(wires[i]->IsClosed()) + "\n";
  KXError::GetLastError().Clear();
  int const valid = face->IsValid(1);
  out += "valid " + std::to_string(valid);
  KXError const& errors = KXError::GetLastError();
  for (KXInteger i = 0; valid && i < errors.GetCount(); ++i) out += std::string(" ") + errors[i].key;
  out += "\n";
  // The global edge index of each edge, for the boundary answers.
  KXTList<R<KXTop1Item>> edges;
  KXTList<short> orients;
  face->GetEdgesWithOrient(edges, orients);
  for (KXDPoint2 const& p : points) {
    R<KXTop1Item> item;
    int const r = face->IsInOutFace(p, item, tol, 1, 0);
    out += std::to_string(r);
    if (r == 0 && item.Get()) {
      if (item->GetTopType() == KXTop1Item::Vertex) {
        out += " vertex";
      } else {
        int g = 0;
        while (g < edges.count && edges[g].Get() != item.Get()) ++g;
        out += " edge " + std::to_string(g);
      }
    }
    out += "\n";
  }
  WriteStdout(out);
  return 0;
}

// The prism of the input and its points; false on a malformed input.
struct PrismInput {
  KXTestTopology::Loop base;
  double z0 = 0, z1 = 0;
  bool haveZ = false;
  std::vector<std::string> types;
  std::vector<KXDPoint3> points;
};

int ReadPrism(char const* verb, PrismInput& in) {
  std::string const prefix(verb);
  for (Line const& line : ReadLines()) {
    if (line.word == "type") {
      if (line.rest.empty()) return Fail((prefix + ".BadType").c_str());
      in.types.push_back(line.rest);
      continue;
    }
    if (!line.numeric) return Fail((prefix + ".BadLine").c_str(), line.word + " " + line.rest);
    if (line.word == "base") {
      if (line.numbers.size() < 6 || line.numbers.size() % 2) return Fail((prefix + ".BadBase").c_str(), line.rest);
      for (size_t i = 0; i < line.numbers.size(); i += 2)
        in.base.Add(KXDPoint2(line.numbers[i], line.numbers[i + 1]));
    } else if (line.word == "z") {
      if (line.numbers.size() != 2 || !(line.numbers[0] < line.numbers[1]))
        return Fail((prefix + ".BadHeights").c_str(), line.rest);
      in.z0 = line.numbers[0];
      in.z1 = line.numbers[1];
      in.haveZ = true;
    } else if (line.word == "pt") {
      if (line.numbers.size() != 3) return Fail((prefix + ".BadPoint").c_str(), line.rest);
      in.points.push_back(KXDPoint3(line.numbers[0], line.numbers[1], line.numbers[2]));
    } else {
      return Fail((prefix + ".BadLine").c_str(), line.word);
    }
  }
  if (in.base.count == 0 || !in.haveZ) return Fail((prefix + ".NoPrism").c_str());
  return 0;
}

KXTop1Solid* BuildPrism(KXTestTopology& b, PrismInput const& in) {
  KXTop1Solid* solid = b.Prism(in.base, in.z0, in.z1);
  for (std::string const& t : in.types) solid->AddType(Arg(t), 1);
  return solid;
}

// kernel-prism TOL < base X Y ... / z Z0 Z1 / type NAME / pt X Y Z
int KernelPrism(std::vector<std::string> const& args) {
  double tol = 0;
  if (!Tolerance(args, tol)) return Fail("kernel-prism.BadTolerance", args.empty() ? "" : args[0]);
  PrismInput in;
  if (ReadPrism("kernel-prism", in)) return 1;
  KXTestTopology b;
  KXTop1Solid* solid = BuildPrism(b, in);
  std::string out = "closed " + std::to_string(solid->GetShell()->IsClosed()) + "\n";
  double bottom = 0, top = 0;
  R<KXTop1Face> bottomFace;
  bool const z = solid->GetZExtrusionInfo(bottom, top, bottomFace);
  out += "zext " + std::to_string(z ? 1 : 0) + " " + Shortest(bottom) + " " + Shortest(top) + "\n";
  KXDBox box;
  solid->Get3DBox(box);
  out += "box " + Shortest(box.min.x) + " " + Shortest(box.min.y) + " " + Shortest(box.min.z) + " " +
         Shortest(box.max.x) + " " + Shortest(box.max.y) + " " + Shortest(box.max.z) + "\n";
  KXTList<R<KXTop1Item>> items;
  KXTList<R<KXGeomItem>> geometry;
  solid->AddFamillyAndRep(items, geometry);
  int valid = 0;
  KXError::GetLastError().Clear();
  for (R<KXTop1Item> const& item : items) valid |= item->IsValid(1);
  out += "valid " + std::to_string(valid) + "\n";
  for (KXDPoint3 const& p : in.points) {
    R<KXTop1Item> item;
    int const r = solid->IsNotOn(p, item, tol);
    out += std::to_string(r);
    if (r == 0 && item.Get()) out += std::string(" ") + Utf8(KXTop1Item::GetTopWord(item->GetTopType()));
    out += "\n";
  }
  WriteStdout(out);
  return 0;
}

// kernel-prism-xml < the same input: the prism as kernel XML.
int KernelPrismXml(std::vector<std::string> const&) {
  PrismInput in;
  if (ReadPrism("kernel-prism-xml", in)) return 1;
  KXTestTopology b;
  KXTop1Solid* solid = BuildPrism(b, in);
  KXTList<R<KXTop1Item>> items;
  KXTList<R<KXGeomItem>> geometry;
  items.Add(R<KXTop1Item>(solid));
  solid->AddFamillyAndRep(items, geometry);
  KXXmlDom dom;
  dom.name = u"Probe";
  KXXmlDom& geometryElement = *dom.children.Add();
  geometryElement.name = KXTagGMGeometry;
  // Representations are listed once per holder: each is written once.
  KXTHashtable<R<KXGeomItem>> written;
  for (R<KXGeomItem> const& g : geometry) {
    int found;
    written.LocateInsert(g, found);
    if (!found) (void)g->Stream(geometryElement);
  }
  KXXmlDom& topologyElement = *dom.children.Add();
  topologyElement.name = KXTagGMTopology;
  for (R<KXTop1Item> const& item : items) (void)item->Stream(topologyElement);
  KXStreamBufferMemory out;
  if (KXXmlParser::Stream(dom, out, 1, 1)) return 1;
  WriteStdout(out);
  WriteStdout("\n");
  return 0;
}

KXProbeVerb face("kernel-face", "TOL < loop X Y X Y ... (outer first) / pt X Y", 1, KernelFace);
KXProbeVerb prism("kernel-prism", "TOL < base X Y ... / z Z0 Z1 / type NAME / pt X Y Z", 1, KernelPrism);
KXProbeVerb prismXml("kernel-prism-xml", "< base X Y ... / z Z0 Z1 / type NAME", 0, KernelPrismXml);

}  // namespace
