// Verbs of the 3D documents' file formats: sample native files, scenes from
// the probe scene text saved by extension, conversions between formats, the
// list of formats, and a summary of an opened document for outside checks.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <vector>

#include "KX3DCamera.h"
#include "KX3DCellManager.h"
#include "KX3DDoc.h"
#include "KX3DDocStreamer.h"
#include "KX3DDocVisu.h"
#include "KX3DGeometry.h"
#include "KX3DGeometryModel.h"
#include "KX3DGroup.h"
#include "KX3DLightSource.h"
#include "KX3DMaterial.h"
#include "KX3DPolyline.h"
#include "KX3DRTRadiosity.h"
#include "KX3DSceneLocation.h"
#include "KX3DTexture.h"
#include "KX3Format.h"
#include "KXCryptoSHA256.h"
#include "KXError.h"
#include "KX3DDocStreamerKXTEST.h"
#include "KXProbe.h"
#include "KXProbeScene.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamFile.h"

using namespace KXProbe;

namespace {

/// A 1 x 1 PNG picture.
unsigned char const kPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00,
    0x0c, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0xc9,
    0xfe, 0x92, 0xef, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

R<KX3DTexture> PngTexture() {
  auto* data = new KXStreamBufferMemory;
  if (data->Write(kPng, sizeof kPng) || data->SetPos64(0)) {
    delete data;
    return R<KX3DTexture>();
  }
  return R<KX3DTexture>(new KX3DTexture(R<KXStreamCursor>(data)));
}

/// Adds a triangle with its face normal to the model.
void AddTriangle(KX3DGeometryModel& model, KXDPoint3 const& a, KXDPoint3 const& b, KXDPoint3 const& c) {
  KXDVector3 n = (b - a).Cross(c - a);
  double const length = n.GetLength();
  if (length > 0) n = n / length;
  for (KXDPoint3 const& p : {a, b, c}) {
    KXInteger const i = model.AddVertex(p.x, p.y, p.z);
    model.vertices[i].normal = n;
    model.indices.Add(i);
  }
  ++model.triangleCount;
}

/// A new mesh of the model under the document's root group.
R<KX3DGeometry> AddMesh(KX3DDocVisu& doc, KX3DGeometryModel const& model, R<KX3DMaterial> const& material,
                        KXTransform3 const& transform = KXTransform3()) {
  auto* mesh = new KX3DGeometry;
  if (mesh->Set(model)) {
    delete mesh;
    return R<KX3DGeometry>();
  }
  mesh->material = material;
  R<KX3DGroup> root;
  root.SafeSet(doc.scene.GetObject());
  root->children.Add(KX3DReference(R<KX3DObject>(mesh), transform));
  return R<KX3DGeometry>(mesh);
}

KX3DGroup& RootGroup(KX3DDocVisu& doc) {
  if (!doc.scene.GetObject()) doc.scene.SetObject(R<KX3DObject>(new KX3DGroup));
  return *static_cast<KX3DGroup*>(doc.scene.GetObject().Get());
}

R<KX3DMaterial> NewMaterial(KX3DDocVisu& doc, KXFloat hue, KXFloat saturation, KXFloat diffusion, KXFloat opacity) {
  auto* material = new KX3DMaterial;
  material->hue = hue;
  material->saturation = saturation;
  material->diffusion = diffusion;
  material->opacity = opacity;
  doc.objects.Add(R<KXObject>(material));
  return R<KX3DMaterial>(material);
}

/// A square of side `size` in the plane z = 0, two triangles.
KX3DGeometryModel Square(double size) {
  KX3DGeometryModel model;
  AddTriangle(model, KXDPoint3(0, 0, 0), KXDPoint3(size, 0, 0), KXDPoint3(size, size, 0));
  AddTriangle(model, KXDPoint3(0, 0, 0), KXDPoint3(size, size, 0), KXDPoint3(0, size, 0));
  return model;
}

/// Saves the document to path through the streamer of path's extension.
int SaveAs(KX3DDoc& doc, std::string const& path) {
  doc.SetURI(FileArg(path));
  return doc.Save();
}

}  // namespace

KXProbe::ProbeDocument::ProbeDocument() : doc(new KX3DDocVisu) { doc->LinkDoc(); }

KXProbe::ProbeDocument::~ProbeDocument() { doc->UnlinkDoc(); }

int KXProbe::ProbeDocument::Read(std::string const& path) {
  KXStreamFile file;
  KXStreamBufferMemory text;
  if (file.OpenRead(Arg(path)) || file.CopyTo(text)) return 1;
  return ReadProbeScene(std::string(reinterpret_cast<char const*>(text.GetBuffer()), text.GetSize64()), *doc);
}

