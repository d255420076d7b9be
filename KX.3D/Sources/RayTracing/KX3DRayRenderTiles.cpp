// The ray tracer's tiles and workers: an image rendered tile by tile on a
// queue of workers (each tile with its own generator, so that the picture
// does not depend on the number of workers), the camera rays of a tile's
// pixels, thumbnails, and radiosity maps baked block by block.

#include <algorithm>
#include <cmath>

#include "KX3DRayRender.h"
#include "KX3DRayRenderShared.h"
#include "KX3DScene.h"
#include "KXError.h"
#include "KXMainThreadSection.h"
#include "KXThreadQueue.h"
#include "KXUIImageData.h"

namespace {

char const kSource[] = "KX.3D/Sources/RayTracing/KX3DRayRender";

constexpr float kPi = 3.14159265358979f;
// Indirect light of a baked radiosity map: the light gathered inside a cell
// and the ambient light, raised by this gain.
constexpr float kRadiosityMapGain = 1.5f;
// The brightest channel of a baked map is scaled to 1 by a factor within
// these bounds.
constexpr float kMapScaleLeast = 0.125f;
constexpr float kMapScaleMost = 8.0f;

// The camera of a tile's pixels: the unit sight, the right and up vectors of
// one pixel at unit distance, the field of view and the image's size.
struct Camera {
  KXVector3 d, r, u;
  float k, fov, W, H;
};

Camera CameraOf(KX3DViewpoint const& viewpoint, float W, float H) {
  Camera camera;
  camera.W = W;
  camera.H = H;
  camera.d = viewpoint.sight;
  camera.d.Normalize();
  camera.fov = viewpoint.fov;
  camera.k = std::tan(camera.fov / 2) / (H / 2);
  camera.r = camera.d.Cross(viewpoint.up);
  camera.r.Normalize();
  camera.u = camera.r.Cross(camera.d);
  camera.u.Normalize();
  camera.r = camera.r * camera.k;
  camera.u = camera.u * camera.k;
  return camera;
}

// The unit direction through the image point (X, Y) from its centre, X to
// the right and Y up: through the image plane for a conic camera, along a
// longitude and latitude for a spheric one.
KXVector3 CameraDirection(Camera const& c, KX3DRayRender::ProjectionMode projection, float X, float Y) {
  KXVector3 direction;
  if (projection == KX3DRayRender::Conic) {
    direction = c.r * X + c.u * Y + c.d;
  } else {
    float const lambda = X * kPi / (c.W / 2), beta = (c.fov / 2) * Y / (c.H / 2);
    direction = c.d * (std::cos(beta) * std::cos(lambda)) + c.u * (std::sin(beta) / c.k) +
                c.r * (std::cos(beta) * std::sin(lambda) / c.k);
  }
  direction.Normalize();
  return direction;
}

}  // namespace

int KX3DRayRenderShared::RunWorkers(KXThreadQueue& queue, int count, KXThread::Priority priority) {
  int result = 0;
  if (queue.Start(count, priority)) {
    result = 1;
    (void)queue.Reset();
  }
  (void)queue.Wait();
  (void)queue.Stop();
  return result;
}

std::vector<KX3DRayRender::TileRect> KX3DRayRender::GetTiles(int width, int height) {
  std::vector<TileRect> tiles;
  for (int top = 0; top < height; top += kTileSize)
    for (int left = 0; left < width; left += kTileSize)
      tiles.push_back({left, top, std::min(kTileSize, width - left), std::min(kTileSize, height - top)});
  return tiles;
}

int KX3DRayRender::Render(KXUIHDRImage& image) {
  KXMainThreadUnsafeScope section;
  interrupted.store(0);
  if (!scene.Get()) {
    KXError::SetNonSystemError(kSource, __LINE__, "Render.NoScene");
    return 1;
  }
  int64_t const bytes = int64_t(image.GetWidth()) * image.GetHeight() * (3 + image.GetLayerCount()) * 4;
  if (bytes > kMaxImageBytes) {
    KXError::SetNonSystemError(kSource, __LINE__, "Render.TooLarge") << image.GetWidth() << image.GetHeight();
    return 1;
  }
  (void)image.Fill(KXUIFColor());
  _target = &image;
  std::vector<TileRect> const tiles = GetTiles(int(image.GetWidth()), int(image.GetHeight()));
  KXThreadQueue* queue = new KXThreadQueue(KXString(u"KX3DRayRender::RenderRect"), 0);
  {
    KXCriticalSection::Scope lock(_queueLock);
    _renderQueue = queue;
  }
  for (size_t i = 0; i < tiles.size(); ++i) {
    RenderRect* tile = new RenderRect;
    tile->left = tiles[i].left;
    tile->top = tiles[i].top;
    tile->width = tiles[i].width;
    tile->height = tiles[i].height;
    tile->imageWidth = int(image.GetWidth());
    tile->imageHeight = int(image.GetHeight());
    tile->index = int(i);
    (void)queue->AddTask(R<KXObject>(this), KXThread::BodyFn(&KX3DRayRender::_RenderThread), R<KXObject>(tile));
  }
  // When the workers could not all start, the tiles left are dropped; those
  // the started workers hold finish before the image is given back.
  int const result = KX3DRayRenderShared::RunWorkers(*queue, KX3DRayRenderShared::WorkerCount(workers), KXThread::Low);
  {
    KXCriticalSection::Scope lock(_queueLock);
    _renderQueue = nullptr;
  }
  delete queue;
  _target = nullptr;
  return result;
}

