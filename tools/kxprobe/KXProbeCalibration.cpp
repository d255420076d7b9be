// Verbs of the painters' calibration and the graphics report:
//   calibration-scene OUT.kx3          writes the calibration scene
//   calibration-references SCENE.kx3 CLASS DIR
//                                      draws every camera of the scene at
//                                      128 x 128, quality 0, with the outside
//                                      light preset, as DIR/<camera>.png
//   gpu-report                         the graphics report's XML
//   default-class REPORT.xml           the default painter class of a report
//
// The shipped pictures were made on Linux with Mesa's llvmpipe (EGL without
// a display) from the repository's root:
//   build/tools/kxprobe/kxprobe calibration-scene Resources/Calibration.kx3
//   build/tools/kxprobe/kxprobe calibration-references
//       Resources/Calibration.kx3 KX3DPainterOGL Resources/Calibration/KX3DPainterOGL
// (one command line).

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "KX3DCamera.h"
#include "KX3DGeometry.h"
#include "KX3DGeometryVisu.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KX3DPainter.h"
#include "KX3DReference.h"
#include "KX3DScene.h"
#include "KX3DTexture.h"
#include "KX3Format.h"
#include "KXError.h"
#include "KXFactories.h"
#include "KXProbe.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamFile.h"
#include "KXSystemReport.h"
#include "KXUIImageData.h"
#include "KXXmlDom.h"
#include "KXXmlParser.h"

using namespace KXProbe;

namespace {

// Everything the calibration scene is made of, owned here.
struct Calibration {
  KX3DScene scene;
  KX3DGroup root;
  std::vector<std::unique_ptr<KX3DGeometry>> geometries;
  std::vector<std::unique_ptr<KX3DMaterial>> materials;
  std::vector<std::unique_ptr<KX3DCamera>> cameras;
  std::vector<std::unique_ptr<KX3DTexture>> textures;

  Calibration() { scene.SetObject(R<KX3DObject>(&root)); }
  ~Calibration() {
    scene.SetObject(R<KX3DObject>());
    scene.cameras.RemoveAll();
    root.children.RemoveAll();
  }

  KX3DMaterial& Material(KXFloat hue, KXFloat saturation, KXFloat diffusion) {
    materials.push_back(std::make_unique<KX3DMaterial>());
    KX3DMaterial& m = *materials.back();
    m.hue = hue;
    m.saturation = saturation;
    m.diffusion = diffusion;
    return m;
  }

  // A checkerboard of 8 x 8 squares on 256 x 256 pixels, with thin lines that
  // only a mip-mapped lookup keeps grey from far away.
  R<KX3DTexture> Checker() {
    KXUIImageData image;
    if (image.Create(256, 256)) return R<KX3DTexture>();
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        bool const dark = ((x / 32) + (y / 32)) % 2 != 0 || x % 32 == 0 || y % 32 == 0;
        image.At(x, y) = dark ? KXUIColor::FromARGB(255, 40, 60, 160) : KXUIColor::FromARGB(255, 240, 230, 200);
      }
    auto* png = new KXStreamBufferMemory;
    if (image.SavePNG(*png) || png->SetPos64(0)) {
      delete png;
      return R<KX3DTexture>();
    }
    textures.push_back(std::make_unique<KX3DTexture>(R<KXStreamCursor>(png)));
    return R<KX3DTexture>(textures.back().get());
  }

  void Add(KX3DGeometryVisu const& visu, KX3DMaterial& material) {
    geometries.push_back(std::make_unique<KX3DGeometry>());
    KX3DGeometry& g = *geometries.back();
    g.material = &material;
    (void)g.Set(visu);
    root.children.Add(KX3DReference(R<KX3DObject>(&g)));
  }

