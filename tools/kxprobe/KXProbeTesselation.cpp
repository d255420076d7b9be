// Triangulation and collision verbs:
//   orient2d FLATTEN < lines "AX AY BX BY CX CY": per line "1", "-1" or "0",
//     the sign of the exact orientation.
//   polygon-triangulate [2] < polygon text (one polygon; rings as given, the
//     outer counter-clockwise, holes clockwise): the monotone triangulation
//     (the second variant with "2") as "triangles N" and N lines "I J K" of
//     point indices from 0 over all rings.
//   collide < scene: options "axes X1 X2 X3 Y1 Y2 Y3", "epsilon E",
//     "snapmode M"; boundings in index order "b FLAGS X0 Y0 T1 X1 Y1 ..."
//     (FLAGS "-" or letters m moving, x object excluded; per edge its type
//     and end point, a type name or number, suffixed "n" for a non-colliding
//     edge); queries answered one line each in order:
//       collide            -> "collide I" or "free"
//       pair I J           -> "pair R LOOPS"
//       overlap I J        -> "overlap R"
//       inside I X Y       -> "inside R"
//       ray OX OY DX DY    -> "hit X Y NX NY B E" or "miss"
//       snap [DX DY] [align] -> "snap R X Y Z B T", then "collided I..."
//       snap1 DX DY [TYPE] -> "snap1 R LENGTH" (after the snap's console line)
// Numbers are read exactly and written as "%.17g".

#include <charconv>
#include <cstring>
#include <memory>
#include <sstream>

#include "KXCollisionData.h"
#include "KXPolygon.h"
#include "KXPredicates.h"
#include "KXProbe.h"
#include "KXProbeKernelText.h"

using namespace KXProbe;

namespace {

std::vector<std::string> Words(std::string const& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool Exact(std::string const& w, double& value) {
  auto r = std::from_chars(w.data(), w.data() + w.size(), value);
  return r.ec == std::errc() && r.ptr == w.data() + w.size();
}

bool Integer(std::string const& w, int& value) {
  auto r = std::from_chars(w.data(), w.data() + w.size(), value);
  return r.ec == std::errc() && r.ptr == w.data() + w.size();
}

// The lines of standard input without blank and comment lines.
std::vector<std::string> Lines() {
  std::istringstream in(ReadStdin());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t const start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    lines.push_back(line);
  }
  return lines;
}

KXProbeVerb orient("orient2d", "FLATTEN < lines AX AY BX BY CX CY", 1, [](std::vector<std::string> const& args) {
  int flatten;
  if (!Integer(args[0], flatten)) return Fail("orient2d.BadFlatten", args[0]);
  std::string out;
  for (std::string const& line : Lines()) {
    std::vector<std::string> const w = Words(line);
    double p[6];
    if (w.size() != 6) return Fail("orient2d.BadLine", line);
    for (int i = 0; i < 6; ++i)
      if (!Exact(w[i], p[i])) return Fail("orient2d.BadLine", line);
    double const o = orient2d(p, p + 2, p + 4, flatten);
    out += o > 0 ? "1\n" : o < 0 ? "-1\n" : "0\n";
  }
  WriteStdout(out);
  return 0;
});

KXProbeVerb triangulate("polygon-triangulate", "[2] < polygon text", -1, [](std::vector<std::string> const& args) {
  if (args.size() > 1 || (args.size() == 1 && args[0] != "2"))
    return Fail("polygon-triangulate.BadArguments", args.empty() ? "" : args.back());
  std::vector<Polygon> polygons;
  if (ReadPolygons(ReadStdin(), polygons)) return 1;
  if (polygons.size() != 1) return Fail("polygon-triangulate.OnePolygon", std::to_string(polygons.size()));
  KXPolygon polygon;
  int index = 0;
  for (Ring const& ring : polygons[0]) {
    for (size_t i = 0; i < ring.size(); ++i) polygon.AddPoint(ring[i].x, ring[i].y, index++, i == 0);
    polygon.ClosePolygon();
  }
  KXError::GetLastError().Clear();
  if (args.empty() ? polygon.triangulation() : polygon.triangulation2()) return 1;
  KXTList<KXInteger> triangles;
  polygon.GetTriangles(triangles);
  std::string out = "triangles " + std::to_string(triangles.count / 3) + "\n";
  for (KXInteger t = 0; t + 2 < triangles.count; t += 3)
    out += std::to_string(triangles[t]) + " " + std::to_string(triangles[t + 1]) + " " +
           std::to_string(triangles[t + 2]) + "\n";
  WriteStdout(out);
  return 0;
});

// Edge types by name, as the planning code names them.
struct TypeName {
  char const* name;
  KXCollisionData::Type type;
};
TypeName const kTypes[] = {
    {"None", KXCollisionData::None},
    {"Left", KXCollisionData::Left},
    {"Right", KXCollisionData::Right},
    {"Top", KXCollisionData::Top},
    {"Bottom", KXCollisionData::Bottom},
    {"Face", KXCollisionData::Face},
    {"PathNarrow", KXCollisionData::PathNarrow},
    {"Outer", KXCollisionData::Outer},
    {"Reference", KXCollisionData::Reference},
    {"FloorBack", KXCollisionData::FloorBack},
    {"FloorFront", KXCollisionData::FloorFront},
    {"PathJoinFirst", KXCollisionData::PathJoinFirst},
    {"PathJoinLast", KXCollisionData::PathJoinLast},
};

// A type word: a name or a number, with an optional "n" suffix for a
// non-colliding edge.
bool EdgeType(std::string word, KXCollisionData::Type& type, int& nonColliding) {
  nonColliding = 0;
  if (word.size() > 1 && word.back() == 'n') {
    std::string const stem = word.substr(0, word.size() - 1);
    bool known = false;
    for (TypeName const& t : kTypes) known = known || stem == t.name;
    int n;
    if (known || Integer(stem, n)) {
      word = stem;
      nonColliding = 1;
    }
  }
  for (TypeName const& t : kTypes)
    if (word == t.name) {
      type = t.type;
      return true;
    }
  int n;
  if (!Integer(word, n) || n < 0) return false;
  type = static_cast<KXCollisionData::Type>(n);
  return true;
}

std::string Indices(KXTList<int> const& list) {
  std::string out = "collided";
  for (int i : list) out += " " + std::to_string(i);
  return out + "\n";
}

// The scene of the collide verb: the data, and one object per bounding so
// that boundings can be excluded by object.
struct Scene {
  KXCollisionData data;
  std::vector<std::unique_ptr<KXObject>> objects;