void KX3DRayRender::_RenderThread(R<KXObject> const& argument) {
  RenderRect& tile = *static_cast<RenderRect*>(argument.Get());
  if (Render(tile) == 0) (void)_target->BitBlt(tile.image, tile.left, tile.top);
}

int KX3DRayRender::Render(RenderRect& tile) {
  // The scene reference is shared: it is read before the section is given up.
  if (!scene.Get()) {
    KXError::SetNonSystemError(kSource, __LINE__, "Render.NoScene");
    return 1;
  }
  KXMainThreadSafeScope safe;
  Camera const camera = CameraOf(viewpoint, float(tile.imageWidth), float(tile.imageHeight));
  if (tile.image.Create(tile.width, tile.height, 3)) return 1;
  int const n = std::max(1, antialiasing);
  float* const distance = tile.image.GetLayer(0);
  float* const coverage = tile.image.GetLayer(1);
  // The tile's own generator: the same seed gives the same picture whatever
  // the number of workers.
  std::mt19937_64 random(seed ^ (uint64_t(tile.index) + 1) * 0x9E3779B97F4A7C15ull);
  for (int y = 0; y < tile.height; ++y) {
    for (int x = 0; x < tile.width && !interrupted.load(std::memory_order_relaxed); ++x) {
      // n x n samples spread evenly over the pixel; they share the indirect
      // light cached in args.
      float sum[3] = {0, 0, 0};
      int hits = 0;
      float nearest = -1;
      TraceRayArgs args;
      for (int i = 0; i < n; ++i) {
        float const Y = camera.H / 2 - (float(y + tile.top) + (float(i) + 0.5f) / float(n));
        for (int j = 0; j < n; ++j) {
          float const X = float(x + tile.left) + (float(j) + 0.5f) / float(n) - camera.W / 2;
          Ray ray;
          ray.Set(viewpoint.eye, CameraDirection(camera, projection, X, Y));
          ray.spread = camera.fov / camera.H;
          unsigned counter = unsigned(random());
          args.ray = &ray;
          args.depth = 0;
          args.budget = 4;
          args.sampleCounter = &counter;
          args.random = &random;
          if (TraceRay(args) == 0) {
            for (int c = 0; c < 3; ++c) sum[c] += args.colour[c];
            if (hits == 0 || args.hitDistance < nearest) nearest = args.hitDistance;
            ++hits;
          }
        }
      }
      int const at = x + y * tile.width;
      if (hits > 0) {
        tile.image.At(x, y) = KXUIFColor(sum[0] / float(hits), sum[1] / float(hits), sum[2] / float(hits));
        distance[at] = nearest;
      } else {
        distance[at] = -1;
      }
      coverage[at] = float(hits) / float(n * n);
    }
  }
  return 0;
}

int KX3DRayRender::GenerateThumbnail(R<KX3DScene> const& scene, KXUIImageData& image) {
  if (!scene.Get()) {
    KXError::SetNonSystemError(kSource, __LINE__, "GenerateThumbnail.NoScene");
    return 1;
  }
  KX3DRayRender tracer;
  tracer.SetBackground(BackgroundTransparent);
  if (tracer.SetScene(scene)) return 1;
  tracer.SetPhotonCount(100);
  tracer.SetAntialiasing(4);
  tracer.SetRadiosity(RadiosityPartial);
  if (tracer.SendPhotons()) return 1;
  KXUIHDRImage picture;
  int64_t const bytes = int64_t(image.GetWidth()) * image.GetHeight() * (3 + 2) * 4;
  if (bytes > kMaxImageBytes) {
    KXError::SetNonSystemError(kSource, __LINE__, "Render.TooLarge") << image.GetWidth() << image.GetHeight();
    return 1;
  }
  if (picture.Create(image.GetWidth(), image.GetHeight(), 2) || tracer.Render(picture)) return 1;
  KXUIHDRImage::Effect effect;
  effect.exposure = 0.9f;
  (void)picture.Get(image, effect);
  float const* coverage = picture.GetLayer(1);
  for (KXInteger y = 0; y < image.GetHeight(); ++y)
    for (KXInteger x = 0; x < image.GetWidth(); ++x) {
      KXUIColor& pixel = image.At(x, y);
      uint32_t const alpha = uint32_t(int(coverage[x + y * image.GetWidth()] * 255));
      pixel.value = (pixel.value & 0x00FFFFFFu) | (alpha << 24);
    }
  return 0;
}