int KXProbe::ReadProbeScene(std::string const& text, KX3DDocVisu& doc) {
  KX3DGroup& root = RootGroup(doc);
  (void)root;
  struct Pending {
    R<KX3DMaterial> material;
    KX3DGeometryModel model;
  };
  std::vector<std::unique_ptr<Pending>> meshes;
  std::istringstream input(text);
  for (std::string line; std::getline(input, line);) {
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    if (keyword.empty() || keyword[0] == '#') continue;
    std::vector<KXFloat> n;
    for (std::string word; words >> word;) {
      KXFloat v;
      if (!Number(word, v)) return Fail("scene.BadLine", line);
      n.push_back(v);
    }
    if (keyword == "view" && n.size() == 10) {
      doc.scene.viewpoint.eye = KXPoint3(n[0], n[1], n[2]);
      doc.scene.viewpoint.SetSight(KXVector3(n[3], n[4], n[5]));
      doc.scene.viewpoint.up = KXVector3(n[6], n[7], n[8]);
      doc.scene.viewpoint.fov = n[9];
    } else if (keyword == "material" && n.size() == 4) {
      meshes.push_back(std::make_unique<Pending>());
      meshes.back()->material = NewMaterial(doc, n[0], n[1], n[2], n[3]);
    } else if (keyword == "tri" && n.size() == 9) {
      if (meshes.empty()) {
        meshes.push_back(std::make_unique<Pending>());
        meshes.back()->material = NewMaterial(doc, 0, 1, 1, 1);
      }
      AddTriangle(meshes.back()->model, KXDPoint3(n[0], n[1], n[2]), KXDPoint3(n[3], n[4], n[5]),
                  KXDPoint3(n[6], n[7], n[8]));
    } else {
      return Fail("scene.BadLine", line);
    }
  }
  for (std::unique_ptr<Pending> const& p : meshes) {
    R<KX3DGeometry> mesh = AddMesh(doc, p->model, p->material);
    if (!mesh) return 1;
    mesh->flags &= ~KX3DObject::Solid;
  }
  RootGroup(doc).ComputeBS();
  return 0;
}

