// Verbs on the 3D scene's viewing and picking: the wire form of a viewpoint,
// and ray picks against a scene described as text, so that outside tools
// (Python with numpy) can check them.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <sstream>

#include "KX3DGeometry.h"
#include "KX3DGeometryModel.h"
#include "KX3DGroup.h"
#include "KX3DMaterialShader.h"
#include "KX3DQueries.h"
#include "KX3DViewpoint.h"
#include "KXProbe.h"
#include "KXStreamBufferMemory.h"

using namespace KXProbe;

namespace {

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

// One line of a pick scene: its keyword and numbers.
struct SceneLine {
  std::string keyword;
  std::vector<KXFloat> numbers;
};

bool ParseLine(std::string const& text, SceneLine& line) {
  std::istringstream in(text);
  in >> line.keyword;
  for (std::string word; in >> word;) {
    KXFloat v;
    if (!Number(word, v)) return false;
    line.numbers.push_back(v);
  }
  return true;
}

// Ray picks against a scene of separate triangles, one line per ray: "hit
// CHILD DISTANCE" (the hit's first child index, the distance in units of the
// ray's direction) or "miss". Scene lines: "mesh M00 ... M33" starts a
// geometry under the root with that transform (row by row, row vectors),
// "solid 0|1" sets its solid flag, "tri X0 Y0 Z0 X1 Y1 Z1 X2 Y2 Z2" adds a
// triangle to it, "ray OX OY OZ DX DY DZ" is a query, answered once the
// scene is built.
KXProbeVerb pick("pick", "< SCENE", 0, [](std::vector<std::string> const&) {
  struct Mesh {
    KXTransform3 transform;
    int solid = 0;
    KX3DGeometryModel model;
  };
  std::vector<std::unique_ptr<Mesh>> meshes;
  std::vector<std::pair<KXPoint3, KXVector3>> rays;
  std::istringstream input(ReadStdin());
  for (std::string text; std::getline(input, text);) {
    SceneLine line;
    if (!ParseLine(text, line)) return Fail("pick.BadNumber", text);
    std::vector<KXFloat> const& n = line.numbers;
    if (line.keyword.empty()) continue;
    if (line.keyword == "mesh" && n.size() == 16) {
      meshes.push_back(std::make_unique<Mesh>());
      std::copy(n.begin(), n.end(), meshes.back()->transform.m);
    } else if (line.keyword == "solid" && n.size() == 1 && (n[0] == 0 || n[0] == 1) && !meshes.empty()) {
      meshes.back()->solid = n[0] == 1;
    } else if (line.keyword == "tri" && n.size() == 9 && !meshes.empty()) {
      KX3DGeometryModel& model = meshes.back()->model;
      for (int k = 0; k < 3; ++k) model.indices.Add(model.AddVertex(n[3 * k], n[3 * k + 1], n[3 * k + 2]));
      ++model.triangleCount;
    } else if (line.keyword == "ray" && n.size() == 6) {
      rays.emplace_back(KXPoint3(n[0], n[1], n[2]), KXVector3(n[3], n[4], n[5]));
    } else {
      return Fail("pick.BadLine", text);
    }
  }
  KX3DGroup root;
  std::vector<std::unique_ptr<KX3DGeometry>> geometries;
  for (std::unique_ptr<Mesh> const& mesh : meshes) {
    geometries.push_back(std::make_unique<KX3DGeometry>());
    KX3DGeometry& g = *geometries.back();
    if (g.Set(mesh->model)) return 1;
    g.flags = mesh->solid ? g.flags | 4u : g.flags & ~4u;
    root.children.Add(KX3DReference(R<KX3DObject>(&g), mesh->transform));
  }
  root.ComputeBS();
  std::string out;
  char line[64];
  for (auto const& [origin, direction] : rays) {
    KXFloat distance;
    KXVector3 normal;
    KX3DOccurence hit;
    if (KX3DQueries::IntersectWithDirection(R<KX3DObject>(&root), origin, direction, distance, normal, hit,
                                            R<KX3DMaterialShader>()) == 0) {
      std::snprintf(line, sizeof line, "hit %d ", hit.path[0]);
      out += line + Number9(distance) + "\n";
    } else {
      out += "miss\n";
    }
  }
  WriteStdout(out);
  return 0;
});

}  // namespace
