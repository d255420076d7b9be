// The ray tracer's life and settings: its construction, the sun and soft
// shadows, the scene it takes (the sun's jittered directions, the built-in
// environments, then the tables and the octree), and the stop of its work.
// The scene tables, the casts, the shading, the photons and the tiles are in
// the KX3DRayRender*.cpp files beside this one.

#include "KX3DRayRender.h"

#include <cmath>

#include "KX3DEvents.h"
#include "KX3DRayRenderShared.h"
#include "KX3DScene.h"
#include "KX3DSceneLocation.h"
#include "KXEventSource.h"
#include "KXMainThreadSection.h"
#include "KXStreamBufferRsc.h"
#include "KXThreadQueue.h"
#include "KXUIImageData.h"

KX_DEFINE_TYPE(KX3DRayRender, KXEventSource)

namespace {

// The sun's angular radius seen from the earth, as the tangent of the half
// angle (the sun's radius over its distance).
constexpr float kSunAngularRadius = 0.0046490645f;
// The ambient light every surface receives, per channel.
constexpr float kAmbientLight = 80.0f / 255.0f;
// Soft-shadow rays per unit of softness.
constexpr int kSoftShadowRaysPerUnit = 50;
// Jittered sun directions: the first is the sun's centre.
constexpr int kSunDirections = 256;

}  // namespace

KX3DRayRender::KX3DRayRender() : _pool(new Pool) {
  defaultMaterial.diffusion = 1;
  defaultMaterial.opacity = 1;
  defaultMaterial.reflection = 0;
  _callback = KX3DEvents::AddCallback(R<KXObject>(this), KX3DEvents::Kind(&KX3DEvents::ModifiedGraph),
                                      KXEventSource::Fn(&KX3DRayRender::OnModifiedScene));
}

KX3DRayRender::~KX3DRayRender() {
  R<KXEventSource> const& source =
      KX3DEvents::_GetEventSources().Get(KX3DEvents::Kind(&KX3DEvents::ModifiedGraph));
  if (source) source->RemoveCallback(_callback);
  DeleteOctree();
  delete _pool;
}

void KX3DRayRender::SetSoftShadow(float s) {
  softShadow = s;
  int const samples = int(kSoftShadowRaysPerUnit * s);
  softShadowSamples = samples < 1 ? 0 : samples;
  sunColour[0] = sunColour[1] = sunColour[2] = 1;
}

void KX3DRayRender::SetPhotonCount(int n) {
  if (n == photonCount) return;
  photonCount = n;
  photons.clear();
}

void KX3DRayRender::_ReadEnvironments() {
  if (_environmentsRead) return;
  _environmentsRead = true;
  // A missing resource leaves faces of width 0.
  KXUIImageData cross;
  if (cross.LoadRsc(KXString(u"Environments/OutsideEnvSky.jpg")) == 0) (void)outsideSky.CreateEnvMapFromCross(cross);
  KXStreamBufferRsc stream;
  if (stream.Open(KXString(u"Environments/InsideEnv.kxe")) == 0) {
    KXTList<R<KX3DCubeMap>> maps;
    if (KX3DCubeMap::Unstream(stream, maps) == 0 && maps.count > 0)
      (void)maps[0]->Copy(R<KX3DCubeMap>(&insideEnvironment));
    for (KXInteger i = 0; i < maps.count; ++i) delete maps[i].Get();
    (void)stream.Close();
  }
}

void KX3DRayRender::_SetSun(KXVector3 s) {
  // The sun and its disc, jittered from the tracer's own generator so that a
  // fixed seed gives the same directions every time.
  if (s.GetLength() <= 0) s = KXVector3(0, 0, -1);
  s.Normalize();
  KXVector3 a = s.Cross(KXVector3(0, 0, 1));
  if (a.GetLength() < 1e-6f) a = s.Cross(KXVector3(1, 0, 0));
  a.Normalize();
  KXVector3 b = s.Cross(a);
  b.Normalize();
  a = s.Cross(b);
  float const r = kSunAngularRadius;
  sunRadius[0] = r;
  sunRadius[1] = float(std::cos(std::atan(double(r))));
  ambient[0] = ambient[1] = ambient[2] = kAmbientLight;
  SetSoftShadow(softShadow);
  std::mt19937_64 generator(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  sunDirections[0] = s;
  for (int i = 1; i < kSunDirections; ++i) {
    float x, y;
    do {
      x = 2 * unit(generator) - 1;
      y = 2 * unit(generator) - 1;
    } while (x * x + y * y > 1);
    KXVector3 d = s + a * (x * r) + b * (y * r);
    d.Normalize();
    sunDirections[i] = d;
  }
}

int KX3DRayRender::SetScene(R<KX3DScene> const& next) {
  KXMainThreadUnsafeScope section;
  interrupted.store(0);
  if (next.Get()) viewpoint = next->viewpoint;
  if (next.Get() == scene.Get()) return 0;
  eyeCell = nullptr;
  photons.clear();
  pointLights.clear();
  openingSunPoints.clear();
  scene = next;
  octree.depth = kDepth;
  DeleteOctree();
  _ForgetTables();
  if (!next.Get()) return 0;

  _SetSun(next->location.Get() ? next->location->GetSunLightDirection() : KXVector3(0, 0, -1));
  _ReadEnvironments();
  if (BuildOctree(next->GetObject().Get())) {
    scene = R<KX3DScene>();
    return 1;
  }
  return 0;
}

void KX3DRayRender::OnModifiedScene(R<KXObject> const&, KXEvent const&, R<KXObject> const& changed) {
  if (!scene.Get() || changed.Get() != static_cast<KXObject*>(scene.Get())) return;
  Interrupt();
  scene = R<KX3DScene>();
}

void KX3DRayRender::Interrupt() {
  KXMainThreadUnsafeScope section;
  interrupted.store(1);
  KXCriticalSection::Scope lock(_queueLock);
  if (_renderQueue) (void)_renderQueue->Reset();
}
