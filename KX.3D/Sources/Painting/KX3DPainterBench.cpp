// The painters' measurements on the user's machine: the certification
// against the calibration scene's reference pictures and the frames per
// second of a scene of 27 textured spheres.

#include <cmath>
#include <memory>
#include <vector>

#include "KX3DCamera.h"
#include "KX3DGeometry.h"
#include "KX3DGeometryVisu.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KX3DOccurence.h"
#include "KX3DPainter.h"
#include "KX3DQueries.h"
#include "KX3DReference.h"
#include "KX3DScene.h"
#include "KX3DSceneLocation.h"
#include "KX3DTexture.h"
#include "KX3Format.h"
#include "KXBox.h"
#include "KXChrono.h"
#include "KXError.h"
#include "KXSelectionSet.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamBufferRsc.h"
#include "KXUIImageData.h"
#include "KXXmlDom.h"

namespace {

char const kSource[] = "KX.3D/Sources/Painting/KX3DPainter";

constexpr KXFloat kMatch = 0.9f;

// Deletes what the native reader made, whatever the outcome.
struct Created {
  KXTList<R<KXObject>> objects;
  ~Created() {
    for (R<KXObject> const& o : objects) delete o.Get();
  }
};

}  // namespace

int KX3DPainter::_MatchCalibration(KXUIImageData& reference, KXUIImageData& picture, bool& matched) {
  matched = false;
  KXFloat similarity = 0;
  if (KX3DPainterImageCompare(reference, picture, similarity)) return 1;
  if (similarity >= kMatch) {
    matched = true;
    return 0;
  }
  // Pictures read back bottom-up would match upside down; ours are read
  // top-down, so this second look only serves such a painter.
  picture.FlipV();
  if (KX3DPainterImageCompare(reference, picture, similarity)) return 1;
  matched = similarity >= kMatch;
  return 0;
}

void KX3DPainter::_PrepareCalibrationScene(KX3DScene& scene) {
  // The file keeps no group spheres: the root's is computed again, as the
  // painters frame their views and the sun's on it.
  R<KX3DGroup> group;
  group.SafeSet(R<KXObject>(scene.GetObject().Get()));
  if (group.Get()) group->ComputeBS();
}

int KX3DPainter::GetBenchCertification(KXTDictionary<KXString, R<KXUIImageData>>& differences) {
  KXStreamBufferRsc file;
  if (file.Open(KXString(u"Calibration.kx3"))) return 1;
  R<KXObject> root;
  Created created;
  {
    KX3Format format;
    if (format.UnstreamAll(file, root, nullptr, nullptr, &created.objects)) return 1;
  }
  R<KX3DScene> scene;
  scene.SafeSet(root);
  if (!scene.Get()) {
    KXError::SetNonSystemError(kSource, __LINE__, "KX3DPainterEvaluateStatus.NoScene");
    return 1;
  }
  _PrepareCalibrationScene(*scene);
  RenderingParameters parameters;
  KXStreamBufferRsc preset;
  if (!preset.Open(KXString(u"Lights/Outside.KXLights"))) (void)parameters.Unstream(preset);
  SetRenderingParameters(parameters);

  int mismatches = 0;
  KXString const className(GetType().GetName());
  for (R<KX3DCamera> const& camera : scene->cameras) {
    if (!camera.Get()) continue;
    scene->viewpoint = camera->viewpoint;
    KXUIImageData reference;
    KXString const name = KXString(u"Calibration/") + className + KXString(u"/") + camera->name + KXString(u".png");
    if (reference.LoadRsc(name)) {
      KXError::GetLastError().Clear();
      continue;
    }
    R<KXUIImageData> picture(new KXUIImageData);
    KXTList<KXPlane> const noPlanes;
    if (picture->Create(128, 128) ||
        _CreateImage(scene, noPlanes, *picture, 0, R<KX3DMaterialShader>(), R<KXObject>())) {
      delete picture.Get();
      return 1;
    }
    bool matched = false;
    if (_MatchCalibration(reference, *picture, matched)) {
      delete picture.Get();
      return 1;
    }
    if (matched) {
      delete picture.Get();
      continue;
    }
    differences.Set(camera->name, picture);
    ++mismatches;
  }
  if (mismatches == 0) return 0;
  KXError::SetNonSystemError(kSource, __LINE__, "KX3DPainterEvaluateStatus.ImageDifference") << mismatches;
  return 1;
}

namespace {

// The benchmark scene: 27 textured spheres, every object owned here.
struct BenchScene {
  KX3DScene scene;
  KX3DGroup group;
  std::vector<std::unique_ptr<KX3DGeometry>> geometries;
  std::vector<std::unique_ptr<KX3DMaterial>> materials;

  ~BenchScene() {
    scene.SetObject(R<KX3DObject>());
    group.children.RemoveAll();
    for (auto& m : materials) {
      delete m->texture.Get();
      m->texture = R<KX3DTexture>();
    }
  }

