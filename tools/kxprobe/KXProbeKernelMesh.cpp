// Kernel verbs on the factory's tessellation, face measures and kernel XML:
// the merged mesh of an extruded solid as NOFF, the area and centre of a
// face, and the .kxt document of a solid written, read and meshed.

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "KX3DGroup.h"
#include "KXError.h"
#include "KXGMFactory.h"
#include "KXProbe.h"
#include "KXProbeKernelText.h"
#include "KXStreamBufferConst.h"
#include "KXTop1Solid.h"

using namespace KXProbe;

namespace {

// The solid of the polygon on stdin extruded by the height argument; null
// after reporting the failure.
R<KXTop1Solid> ExtrudedSolid(KXGMFactory& factory, std::vector<std::string> const& args) {
  if (args.size() != 1) {
    Fail("kxprobe.BadArguments");
    return R<KXTop1Solid>();
  }
  double height = 0;
  auto r = std::from_chars(args[0].data(), args[0].data() + args[0].size(), height);
  if (r.ec != std::errc() || r.ptr != args[0].data() + args[0].size()) {
    Fail("kxprobe.BadHeight", args[0]);
    return R<KXTop1Solid>();
  }
  std::vector<Polygon> polygons;
  if (ReadPolygons(ReadStdin(), polygons)) return R<KXTop1Solid>();
  if (polygons.size() != 1) {
    Fail("kxprobe.OnePolygon", std::to_string(polygons.size()));
    return R<KXTop1Solid>();
  }
  KXError::GetLastError().Clear();
  R<KXTop1Face> face = PolygonFace(factory, polygons[0]);
  R<KXTop1Solid> solid;
  if (face.Get()) solid = factory.CreateSolid_ExtrudeFace(face, height);
  if (!solid.Get() && !KXError::GetLastError().GetFirstKey()) Fail("kxprobe.NoSolid");
  return solid;
}

// The merged mesh of the item as NOFF: positions, normals, 0-based triangles.
int WriteMesh(KXGMFactory& factory, R<KXTop1Item> const& item) {
  R<KX3DObject> group;
  int const built = factory.ComputeOwnMesh(item, group, 1);
  delete group.Get();  // the group does not own the solid's geometry
  if (built) return Fail("kxprobe.NoMesh");
  R<KX3DGeometryModel> model;
  item->GetTesselationModel(model);
  if (!model.Get()) return Fail("kxprobe.NoMesh");
  std::string out = "NOFF\n" + std::to_string(model->vertices.count) + " " +
                    std::to_string(model->indices.count / 3) + " 0\n";
  for (int i = 0; i < model->vertices.count; ++i) {
    KX3DGeometryModel::Vertex const& v = model->vertices[i];
    out += Number17(v.position.x) + " " + Number17(v.position.y) + " " + Number17(v.position.z) + " " +
           Number17(v.normal.x) + " " + Number17(v.normal.y) + " " + Number17(v.normal.z) + "\n";
  }
  for (int i = 0; i + 2 < model->indices.count; i += 3)
    out += "3 " + std::to_string(model->indices[i]) + " " + std::to_string(model->indices[i + 1]) + " " +
           std::to_string(model->indices[i + 2]) + "\n";
  WriteStdout(out);
  return 0;
}

// gm-extrude-mesh HEIGHT < polygon text
int ExtrudeMesh(std::vector<std::string> const& args) {
  KXGMFactory factory;
  R<KXTop1Solid> solid = ExtrudedSolid(factory, args);
  if (!solid.Get()) return 1;
  return WriteMesh(factory, R<KXTop1Item>(solid.Get()));
}

// gm-face-measures < polygon text
int FaceMeasures(std::vector<std::string> const&) {
  std::vector<Polygon> polygons;
  if (ReadPolygons(ReadStdin(), polygons)) return 1;
  if (polygons.size() != 1) return Fail("kxprobe.OnePolygon", std::to_string(polygons.size()));
  KXGMFactory factory;
  KXError::GetLastError().Clear();
  R<KXTop1Face> face = PolygonFace(factory, polygons[0]);
  if (!face.Get()) return KXError::GetLastError().GetFirstKey() ? 1 : Fail("kxprobe.NoFace");
  double const area = factory.GetFaceSurface(face);
  double centreArea = 0;
  KXDPoint3 const centre = factory.GetFaceCenter(face, centreArea);
  WriteStdout("area " + Number17(area) + "\ncentre " + Number17(centre.x) + " " + Number17(centre.y) + " " +
              Number17(centre.z) + "\n");
  return 0;
}

// gm-kxt-write HEIGHT < polygon text
int KxtWrite(std::vector<std::string> const& args) {
  KXGMFactory factory;
  R<KXTop1Solid> solid = ExtrudedSolid(factory, args);
  if (!solid.Get()) return 1;
  char const* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/kxprobe-kxt-XXXXXX";
  if (!mkdtemp(folder.data())) return Fail("kxprobe.TempFolder");
  std::string const path = folder + "/solid.kxt";
  KXTList<R<KXTop1Item>> items;
  items.Add(R<KXTop1Item>(solid.Get()));
  int const failed = factory.Stream(KXFilePath(Arg(path)), items);
  std::string bytes;
  if (!failed) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  unlink(path.c_str());
  rmdir(folder.c_str());
  if (failed) return 1;
  WriteStdout(bytes);
  return 0;
}

// Reads the .kxt on stdin into the factory: 0, or 1 after reporting.
int ReadKxt(KXGMFactory& factory) {
  std::string const text = ReadStdin();
  KXStreamBufferConst stream(text.data(), static_cast<unsigned>(text.size()));
  return factory.UnStream(stream);
}

int CountOf(KXGMFactory& factory, KXTop1Item::TopType type) {
  KXTList<R<KXTop1Item>> items;
  factory.GetTopItemListFromToType(-1, -1, items, type);
  return items.count;
}

// gm-kxt-read < .kxt
int KxtRead(std::vector<std::string> const&) {
  KXGMFactory factory;
  if (ReadKxt(factory)) return 1;
  WriteStdout("counts vertices " + std::to_string(CountOf(factory, KXTop1Item::Vertex)) + " edges " +
              std::to_string(CountOf(factory, KXTop1Item::Edge)) + " wires " +
              std::to_string(CountOf(factory, KXTop1Item::Wire)) + " faces " +
              std::to_string(CountOf(factory, KXTop1Item::Face)) + " shells " +
              std::to_string(CountOf(factory, KXTop1Item::Shell)) + " solids " +
              std::to_string(CountOf(factory, KXTop1Item::Solid)) + " geometry " +
              std::to_string(factory.GetNbGeomItem()) + "\n");
  return 0;
}

// gm-kxt-mesh < .kxt
int KxtMesh(std::vector<std::string> const&) {
  KXGMFactory factory;
  if (ReadKxt(factory)) return 1;
  KXTList<R<KXTop1Item>> solids;
  factory.GetTopItemListFromToType(-1, -1, solids, KXTop1Item::Solid);
  if (!solids.count) return Fail("kxprobe.NoSolid");
  return WriteMesh(factory, solids[0]);
}

KXProbeVerb extrudeMesh("gm-extrude-mesh", "HEIGHT < polygon text: the extruded solid's merged mesh as NOFF", 1,
                        ExtrudeMesh);
KXProbeVerb faceMeasures("gm-face-measures", "< polygon text: area and centre of its face", 0, FaceMeasures);
KXProbeVerb kxtWrite("gm-kxt-write", "HEIGHT < polygon text: the extruded solid's .kxt document", 1, KxtWrite);
KXProbeVerb kxtRead("gm-kxt-read", "< .kxt: the counts of what it loads", 0, KxtRead);
KXProbeVerb kxtMesh("gm-kxt-mesh", "< .kxt: the first solid's merged mesh as NOFF", 0, KxtMesh);

}  // namespace
