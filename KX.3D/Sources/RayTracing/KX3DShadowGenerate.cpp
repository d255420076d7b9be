// The computation of a shadow file: rays cast upwards from a grid on the
// floor under the model, with the ray tracer.

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "KX3DGroup.h"
#include "KX3DGroupLoader.h"
#include "KX3DRayRender.h"
#include "KX3DScene.h"
#include "KX3DShadow.h"
#include "KXStreamAccess.h"
#include "KXStreamBufferMemory.h"
#include "KXUIImageData.h"

namespace {

/// How far a ray looks for something above the floor.
constexpr float kReach = 1000;

/// A uniform number in [0, 1) from the top 24 bits of the generator.
float Uniform(std::mt19937_64& random) { return float(random() >> 40) * 0x1p-24f; }

}  // namespace

int KX3DShadow::Generate(KXString const& name, R<KX3DObject> const& object) {
  KX3DScene scene;
  KX3DGroup* group = nullptr;
  KX3DGroupLoader* loader = nullptr;
  auto cleanup = [&]() {
    scene.SetObject(R<KX3DObject>());
    delete group;
    delete loader;
  };
  if (object) {
    scene.SetObject(object);
  } else {
    group = new KX3DGroup;
    loader = new KX3DGroupLoader(name);
    group->children.Add(KX3DReference(R<KX3DObject>(loader)));
    if (group->FillSynchro() || loader->FillSynchro()) {
      cleanup();
      return 1;
    }
    group->ComputeBS();
    scene.SetObject(R<KX3DObject>(group));
  }
  KX3DRayRender tracer;
  KXBox box;
  if (tracer.SetScene(R<KX3DScene>(&scene)) || KX3DGroupLoader::GetCacheBB(name, box)) {
    cleanup();
    return 1;
  }

  float const r = box.GetBS().radius, h = (box.max.z - box.min.z) / 2;
  float const s = std::sqrt((kReach + r) * (kReach + r) - h * h);
  float const cx = (box.min.x + box.max.x) / 2, cy = (box.min.y + box.max.y) / 2, z0 = box.min.z;
  int const n = kMaskSize, half = kMaskSize / 2;
  std::vector<float> grid(size_t(n) * n);
  // The rays' own generator: the same model gives the same file.
  std::mt19937_64 random(kSeed);
  for (int j = -half; j < half; ++j)
    for (int i = -half; i < half; ++i) {
      KXPoint3 const origin(cx + (float(i) + 0.5f) * s / float(half), cy + (float(j) + 0.5f) * s / float(half), z0);
      float sum = 0;
      for (int k = 0; k < kRaysPerPoint; ++k) {
        float const u1 = Uniform(random), u2 = Uniform(random), u3 = Uniform(random);
        KXVector3 direction(2 * u3 - 1, 2 * u2 - 1, u1);
        direction.Normalize();
        float t = kReach;
        (void)tracer.Intersect(origin, direction, t, 1);
        sum += (t / kReach) * (t / kReach);
      }
      float const v = sum / float(kRaysPerPoint);
      grid[size_t(j + half) * n + size_t(i + half)] = v <= 0.5f ? 2 * v : 1;
    }
  cleanup();

  KXUIImageData mask;
  if (mask.Create(n, n)) return 1;
  for (KXInteger p = 0; p < KXInteger(n) * n; ++p) mask.GetPixels()[p] = KXUIColor(0xFFFFFFFFu);
  for (int row = 0; row + 2 < n; ++row)
    for (int column = 0; column + 2 < n; ++column) {
      float total = 0;
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) total += grid[size_t(row + a) * n + size_t(column + b)];
      uint32_t const g = uint32_t(int(total / 9 * 255));
      mask.GetPixels()[(row + 1) * n + column + 1] = KXUIColor(0xFF000000u | g << 16 | g << 8 | g);
    }

  KXStreamBufferMemory file;
  if (file.WriteUInt(kMagic) || file.WriteUInt(kVersion) || file.WriteFloat(s) || file.WriteFloat(cx) ||
      file.WriteFloat(cy) || file.WriteFloat(z0) || mask.Save(file, KXUIImageData::JPEG95) || file.SetPos64(0))
    return 1;
  return KXStreamAccess::Write(name + KXString(u".kxs"), file);
}