  int Build() {
    scene.SetObject(R<KX3DObject>(&group));
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) {
          if (AddSphere(KXPoint3(10000.f * i, 10000.f * j, 10000.f * k))) return 1;
        }
    group.ComputeBS();
    return 0;
  }

  int AddSphere(KXPoint3 const& centre) {
    KX3DGeometryVisu visu;
    double const pi = 3.14159265358979323846;
    for (int a = 0; a < 24; ++a)
      for (int b = -12; b < 12; ++b) {
        double const alpha = pi * a / 12, beta = pi * b / 12;
        KXVector3 const n(KXFloat(std::cos(alpha) * std::cos(beta)), KXFloat(std::sin(alpha) * std::cos(beta)),
                          KXFloat(std::sin(beta)));
        KX3DGeometryVisu::Vertex v;
        v.normal = n;
        v.position = KXPoint3(centre.x + 4000 * n.x, centre.y + 4000 * n.y, centre.z + 4000 * n.z);
        visu.vertices.Add(v);
        visu.uv1.Add(KXPoint2(KXFloat(a) / 24, KXFloat(b + 12) / 24));
      }
    for (int r = 24; r <= 552; r += 24)
      for (int c = 0; c < 23; ++c) {
        int const p = r - 24 + c, q = r + c;
        for (int index : {p, p + 1, q + 1, p, q + 1, q}) visu.indices.Add(index);
        visu.triangleCount += 2;
      }
    KXUIImageData image;
    if (image.Create(512, 512)) return 1;
    for (int y = 0; y < 512; ++y)
      for (int x = 0; x < 512; ++x) image.At(x, y) = KXUIColor::FromARGB(255, uint8_t(y % 256), 255, uint8_t(x % 256));
    auto* png = new KXStreamBufferMemory;
    if (image.SavePNG(*png) || png->SetPos64(0)) {
      delete png;
      return 1;
    }
    materials.push_back(std::make_unique<KX3DMaterial>());
    KX3DMaterial& material = *materials.back();
    material.texture = new KX3DTexture(R<KXStreamCursor>(png));
    material.diffusion = 1;
    geometries.push_back(std::make_unique<KX3DGeometry>());
    KX3DGeometry& geometry = *geometries.back();
    geometry.material = &material;
    if (geometry.Set(visu)) return 1;
    group.children.Add(KX3DReference(R<KX3DObject>(&geometry)));
    return 0;
  }
};

}  // namespace

int KX3DPainter::GetBenchFPS(float& fps, KXXmlDom& element) {
  fps = 0;
  BenchScene bench;
  if (bench.Build()) return 1;
  R<KX3DScene> const scene(&bench.scene);
  KXUIImageData image;
  if (image.Create(800, 600)) return 1;
  KX3DViewport const viewport = KX3DViewport::Whole(800, 600);
  bench.scene.viewpoint.Reframe(KX3DOccurence::Get(R<KX3DObject>(&bench.group)), viewport);

  SetAntiAliasing(AntiAliasingOn);
  SetBackground(KXUIColor(0xFFFFFFFFu));
  if (Init(R<KXUIImageData>(&image))) return 1;
  (void)SetRenderMode(RenderFilled);
  KX3DSceneLocation const* location =
      bench.scene.location ? bench.scene.location.Get() : &KX3DSceneLocation::_DefaultLocation;
  SetSunLight(location->GetSunLightDirection());
  SetShadow(ShadowOn);
  KXBox box;
  KXTransform3 identity;
  (void)KX3DQueries::ComputeBox(R<KX3DObject>(&bench.group), identity, box);
  SetMirror(KXPlane::Create(box.min, KXVector3(0, 0, 1)));
  KXSelectionSet selection;
  SetSelectionSet(R<KXSelectionSet>(&selection));
  struct Restore {
    KX3DPainter* painter;
    ~Restore() {
      painter->SetSelectionSet(R<KXSelectionSet>());
      KX3DPainter_BenchOnly.store(0);
    }
  } const restore{this};

  KXTList<R<KX3DObject>> const noObjects;
  KXTList<Widget> const noWidgets;
  auto frame = [&]() -> int {
    (void)SetViewport(viewport);
    if (BeginScene() || Draw3D(0, scene, noObjects, 0, R<KXObject>())) return 1;
    return EndScene(EffectNone, noWidgets, bench.scene.viewpoint);
  };

  KXChrono watch;
  if (frame()) return 1;
  KXFloat first = watch.Get();
  // A frame quicker than the clock's tick is counted as one tick, so that
  // the figure stays finite.
  if (!(first > 0)) first = KXChrono::GetResolution();
  element.attributes.Set(KXString(u"FirstDrawFPS"), KXString::Format(1 / first));

  KX3DPainter_BenchOnly.store(1);
  watch.Start();
  int frames = 0;
  while (watch.Get() < 1) {
    if (frame()) return 1;
    ++frames;
  }
  KXFloat const elapsed = watch.Get();
  fps = elapsed > 0 ? KXFloat(frames) / elapsed : KXFloat(frames) / KXChrono::GetResolution();
  return 0;
}