// One block of a radiosity map in work.
struct KX3DRayRender::RadiosityMapRect : KXObject {
  KXPoint3 origin;
  KXVector3 normal, u, v;
  int left = 0, top = 0, width = 0, height = 0;
  int mapWidth = 0, mapHeight = 0;
  KXUIHDRImage* target = nullptr;
};

int KX3DRayRender::GetRadiosityMap(KXUIImageData& map, KXPoint3 const& origin, KXVector3 const& u,
                                   KXVector3 const& v, KXVector3 const& normal, float& scale) {
  KXMainThreadUnsafeScope section;
  int const w = int(map.GetWidth()), h = int(map.GetHeight());
  if (w < 1 || h < 1) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetRadiosityMap.NoSize") << w << h;
    return 1;
  }
  if (int64_t(w) * h * 3 * 4 > kMaxImageBytes) {
    KXError::SetNonSystemError(kSource, __LINE__, "Render.TooLarge") << w << h;
    return 1;
  }
  if (SendPhotons()) return 1;
  KXUIHDRImage image;
  if (image.Create(w, h, 0)) return 1;
  KXThreadQueue queue(KXString(u"GetRadiosityMap"), 0);
  for (int top = 0; top < h; top += kRadiosityBlock) {
    for (int left = 0; left < w; left += kRadiosityBlock) {
      RadiosityMapRect* block = new RadiosityMapRect;
      block->origin = origin;
      block->normal = normal;
      block->u = u;
      block->v = v;
      block->left = left;
      block->top = top;
      block->width = std::min(kRadiosityBlock, w - left);
      block->height = std::min(kRadiosityBlock, h - top);
      block->mapWidth = w;
      block->mapHeight = h;
      block->target = &image;
      (void)queue.AddTask(R<KXObject>(this), KXThread::BodyFn(&KX3DRayRender::_RadiosityMapThread),
                          R<KXObject>(block));
    }
  }
  if (KX3DRayRenderShared::RunWorkers(queue, KX3DRayRenderShared::WorkerCount(workers), KXThread::Low)) return 1;
  // The brightest channel becomes full intensity, within the scale's bounds.
  KXUIFColor* const pixels = image.GetPixels();
  size_t const n = size_t(w) * size_t(h);
  float brightest = kMapScaleLeast;
  for (size_t i = 0; i < n; ++i) brightest = std::max({brightest, pixels[i].r, pixels[i].g, pixels[i].b});
  float const c = std::min(brightest, kMapScaleMost);
  for (size_t i = 0; i < n; ++i) pixels[i] = KXUIFColor(pixels[i].r / c, pixels[i].g / c, pixels[i].b / c);
  scale = c;
  return image.Get(map);
}

void KX3DRayRender::_RadiosityMapThread(R<KXObject> const& argument) {
  RadiosityMapRect const& block = *static_cast<RadiosityMapRect const*>(argument.Get());
  // Shared references are read before the section is given up.
  bool const inCell = eyeCell.GetObject() != nullptr;
  KXUIHDRImage piece;
  if (piece.Create(block.width, block.height, 0)) return;
  {
    KXMainThreadSafeScope safe;
    float const W = float(block.mapWidth), H = float(block.mapHeight);
    for (int y = 0; y < block.height; ++y) {
      for (int x = 0; x < block.width; ++x) {
        KXPoint3 const point = block.origin + block.u * ((float(block.left + x) + 0.5f) / W) +
                               block.v * ((float(block.top + y) + 0.5f) / H) + block.normal;
        KXUIFColor colour(ambient[0], ambient[1], ambient[2]);
        if (inCell) {
          KXUIFColor gathered;
          ComputeRadiosity(point, block.normal, gathered, RadiosityNormal);
          colour = KXUIFColor((gathered.r + ambient[0]) * kRadiosityMapGain,
                              (gathered.g + ambient[1]) * kRadiosityMapGain,
                              (gathered.b + ambient[2]) * kRadiosityMapGain);
        }
        piece.At(x, y) = colour;
      }
    }
  }
  (void)block.target->BitBlt(piece, block.left, block.top);
}

