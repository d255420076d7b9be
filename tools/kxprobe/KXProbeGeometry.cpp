// Verbs on the compact geometry record. Mesh text, one item per line:
//   v X Y Z NX NY NZ   a vertex (position, normal)
//   t U V              first texture set, one per vertex, in order
//   w U V              second texture set
//   tri A B C          a separate triangle
//   fan I0 I1 ...      a triangle fan
//   strip I0 I1 ...    a triangle strip

#include <charconv>
#include <sstream>

#include "KX3DGeometry.h"
#include "KXProbe.h"
#include "KXProbeMesh.h"
#include "KXStreamFile.h"

using namespace KXProbe;

std::string KXProbe::Number(double value) {
  char text[32];
  auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 9);
  return std::string(text, r.ptr);
}

namespace {

template <class T>
bool Parse(std::string const& word, T& value) {
  auto r = std::from_chars(word.data(), word.data() + word.size(), value);
  return r.ec == std::errc() && r.ptr == word.data() + word.size();
}

}  // namespace

bool KXProbe::ReadMesh(std::string const& text, KX3DGeometryModel& model) {
  KXTList<KXInteger> fans, strips;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty()) continue;
    std::string const& kind = words[0];
    size_t const n = words.size() - 1;
    bool ok = true;
    if (kind == "v" && n == 6) {
      double c[6];
      for (int i = 0; i < 6; ++i) ok = ok && Parse(words[i + 1], c[i]);
      KX3DGeometryModel::Vertex* v = model.vertices.Add();
      v->position = KXDPoint3(c[0], c[1], c[2]);
      v->normal = KXDVector3(c[3], c[4], c[5]);
    } else if ((kind == "t" || kind == "w") && n == 2) {
      KXDPoint2 uv;
      ok = Parse(words[1], uv.x) && Parse(words[2], uv.y);
      (kind == "t" ? model.uv1 : model.uv2).Add(uv);
    } else if ((kind == "tri" && n == 3) || ((kind == "fan" || kind == "strip") && n >= 1)) {
      KXTList<KXInteger>& target = kind == "tri" ? model.indices : kind == "fan" ? fans : strips;
      for (size_t i = 1; i <= n; ++i) {
        KXInteger index = 0;
        ok = ok && Parse(words[i], index);
        target.Add(index);
      }
      if (kind == "tri") ++model.triangleCount;
      if (kind == "fan") model.fanLengths.Add(static_cast<KXInteger>(n));
      if (kind == "strip") model.stripLengths.Add(static_cast<KXInteger>(n));
    } else {
      ok = false;
    }
    if (!ok) {
      Fail("geom-encode.BadLine", line);
      return false;
    }
  }
  model.indices.Add(fans);
  model.indices.Add(strips);
  return true;
}

namespace {

/// Reads one record from a file into the geometry.
int ReadRecord(std::string const& path, KX3DGeometry& geometry) {
  KXStreamFile file;
  if (file.OpenRead(KXFilePath(Arg(path)))) return 1;
  return geometry.Unstream(file);
}

int WriteRecord(KX3DGeometry& geometry, std::string const& path) {
  KXStreamFile file;
  if (file.OpenWrite(KXFilePath(Arg(path))) || geometry.Stream(file)) return 1;
  return file.Close();
}

// Builds a geometry from mesh text on standard input, writes its record to
// OUT and prints its sphere "R CX CY CZ".
KXProbeVerb geomEncode("geom-encode", "OUT < MESH", 1, [](std::vector<std::string> const& a) {
  KX3DGeometryModel model;
  if (!ReadMesh(ReadStdin(), model)) return 1;
  KX3DGeometry geometry;
  if (geometry.Set(model) || WriteRecord(geometry, a[0])) return 1;
  KXSphere const& s = geometry.sphere;
  WriteStdout(Number(s.radius) + " " + Number(s.centre.x) + " " + Number(s.centre.y) + " " + Number(s.centre.z) +
              "\n");
  return 0;
});

// Reads a record with its sphere and prints it as mesh text, its triangles
// one by one as separate ones.
KXProbeVerb geomDecode("geom-decode", "IN R CX CY CZ", 5, [](std::vector<std::string> const& a) {
  KX3DGeometry geometry;
  double s[4];
  for (int i = 0; i < 4; ++i)
    if (!Parse(a[i + 1], s[i])) return Fail("geom-decode.BadNumber", a[i + 1]);
  if (ReadRecord(a[0], geometry)) return 1;
  geometry.sphere = KXSphere(static_cast<KXFloat>(s[0]), KXPoint3(static_cast<KXFloat>(s[1]),
                                                                  static_cast<KXFloat>(s[2]),
                                                                  static_cast<KXFloat>(s[3])));
  KX3DGeometryVisu mesh;
  if (geometry.Get(mesh, KX3DGeometry::All)) return Fail("geom-decode.Get", a[0]);
  std::string out;
  for (KX3DGeometryVisu::Vertex const& v : mesh.vertices)
    out += "v " + Number(v.position.x) + " " + Number(v.position.y) + " " + Number(v.position.z) + " " +
           Number(v.normal.x) + " " + Number(v.normal.y) + " " + Number(v.normal.z) + "\n";
  for (KXPoint2 const& uv : mesh.uv1) out += "t " + Number(uv.x) + " " + Number(uv.y) + "\n";
  for (KXPoint2 const& uv : mesh.uv2) out += "w " + Number(uv.x) + " " + Number(uv.y) + "\n";
  KX3DGeometryVisu::Iterator it = mesh.GetIterator();
  int i, j, k;
  while (mesh.GetNextTriangle(it, i, j, k))
    out += "tri " + std::to_string(i) + " " + std::to_string(j) + " " + std::to_string(k) + "\n";
  WriteStdout(out);
  return 0;
});

// Reads a record and writes it again.
KXProbeVerb geomRestream("geom-restream", "IN OUT", 2, [](std::vector<std::string> const& a) {
  KX3DGeometry geometry;
  return ReadRecord(a[0], geometry) || WriteRecord(geometry, a[1]) ? 1 : 0;
});

// Prints the counts of a record.
KXProbeVerb geomStats("geom-stats", "IN", 1, [](std::vector<std::string> const& a) {
  KX3DGeometry geometry;
  KX3DGeometry::Stats s;
  if (ReadRecord(a[0], geometry)) return 1;
  if (geometry.GetStats(s)) return Fail("geom-stats.Get", a[0]);
  WriteStdout("vertices " + std::to_string(s.vertices) + " triangles " + std::to_string(s.triangles) + " strips " +
              std::to_string(s.strips) + " stripTriangles " + std::to_string(s.stripTriangles) + " fans " +
              std::to_string(s.fans) + " fanTriangles " + std::to_string(s.fanTriangles) + "\n");
  return 0;
});

}  // namespace