  int Option(std::vector<std::string> const& w, std::string const& line) {
    std::vector<double> v(w.size() - 1);
    for (size_t i = 1; i < w.size(); ++i)
      if (!Exact(w[i], v[i - 1])) return Fail("collide.BadNumber", line);
    if (w[0] == "axes" && v.size() == 6) {
      data.xAxis = KXDVector3(v[0], v[1], v[2]);
      data.yAxis = KXDVector3(v[3], v[4], v[5]);
    } else if (w[0] == "epsilon" && v.size() == 1) {
      data.SetAngleEpislon(v[0]);
    } else if (w[0] == "snapmode" && v.size() == 1 && v[0] == static_cast<int>(v[0])) {
      data.SetSnapMode(static_cast<int>(v[0]));
    } else {
      return Fail("collide.BadLine", line);
    }
    return 0;
  }

  int AddBounding(std::vector<std::string> const& w, std::string const& line) {
    if (w.size() != 2 && (w.size() < 4 || w.size() % 3 != 1)) return Fail("collide.BadBounding", line);
    std::string const& flags = w[1];
    if (flags != "-" && flags.find_first_not_of("mx") != std::string::npos) return Fail("collide.BadFlags", line);
    KXInteger const index = data.boundings.count;
    KXCollisionData::Bounding* b = data.boundings.Add();
    objects.push_back(std::make_unique<KXObject>());
    b->object = objects.back().get();
    if (flags.find('m') != std::string::npos) data.moving.Insert(index);
    if (flags.find('x') != std::string::npos) data.excluded.Insert(b->object);
    // "b FLAGS" alone is an outline without points.
    if (w.size() == 2) return 0;
    double x, y;
    if (!Exact(w[2], x) || !Exact(w[3], y)) return Fail("collide.BadNumber", line);
    b->AddFirst(KXDPoint2(x, y));
    for (size_t i = 4; i + 2 < w.size(); i += 3) {
      KXCollisionData::Type type;
      int nonColliding;
      if (!EdgeType(w[i], type, nonColliding)) return Fail("collide.BadType", w[i]);
      if (!Exact(w[i + 1], x) || !Exact(w[i + 2], y)) return Fail("collide.BadNumber", line);
      (void)b->AddEdge(KXDPoint2(x, y), type, nonColliding);
    }
    return 0;
  }