  // A quad of corners a, b, c, d (counter-clockwise seen from its front),
  // its texture repeated `repeat` times.
  void Quad(KXPoint3 const& a, KXPoint3 const& b, KXPoint3 const& c, KXPoint3 const& d, KX3DMaterial& material,
            KXFloat repeat) {
    KX3DGeometryVisu visu;
    KXVector3 const u(b.x - a.x, b.y - a.y, b.z - a.z), v(d.x - a.x, d.y - a.y, d.z - a.z);
    KXVector3 n(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
    KXFloat const l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    n = KXVector3(n.x / l, n.y / l, n.z / l);
    KXPoint3 const corners[4] = {a, b, c, d};
    KXPoint2 const uv[4] = {{0, 0}, {repeat, 0}, {repeat, repeat}, {0, repeat}};
    for (int i = 0; i < 4; ++i) {
      KX3DGeometryVisu::Vertex vertex;
      vertex.position = corners[i];
      vertex.normal = n;
      visu.vertices.Add(vertex);
      visu.uv1.Add(uv[i]);
    }
    for (int index : {0, 1, 2, 0, 2, 3}) visu.indices.Add(index);
    visu.triangleCount = 2;
    Add(visu, material);
  }

  // A sphere of 24 x 24 vertices, closed.
  void Sphere(KXPoint3 const& centre, KXFloat radius, KX3DMaterial& material) {
    KX3DGeometryVisu visu;
    double const pi = 3.14159265358979323846;
    for (int a = 0; a <= 24; ++a)
      for (int b = -12; b <= 12; ++b) {
        double const alpha = pi * a / 12, beta = pi * b / 24;
        KXVector3 const n(KXFloat(std::cos(alpha) * std::cos(beta)), KXFloat(std::sin(alpha) * std::cos(beta)),
                          KXFloat(std::sin(beta)));
        KX3DGeometryVisu::Vertex v;
        v.normal = n;
        v.position = KXPoint3(centre.x + radius * n.x, centre.y + radius * n.y, centre.z + radius * n.z);
        visu.vertices.Add(v);
        visu.uv1.Add(KXPoint2(KXFloat(a) / 24, KXFloat(b + 12) / 24));
      }
    for (int a = 0; a < 24; ++a)
      for (int b = 0; b < 24; ++b) {
        int const p = a * 25 + b, q = (a + 1) * 25 + b;
        for (int index : {p, q, q + 1, p, q + 1, p + 1}) visu.indices.Add(index);
        visu.triangleCount += 2;
      }
    Add(visu, material);
  }

  void Camera(char16_t const* name, KXPoint3 const& eye, KXPoint3 const& target) {
    cameras.push_back(std::make_unique<KX3DCamera>());
    KX3DCamera& c = *cameras.back();
    c.name = KXString(name);
    c.viewpoint.Set(eye, target);
    c.viewpoint.up = KXVector3(0, 0, 1);
    scene.cameras.Add(R<KX3DCamera>(&c));
  }

  void Build() {
    // A long textured floor: seen grazing, then from above at a distance.
    KX3DMaterial& floor = Material(0, 0, 1);
    floor.texture = Checker();
    Quad({-10000, -10000, 0}, {10000, -10000, 0}, {10000, 10000, 0}, {-10000, 10000, 0}, floor, 20);
    // A matt sphere, a mirror-like plate, a glossy sphere, a glass pane over
    // a red block.
    KX3DMaterial& matt = Material(120, 0.6f, 0.8f);
    Sphere({0, 0, 1000}, 1000, matt);
    KX3DMaterial& mirror = Material(0, 0, 0.2f);
    mirror.reflection = 0.8f;
    Quad({3000, -1000, 0}, {3000, 1000, 0}, {3000, 1000, 2000}, {3000, -1000, 2000}, mirror, 1);
    KX3DMaterial& gloss = Material(220, 0.7f, 0.6f);
    gloss.reflection = 0.3f;
    gloss.roughness = 0.1f;
    Sphere({-3000, 0, 800}, 800, gloss);
    KX3DMaterial& red = Material(0, 0.9f, 0.9f);
    Sphere({0, 5000, 600}, 600, red);
    KX3DMaterial& glass = Material(200, 0.3f, 0.5f);
    glass.opacity = 0.4f;
    Quad({-1200, 3800, 0}, {1200, 3800, 0}, {1200, 3800, 1600}, {-1200, 3800, 1600}, glass, 1);

    Camera(u"Mipmaping1", {0, -16000, 600}, {0, 10000, 0});
    Camera(u"Mipmaping2", {-12000, -12000, 14000}, {0, 0, 0});
    Camera(u"Shading", {2500, -2500, 2000}, {0, 0, 900});
    Camera(u"Reflection", {0, -1500, 1200}, {3000, 0, 1000});
    Camera(u"Specular", {-5000, -2500, 1800}, {-3000, 0, 800});
    Camera(u"Transparency", {0, 1000, 1200}, {0, 5000, 600});
    root.ComputeBS();
  }
};

// Reads the calibration scene file; the objects made are deleted with it.
struct ReadScene {
  R<KXObject> root;
  KXTList<R<KXObject>> created;
  ~ReadScene() {
    for (R<KXObject> const& o : created) delete o.Get();
  }
  int Open(std::string const& path) {
    KXStreamFile file;
    if (file.OpenRead(KXFilePath(Arg(path)))) return 1;
    KX3Format format;
    return format.UnstreamAll(file, root, nullptr, nullptr, &created);
  }
};

}  // namespace