namespace {

// A sample native file: "minimal" (one mesh with one untextured material)
// or "full" (cameras, location, radiosity, cells, a translated copy, a
// hidden mesh, shared and repository textures, a light source).
KXProbeVerb kx3Sample("kx3-sample", "minimal|full OUT.kx3", 2, [](std::vector<std::string> const& a) {
  if (a[0] != "minimal" && a[0] != "full") return Fail("kx3-sample.BadKind", a[0]);
  ProbeDocument probe;
  KX3DDocVisu* doc = probe.doc;
  KX3DGroup& root = RootGroup(*doc);
  // A read viewpoint has a unit sight: so that saving what was read gives
  // the same bytes, the sample's is one too.
  doc->scene.viewpoint.SetSight(doc->scene.viewpoint.sight);
  if (a[0] == "minimal") {
    KX3DGeometryModel model;
    AddTriangle(model, KXDPoint3(0, 0, 0), KXDPoint3(1000, 0, 0), KXDPoint3(0, 1000, 0));
    if (!AddMesh(*doc, model, NewMaterial(*doc, 30, 0.5f, 0.5f, 1))) return 1;
    root.ComputeBS();
    return SaveAs(*doc, a[1]);
  }
  R<KX3DMaterial> oak = NewMaterial(*doc, 30, 0.6f, 0.4f, 1);
  oak->texture = PngTexture();
  doc->materials.Set(KXString(u"Oak"), oak);
  R<KX3DMaterial> same = NewMaterial(*doc, 200, 0.3f, 0.5f, 1);
  same->texture = PngTexture();
  R<KX3DMaterial> remote = NewMaterial(*doc, 90, 0.2f, 0.7f, 0.5f);
  remote->texture = new KX3DTexture(KXString(u"kxcm://sample/texture.png"));
  KX3DGeometryModel a1 = Square(500);
  R<KX3DGeometry> meshA = AddMesh(*doc, a1, oak);
  KXTransform3 moved;
  moved(3, 0) = 1000;
  root.children.Add(KX3DReference(R<KX3DObject>(meshA), moved));
  KX3DGeometryModel b;
  AddTriangle(b, KXDPoint3(0, 0, 0), KXDPoint3(0, 300, 0), KXDPoint3(0, 0, 300));
  R<KX3DGeometry> meshB = AddMesh(*doc, b, same);
  KX3DGeometryModel c;
  AddTriangle(c, KXDPoint3(0, 0, 100), KXDPoint3(200, 0, 100), KXDPoint3(0, 200, 400));
  AddTriangle(c, KXDPoint3(0, 0, 100), KXDPoint3(0, 200, 400), KXDPoint3(-200, 0, 100));
  R<KX3DGeometry> meshC = AddMesh(*doc, c, remote);
  if (!meshA || !meshB || !meshC) return 1;
  meshB->flags &= ~KX3DObject::Visible;
  auto* light = new KX3DLightSourcePoint;
  (void)light->Set(KXPoint3(250, 250, 2000));
  root.children.Add(KX3DReference(R<KX3DObject>(light)));
  root.ComputeBS();

  KX3DScene& scene = doc->scene;
  for (char16_t const* name : {u"Entrance", u"Garden"}) {
    auto* camera = new KX3DCamera;
    camera->name = name;
    camera->viewpoint.eye = KXPoint3(-2000, name[0] == u'E' ? 0 : 2000, 1600);
    camera->viewpoint.SetSight(KXVector3(1, 0, -0.3f));
    scene.cameras.Add(R<KX3DCamera>(camera));
  }
  auto* location = new KX3DSceneLocation;
  location->latitude = 45.75f;
  location->longitude = 4.85f;
  scene.location = location;
  doc->objects.Add(R<KXObject>(location));
  auto* radiosity = new KX3DRTRadiosity;
  doc->objects.Add(R<KXObject>(radiosity));
  KX3DOccurence face = KX3DOccurence::Get(R<KX3DObject>(&root));
  KXTransform3 rectangle;
  if (face.Push(0) || KX3DRTRadiosity::GetRectangle(face, rectangle)) return Fail("kx3-sample.NoRectangle");
  radiosity->AddRadiosity(PngTexture(), rectangle, 1.5f);
  scene.radiosity = radiosity;
  auto* cells = new KX3DCellManager;
  doc->objects.Add(R<KXObject>(cells));
  auto* cell = new KX3DGeometryVisu;
  auto* gate = new KX3DGeometryVisu;
  for (KX3DGeometryVisu* mesh : {cell, gate})
    for (int i = 0; i < 3; ++i)
      mesh->vertices.Add(KX3DGeometryVisu::Vertex{KXPoint3(i == 1 ? 1000.f : 0.f, i == 2 ? 1000.f : 0.f, 0),
                                                  KXVector3(0, 0, 1)});
  for (KX3DGeometryVisu* mesh : {cell, gate}) {
    for (int i : {0, 1, 2}) mesh->indices.Add(i);
    mesh->triangleCount = 1;
  }
  KX3DCellManager::Cell cellEntry;
  cellEntry.gateKeys.Add(R<KX3DGeometryVisu>(gate));
  cells->cells.Set(R<KX3DGeometryVisu>(cell), cellEntry);
  KX3DCellManager::Gate gateEntry;
  gateEntry.cell1 = R<KXObject>(cell);
  cells->gates.Set(R<KX3DGeometryVisu>(gate), gateEntry);
  scene.cellManager = cells;
  return SaveAs(*doc, a[1]);
});

// The probe scene text in a plain document, saved by OUT's extension.
KXProbeVerb sceneSave("scene-save", "SCENE OUT", 2, [](std::vector<std::string> const& a) {
  ProbeDocument probe;
  KX3DDocVisu* doc = probe.doc;
  R<KXStream> in;
  KXStreamFile file;
  if (file.OpenRead(FileArg(a[0]))) return 1;
  KXStreamBufferMemory text;
  if (file.CopyTo(text)) return 1;
  if (ReadProbeScene(std::string(reinterpret_cast<char const*>(text.GetBuffer()), text.GetSize64()), *doc)) return 1;
  return SaveAs(*doc, a[1]);
});

// Opens IN by its extension and saves it by OUT's.
KXProbeVerb docConvert("doc-convert", "IN OUT", 2, [](std::vector<std::string> const& a) {
  R<KX3DDoc> doc;
  if (KX3DDoc::OpenDocument(FileArg(a[0]), doc, R<KXStreamCallback>())) return 1;
  int const result = SaveAs(*doc, a[1]);
  doc->UnlinkDoc();
  return result;
});

// The suffixes of the registered formats, in registry order.
KXProbeVerb docExtensions("doc-extensions", "", 0, [](std::vector<std::string> const&) {
  KXTest::Register3DTestStreamer();
  KXTList<KXString> extensions;
  (void)KX3DDocStreamer::GetExtensions(extensions);
  std::string out;
  for (KXString const& e : extensions) out += (out.empty() ? "" : " ") + Utf8(e);
  WriteStdout(out + "\n");
  return 0;
});

std::string JsonText(std::string const& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
      continue;
    }
    out += c;
  }
  return out + "\"";
}

std::string JsonNumber(KXFloat v) { return std::isfinite(v) ? Number9(v) : "null"; }

std::string JsonBox(KXBox const& box) {
  if (box.IsEmpty()) return "null";
  return "[" + JsonNumber(box.min.x) + "," + JsonNumber(box.min.y) + "," + JsonNumber(box.min.z) + "," +
         JsonNumber(box.max.x) + "," + JsonNumber(box.max.y) + "," + JsonNumber(box.max.z) + "]";
}

