// Verbs on mesh simplification and voxelisation, reading the mesh text of
// KXProbeMesh.h on standard input.

#include <charconv>
#include <sstream>

#include "KX3DGeometryModel.h"
#include "KX3DGeometryVisu.h"
#include "KX3DSimplifyServices.h"
#include "KXOctreeCompact.h"
#include "KXStreamBufferMemory.h"
#include "KXProbe.h"
#include "KXProbeMesh.h"

using namespace KXProbe;

namespace {

std::string Indices(KXInteger const* first, KXInteger count) {
  std::string line;
  for (KXInteger i = 0; i < count; ++i) line += " " + std::to_string(first[i]);
  return line;
}

// Compresses the separate triangles of the mesh and prints the output's
// plain triangles, then its fans, then its strips, in output order.
KXProbeVerb meshCompress("mesh-compress", "< MESH", 0, [](std::vector<std::string> const&) {
  KX3DGeometryModel in, out;
  if (!ReadMesh(ReadStdin(), in)) return 1;
  (void)KX3DSimplifyServices::CompressGeometry(in, out);
  std::string text;
  KXInteger const* p = out.indices.begin();
  for (KXInteger t = 0; t < out.triangleCount; ++t, p += 3) text += "tri" + Indices(p, 3) + "\n";
  for (KXInteger n : out.fanLengths) {
    text += "fan" + Indices(p, n) + "\n";
    p += n;
  }
  for (KXInteger n : out.stripLengths) {
    text += "strip" + Indices(p, n) + "\n";
    p += n;
  }
  WriteStdout(text);
  return 0;
});

// One decimation pass over the mesh's vertices and separate triangles;
// prints the result's vertices, then its triangles.
KXProbeVerb meshDecimate("mesh-decimate", "ANGLE < MESH", 1, [](std::vector<std::string> const& a) {
  float angle = 0;
  auto r = std::from_chars(a[0].data(), a[0].data() + a[0].size(), angle);
  if (r.ec != std::errc() || r.ptr != a[0].data() + a[0].size()) return Fail("mesh-decimate.BadAngle", a[0]);
  KX3DGeometryModel in, out;
  if (!ReadMesh(ReadStdin(), in)) return 1;
  KX3DGeometryVisu visu;
  for (KX3DGeometryModel::Vertex const& v : in.vertices) {
    KX3DGeometryVisu::Vertex* w = visu.vertices.Add();
    w->position = KXPoint3(static_cast<KXFloat>(v.position.x), static_cast<KXFloat>(v.position.y),
                           static_cast<KXFloat>(v.position.z));
    w->normal = KXVector3(static_cast<KXFloat>(v.normal.x), static_cast<KXFloat>(v.normal.y),
                          static_cast<KXFloat>(v.normal.z));
  }
  for (KXInteger i = 0; i < 3 * in.triangleCount; ++i) visu.indices.Add(static_cast<int>(in.indices[i]));
  visu.triangleCount = static_cast<int>(in.triangleCount);
  (void)KX3DSimplifyServices::SimplifyGeometry(visu, out, angle, 0);
  std::string text;
  for (KX3DGeometryModel::Vertex const& v : out.vertices)
    text += "v " + Number(v.position.x) + " " + Number(v.position.y) + " " + Number(v.position.z) + " " +
            Number(v.normal.x) + " " + Number(v.normal.y) + " " + Number(v.normal.z) + "\n";
  for (KXInteger t = 0; t < out.triangleCount; ++t) text += "tri" + Indices(out.indices.begin() + 3 * t, 3) + "\n";
  WriteStdout(text);
  return 0;
});

}  // namespace

namespace {

// Collects what GetVoxels reports as text lines.
class VoxelLines : public KXObject {
 public:
  unsigned OnVoxel(KXBox const& box, int level) {
    text += std::to_string(level) + " " + Number(box.min.x) + " " + Number(box.min.y) + " " + Number(box.min.z) +
            " " + Number(box.max.x) + " " + Number(box.max.y) + " " + Number(box.max.z) + "\n";
    return 0;
  }
  std::string text;
};

bool ParseFloat(std::string const& word, KXFloat& value) {
  auto r = std::from_chars(word.data(), word.data() + word.size(), value);
  return r.ec == std::errc() && r.ptr == word.data() + word.size();
}

// Voxelises the triangles of standard input ("tri" and nine coordinates a
// line) in a tree of that depth over that box and prints the marked voxels
// and blocks, one "LEVEL X0 Y0 Z0 X1 Y1 Z1" line each.
KXProbeVerb octreeVoxels("octree-voxels", "DEPTH X0 Y0 Z0 X1 Y1 Z1 < TRIS", 7,
                         [](std::vector<std::string> const& a) {
  unsigned depth = 0;
  auto r = std::from_chars(a[0].data(), a[0].data() + a[0].size(), depth);
  if (r.ec != std::errc() || r.ptr != a[0].data() + a[0].size()) return Fail("octree-voxels.BadDepth", a[0]);
  KXFloat c[6];
  for (int i = 0; i < 6; ++i)
    if (!ParseFloat(a[i + 1], c[i])) return Fail("octree-voxels.BadNumber", a[i + 1]);
  R<KXStreamBufferMemory> memory(new KXStreamBufferMemory);
  KXOctreeCompact tree;
  int failed = tree.Create(depth, KXBox(KXPoint3(c[0], c[1], c[2]), KXPoint3(c[3], c[4], c[5])),
                           R<KXStreamBuffer>(memory.Get()));
  std::istringstream lines(ReadStdin());
  std::string line;
  while (!failed && std::getline(lines, line)) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty()) continue;
    KXFloat v[9];
    bool ok = words.size() == 10 && words[0] == "tri";
    for (int i = 0; ok && i < 9; ++i) ok = ParseFloat(words[static_cast<size_t>(i) + 1], v[i]);
    if (!ok) {
      failed = Fail("octree-voxels.BadLine", line);
      break;
    }
    failed = tree.DrawTriangle(KXPoint3(v[0], v[1], v[2]), KXPoint3(v[3], v[4], v[5]), KXPoint3(v[6], v[7], v[8]));
  }
  if (!failed) {
    R<VoxelLines> out(new VoxelLines);
    (void)tree.GetVoxels(R<KXObject>(out.Get()), static_cast<KXOctreeCompact::VoxelCallback>(&VoxelLines::OnVoxel));
    WriteStdout(out->text);
    delete out.Get();
  }
  delete memory.Get();
  return failed;
});

}  // namespace