KXProbeVerb calibrationScene("calibration-scene", "OUT.kx3", 1, [](std::vector<std::string> const& a) {
  Calibration c;
  c.Build();
  KXStreamBufferMemory bytes;
  {
    KX3Format format;
    if (format.StreamAll(bytes, R<KXObject>(&c.scene), nullptr, nullptr)) return 1;
  }
  return WriteFile(a[0], [&](KXStreamFile& out) { return bytes.SetPos64(0) || bytes.CopyTo(out); });
});

KXProbeVerb calibrationReferences("calibration-references", "SCENE.kx3 CLASS DIR", 3,
                                  [](std::vector<std::string> const& a) {
  ReadScene read;
  if (read.Open(a[0])) return 1;
  R<KX3DScene> scene;
  scene.SafeSet(read.root);
  if (!scene.Get()) return Fail("calibration-references.NoScene", a[0]);
  KX3DPainter::_PrepareCalibrationScene(*scene);
  for (R<KX3DCamera> const& camera : scene->cameras) {
    if (!camera.Get()) continue;
    scene->viewpoint = camera->viewpoint;
    KXUIImageData image;
    if (image.Create(128, 128) ||
        KX3DPainter::CreateImage(scene, image, Arg(a[1]), 0, R<KX3DMaterialShader>(), R<KXObject>())) {
      return 1;
    }
    std::string const path = a[2] + "/" + Utf8(camera->name) + ".png";
    if (WriteFile(path, [&](KXStreamFile& out) { return image.Save(out, KXUIImageData::PNG); })) return 1;
  }
  return 0;
});

// gpu-report: the graphics report, benchmarks and upload data of an empty
// "HardwareInfo" root, as XML.
KXProbeVerb gpuReport("gpu-report", "", 0, [](std::vector<std::string> const&) {
  KXXmlDom root;
  root.name = KXString(u"HardwareInfo");
  std::unique_ptr<KXSystemReport> report(KXSystemReportFactory(KXString(u"KX3DSystemReport")));
  if (!report) return Fail("gpu-report.NotRegistered");
  if (report->GetReport(root) || report->GetBenchmark(root) || report->GetUploadData(root)) return 1;
  KXStreamBufferMemory text;
  if (KXXmlParser::Stream(root, text, 1, 1)) return 1;
  WriteStdout(text);
  return 0;
});

// default-class REPORT.xml: the default painter class of the report's root.
KXProbeVerb defaultClass("default-class", "REPORT.xml", 1, [](std::vector<std::string> const& a) {
  KXStreamFile file;
  if (file.OpenRead(KXFilePath(Arg(a[0])))) return 1;
  KXXmlDom root;
  if (KXXmlParser::Parse(file, root)) return 1;
  WriteStdout(Utf8(KX3DPainter::GetDefaultClass(root)) + "\n");
  return 0;
});