struct Summary {
  int triangles = 0;
  KXBox box;
  std::string meshes, polylines;
};

void Summarise(R<KX3DObject> const& object, KXTransform3 const& transform, Summary& s, int depth) {
  if (!object || depth > 300) return;
  if (object->GetType().Is(KX3DGroup::GetClassType())) {
    for (KX3DReference const& child : static_cast<KX3DGroup*>(object.Get())->children) {
      KXTransform3 m = transform;
      child.AddTransfo(m);
      Summarise(child.object, m, s, depth + 1);
    }
    return;
  }
  if (object->GetType().Is(KX3DGeometry::GetClassType())) {
    auto* mesh = static_cast<KX3DGeometry*>(object.Get());
    KX3DGeometryVisu visu;
    KX3DGeometry::Stats stats;
    if (mesh->Get(visu, KX3DGeometry::All) || mesh->GetStats(stats)) return;
    KXBox box;
    for (KX3DGeometryVisu::Vertex const& v : visu.vertices) box.Extend(transform * v.position);
    int const triangles = stats.triangles + stats.stripTriangles + stats.fanTriangles;
    s.triangles += triangles;
    if (!box.IsEmpty()) {
      s.box.Extend(box.min);
      s.box.Extend(box.max);
    }
    std::string entry = "{\"triangles\":" + std::to_string(triangles) + ",\"box\":" + JsonBox(box);
    R<KX3DMaterial> const m = mesh->material;
    if (m) {
      entry += ",\"hue\":" + JsonNumber(m->hue) + ",\"saturation\":" + JsonNumber(m->saturation) +
               ",\"diffusion\":" + JsonNumber(m->diffusion) + ",\"opacity\":" + JsonNumber(m->opacity);
    } else {
      entry += ",\"hue\":null,\"saturation\":null,\"diffusion\":null,\"opacity\":null";
    }
    std::string texture = "null";
    if (m && m->texture) {
      if (m->texture->url.BeginWith(KXString(KX3Format::kRepositoryPrefix))) {
        texture = JsonText(Utf8(m->texture->url));
      } else {
        KXStreamBufferMemory data;
        if (m->texture->Stream(data) == 0)
          texture = JsonText(Utf8(KXCryptoSHA256::HashStd(data.GetBuffer(), data.GetSize64()).ToString()));
        else
          KXError::GetLastError().Clear();
      }
    }
    entry += ",\"texture\":" + texture + "}";
    s.meshes += (s.meshes.empty() ? "" : ",") + entry;
    return;
  }
  if (object->GetType().Is(KX3DPolyline::GetClassType())) {
    auto* line = static_cast<KX3DPolyline*>(object.Get());
    KXBox box;
    for (KXPoint3 const& p : line->points) box.Extend(transform * p);
    if (!box.IsEmpty()) {
      s.box.Extend(box.min);
      s.box.Extend(box.max);
    }
    s.polylines += std::string(s.polylines.empty() ? "" : ",") + "{\"points\":" +
                   std::to_string(line->points.GetCount()) + ",\"box\":" + JsonBox(box) + "}";
  }
}

// One JSON object describing the document opened from FILE.
KXProbeVerb docInfo("doc-info", "FILE", 1, [](std::vector<std::string> const& a) {
  R<KX3DDoc> doc;
  if (KX3DDoc::OpenDocument(FileArg(a[0]), doc, R<KXStreamCallback>())) return 1;
  R<KX3DScene> const scene = doc->Get3DScene();
  R<KX3DObject> const root = scene ? scene->GetObject() : R<KX3DObject>();
  Summary s;
  Summarise(root, KXTransform3(), s, 0);
  std::vector<std::string> names;
  R<KX3DDocVisu> visu;
  visu.SafeSet(doc);
  if (visu)
    for (KXInteger i = 0; i < visu->materials.GetCount(); ++i) names.push_back(Utf8(visu->materials.KeyAt(i)));
  std::sort(names.begin(), names.end());
  std::string materials;
  for (std::string const& n : names) materials += (materials.empty() ? "" : ",") + JsonText(n);
  std::string out = "{\"root\":" + (root ? JsonText(Utf8(root->GetType().GetName())) : std::string("null")) +
                    ",\"kind\":" + std::to_string(scene ? scene->sceneKind : 0) +
                    ",\"cameras\":" + std::to_string(scene ? scene->cameras.GetCount() : 0) +
                    ",\"triangles\":" + std::to_string(s.triangles) + ",\"box\":" + JsonBox(s.box) +
                    ",\"meshes\":[" + s.meshes + "],\"polylines\":[" + s.polylines + "],\"materials\":[" +
                    materials + "]}\n";
  doc->UnlinkDoc();
  WriteStdout(out);
  return 0;
});

}  // namespace