  bool Bounding(std::string const& w, int& i) const {
    return Integer(w, i) && i >= 0 && i < data.boundings.count;
  }

  int Query(std::vector<std::string> const& w, std::string const& line, std::string& out) {
    std::string const& q = w[0];
    double v[4];
    int i, j;
    if (q == "collide" && w.size() == 1) {
      int index = -1;
      out += data.Intersect(&index) ? "collide " + std::to_string(index) + "\n" : "free\n";
    } else if ((q == "pair" || q == "overlap") && w.size() == 3 && Bounding(w[1], i) && Bounding(w[2], j)) {
      if (q == "pair") {
        KXTList<KXCollisionData::Loop> loops;
        int const r = KXCollisionData::Intersect(data.boundings[i], data.boundings[j], loops);
        out += "pair " + std::to_string(r) + " " + std::to_string(loops.count) + "\n";
      } else {
        out += "overlap " + std::to_string(KXCollisionData::Intersect(data.boundings[i], data.boundings[j])) + "\n";
      }
    } else if (q == "inside" && w.size() == 4 && Bounding(w[1], i) && Exact(w[2], v[0]) && Exact(w[3], v[1])) {
      out += "inside " + std::to_string(data.boundings[i].IsInside(KXDPoint2(v[0], v[1]))) + "\n";
    } else if (q == "ray" && w.size() == 5 && Exact(w[1], v[0]) && Exact(w[2], v[1]) && Exact(w[3], v[2]) &&
               Exact(w[4], v[3])) {
      KXDPoint2 hit;
      KXDVector2 normal;
      int b = -1, e = -1;
      if (data.Intersect(KXDPoint2(v[0], v[1]), KXDVector2(v[2], v[3]), hit, normal, &b, &e)) {
        out += "hit " + Number17(hit.x) + " " + Number17(hit.y) + " " + Number17(normal.x) + " " +
               Number17(normal.y) + " " + std::to_string(b) + " " + std::to_string(e) + "\n";
      } else {
        out += "miss\n";
      }
    } else if (q == "snap" && w.size() <= 4) {
      size_t k = 1;
      KXDVector2 dir;
      bool haveDir = false;
      if (w.size() >= 3 && Exact(w[1], v[0]) && Exact(w[2], v[1])) {
        dir = KXDVector2(v[0], v[1]);
        haveDir = true;
        k = 3;
      }
      int align = 0;
      if (k < w.size()) {
        if (w[k] != "align" || k + 1 != w.size()) return Fail("collide.BadQuery", line);
        align = 1;
      }
      KXDVector3 d;
      int const r = data.Snap(d, haveDir ? &dir : nullptr, align);
      out += "snap " + std::to_string(r) + " " + Number17(d.x) + " " + Number17(d.y) + " " + Number17(d.z) + " " +
             std::to_string(data.snapBounding) + " " + std::to_string(data.snapTarget) + "\n" +
             Indices(data.collided);
    } else if (q == "snap1" && (w.size() == 3 || w.size() == 4) && Exact(w[1], v[0]) && Exact(w[2], v[1])) {
      KXCollisionData::Type type = KXCollisionData::None;
      int nonColliding;
      if (w.size() == 4 && !EdgeType(w[3], type, nonColliding)) return Fail("collide.BadType", w[3]);
      double length = 0;
      // The snap's own console line goes out first.
      WriteStdout(out);
      out.clear();
      int const r = data.Snap1(KXDVector2(v[0], v[1]), w.size() == 4 ? &type : nullptr, length);
      out += "snap1 " + std::to_string(r) + " " + Number17(length) + "\n";
    } else {
      return Fail("collide.BadQuery", line);
    }
    return 0;
  }
};

KXProbeVerb collide("collide", "< scene (options, boundings \"b FLAGS X0 Y0 T1 X1 Y1 ...\", queries)", 0,
                    [](std::vector<std::string> const&) {
                      Scene scene;
                      std::string out;
                      for (std::string const& line : Lines()) {
                        std::vector<std::string> const w = Words(line);
                        int r;
                        if (w[0] == "axes" || w[0] == "epsilon" || w[0] == "snapmode") {
                          r = scene.Option(w, line);
                        } else if (w[0] == "b") {
                          r = scene.AddBounding(w, line);
                        } else {
                          r = scene.Query(w, line, out);
                        }
                        if (r) {
                          WriteStdout(out);
                          return 1;
                        }
                      }
                      WriteStdout(out);
                      return 0;
                    });

}  // namespace
