#pragma once
// KX3DRayRender: the offline ray tracer, an event source. It holds its
// settings, a flattened copy of the scene it was given (triangles, vertices,
// normals, texture coordinates, materials), an octree over those triangles,
// built in parallel and then compiled into one flat leaf index array,
// through which rays are cast, and the photons and point lights of the
// scene's indirect light.

#include <atomic>
#include <cstdint>
#include <random>
#include <vector>

#include "KX3DCubeMap.h"
#include "KX3DMaterial.h"
#include "KXEvent.h"
#include "KXEventSource.h"
#include "KX3DViewpoint.h"
#include "KXBox.h"
#include "KXObject.h"
#include "KXPlane.h"
#include "KXUIFColor.h"
#include "KXUIHDRImage.h"
#include "KXCriticalSection.h"
#include "KXVector2.h"
#include "KXTList.h"

class KX3DCellManager;
class KX3DGeometryVisu;
class KX3DObject;
class KX3DScene;
class KXThreadQueue;
class KX3DTexture;
class KXUIImageMipmap;
class KXUIColor;
class KXUIImageData;

class KX3DRayRender : public KXEventSource {
  KX_DECLARE_TYPE()

 public:
  enum ProjectionMode : int32_t { Conic = 0, Spheric = 1 };
  enum RadiosityMode : int32_t { RadiosityNormal = 0, RadiosityPartial = 1, RadiosityNone = 2 };
  enum BackgroundMode : int32_t { BackgroundAmbient = 0, BackgroundTransparent = 1 };

  /// Bits of a triangle's word above the material id (bits 0 to 23).
  enum TriangleFlag : uint32_t {
    MaterialMask = 0x00FFFFFFu,
    Flat = 1u << 24,
    OneSided = 1u << 25,
    Translucent = 1u << 26,
  };
  /// Bit of the last entry of a leaf in the compiled leaf index array.
  static constexpr int32_t kLastInLeaf = 0x40000000;
  static constexpr int kDepth = 11;
  static constexpr int kLeafSize = 16;
  static constexpr int kStripes = 256;

  struct Material {
    float red = 0, green = 0, blue = 0;
    float opacity = 1;
    float reflection = 0;
    float roughness = 0;
    float glowRed = 0, glowGreen = 0, glowBlue = 0;
    int32_t texture = -1;
    int32_t reflectionMap = -1;
  };

  /// The fields the hit test reads come first, so that they share a cache
  /// line: the word, the unit face normal, Pi, and the vectors whose dot
  /// products with a point's offset w from Pi give its weights, u = w.uAxis
  /// and v = w.vAxis (from e1 = Pj - Pi, e2 = Pk - Pi and the four numbers
  /// below), so that the test reads no vertex.
  struct Triangle {
    uint32_t word = 0;
    KXVector3 normal;
    KXPoint3 pi;
    KXVector3 uAxis, vAxis;
    int32_t i = 0, j = 0, k = 0;
    float d11 = 0, d12 = 0, d22 = 0, kk = 0;
  };

  /// A child slot: 0 empty, even an inner node, odd a leaf (a tagged leaf
  /// block while building, start x 2 + 1 once compiled).
  struct OctreeNode {
    uintptr_t child[8] = {};
  };
  struct OctreeLeaf {
    int32_t triangles[kLeafSize];
    int32_t count = 0;
    OctreeLeaf* next = nullptr;
  };

  struct Octree {
    OctreeNode* root = nullptr;
    int depth = kDepth;
    KXBox box;
    std::vector<Triangle> triangles;
    std::vector<KXPoint3> vertices;
    std::vector<KXVector3> normals;
    std::vector<float> uvs;  // two per vertex
    int triangleCount = 0;
    int vertexCount = 0;
    void Empty();
  };

  struct Ray {
    float origin[3] = {};
    float direction[3] = {};
    float inverse[3] = {};
    float spread = 0;
    float distance = 0;
    int order[8] = {};
    int axisParallel = 0;
    /// Sets the inverse direction, the axis-parallel flag and the order of
    /// children from the direction.
    void Init();
    /// Starts the ray at from along towards, then Init.
    void Set(KXPoint3 const& from, KXVector3 const& towards);
  };

  struct IntersectResult {
    float t = -1;  // on input the largest distance accepted, negative for none
    int triangle = -1;
    float u = 0, v = 0;
    int anyHit = 0;
  };

  /// One ray of the shading recursion.
  struct TraceRayArgs {
    Ray* ray = nullptr;
    float colour[3] = {0, 0, 0};
    int depth = 0;
    int budget = 4;
    float hitDistance = 0;
    /// Shared by a pixel sample and its child rays; its low 8 bits pick the
    /// sun direction of the next soft-shadow ray.
    unsigned* sampleCounter = nullptr;
    int cachedTriangle = -1;
    float cachedIndirect[3] = {0, 0, 0};
    /// The generator of the tile the ray belongs to (glossy reflections);
    /// null: one seeded from the tracer's seed for this ray.
    std::mt19937_64* random = nullptr;
  };

  /// One tile of an image: its place in pixels of the whole image, the
  /// image's size, its number in rendering order, and its own picture
  /// (colours, layer 0 the nearest hit distance or -1, layer 1 the
  /// coverage, layer 2 unused).
  struct RenderRect : KXObject {
    int left = 0, top = 0, width = 0, height = 0;
    int imageWidth = 0, imageHeight = 0;
    int index = 0;
    KXUIHDRImage image;
  };
  static constexpr int kTileSize = 64;
  /// Largest image, in bytes of floats (colours and layers), Render takes.
  static constexpr int64_t kMaxImageBytes = int64_t(1) << 31;

  /// A virtual point light of the indirect light: energy per channel, place,
  /// the normal of the surface it lies on, and the smallest squared distance
  /// its falloff uses.
  struct Photon {
    float colour[3] = {0, 0, 0};
    float position[3] = {0, 0, 0};
    float direction[3] = {0, 0, 0};
    float clamp = 0;
  };
  /// A light emitting in all directions from one point.
  struct PointLight {
    float colour[3] = {0, 0, 0};
    float position[3] = {0, 0, 0};
  };
  /// Blocks of radiosity maps are this many pixels square.
  static constexpr int kRadiosityBlock = 8;

  /// The tiles of a W x H image in rendering order (rows of tiles from the
  /// top, left to right).
  struct TileRect {
    int left, top, width, height;
  };
  static std::vector<TileRect> GetTiles(int width, int height);

  KX3DRayRender();
  ~KX3DRayRender() override;
  KX3DRayRender(KX3DRayRender const&) = delete;
  KX3DRayRender& operator=(KX3DRayRender const&) = delete;

  void SetSoftShadow(float s);
  void SetProjection(ProjectionMode mode) { projection = mode; }
  void SetRadiosity(RadiosityMode mode) { radiosity = mode; }
  void SetBackground(BackgroundMode mode) { background = mode; }
  void SetAntialiasing(int samples) { antialiasing = samples; }
  /// A new count drops the photons (SendPhotons makes them again).
  void SetPhotonCount(int n);
  /// Seeds the tracer's own generator (sun jitter and every per-tile draw).
  void SetSeed(uint64_t value) { seed = value; }
  /// Sets the number of workers of the build and render queues; 0 (the
  /// default) means one per processor.
  void SetWorkerCount(int count) { workers = count; }

  /// Takes the scene: a new one rebuilds the tables and the octree, the
  /// current one only refreshes the viewpoint. 0, or 1 with the reason when
  /// the tables could not be built (the tracer is then left without scene).
  [[nodiscard]] int SetScene(R<KX3DScene> const& scene);
  /// Stops the work in progress.
  void Interrupt();
  /// A change of the graph of the tracer's scene stops the work and drops
  /// the scene, so that the next SetScene rebuilds everything.
  void OnModifiedScene(R<KXObject> const& source, KXEvent const& event, R<KXObject> const& changed);
  /// The mip-map chain of a texture id, made on first use (a 16 x 16 opaque
  /// green image stands in for pixels that cannot be read); null for a
  /// negative id.
  KXUIImageMipmap* GetTexture(int id);

  /// Builds the tables and the octree of the object when none exists: 0, or
  /// 1 with "BuildOctree.TooManyMaterials" or "BuildOctree.TooManyEntries".
  [[nodiscard]] int BuildOctree(KX3DObject* root);
  void DeleteOctree();
  /// The material id of the material, its record created on first use.
  int GetMaterialId(R<KX3DMaterial> const& material);

  /// 0 when a triangle is hit (result filled, t from the ray's origin), 1
  /// otherwise (result's t restored).
  int Intersect(Ray const& ray, IntersectResult& result, int skipTranslucent) const;
  /// Casts a ray up to distance (negative: no limit); on a hit distance
  /// becomes the hit's t. Returns 0.
  int Intersect(KXPoint3 const& origin, KXVector3 const& direction, float& distance, int skipTranslucent) const;

  /// The colour seen along args' ray and the summed distance of its hits:
  /// 0 when a colour was produced, 1 when a primary ray leaves the scene
  /// with a transparent background.
  int TraceRay(TraceRayArgs& args);
  /// The shading normal, texture colour, transparency, reflection-map factor
  /// and texture coordinates at a hit, and the indirect light when asked
  /// for: 1, or 0 when the hit falls into a cut-out hole of the texture.
  int GetNormalAndTexture(Ray const& ray, IntersectResult const& hit, KXVector3& normal, KXUIFColor& colour,
                          KXUIFColor* indirect, float& transparency, float& reflectivity, KXVector2& uv,
                          TraceRayArgs* args);
  /// Renders the image from the tracer's viewpoint, tile by tile on the
  /// render queue: 0, or 1 with "Render.TooLarge", "Render.NoScene" or the
  /// queue's error.
  [[nodiscard]] int Render(KXUIHDRImage& image);
  /// Renders one tile into its own image: 0, or 1 with "Render.NoScene".
  [[nodiscard]] int Render(RenderRect& tile);
  /// A small picture of the scene over a transparent background, the size
  /// of image: 0, or 1 with "GenerateThumbnail.NoScene" or the renderer's
  /// error.
  [[nodiscard]] static int GenerateThumbnail(R<KX3DScene> const& scene, KXUIImageData& image);

  /// The indirect light at a point with its normal in the tracer's radiosity
  /// mode; black in mode none.
  void ComputeRadiosity(KXPoint3 const& point, KXVector3 const& normal, KXUIFColor& colour);
  /// The indirect light at a point with its normal: the photons and point
  /// lights facing it, behind nothing in mode normal, unchecked in mode
  /// partial; black in mode none.
  void ComputeRadiosity(KXPoint3 const& point, KXVector3 const& normal, KXUIFColor& colour,
                        RadiosityMode mode) const;
  /// Makes the photons and point lights of the scene's light sources and,
  /// when the eye is in a visibility cell and the sun is up, of the sunlight
  /// and skylight through that cell's openings to the outside: 0, or 1 when
  /// the light sources cannot be listed or an opening has no rectangle.
  [[nodiscard]] int SendPhotons();
  /// Bakes the indirect light over the rectangle origin + a u + b v (a, b in
  /// 0..1), one unit above it along normal, into map (its size set by the
  /// caller), brightest channel scaled to 1 within 0.125..8; scale receives
  /// that factor. 0, or 1 with "GetRadiosityMap.NoSize", "Render.TooLarge",
  /// SendPhotons' or the queue's error.
  [[nodiscard]] int GetRadiosityMap(KXUIImageData& map, KXPoint3 const& origin, KXVector3 const& u,
                                    KXVector3 const& v, KXVector3 const& normal, float& scale);

  // Settings.
  KXTList<KXPlane> clippingPlanes;
  float softShadow = 0.2f;
  ProjectionMode projection = Conic;
  int antialiasing = 2;
  std::atomic<int> interrupted{0};
  KX3DMaterial defaultMaterial;
  RadiosityMode radiosity = RadiosityNone;
  BackgroundMode background = BackgroundAmbient;
  float sunPower = 1;
  int photonCount = 100;
  float ambient[3] = {0, 0, 0};
  float sunColour[3] = {0, 0, 0};
  KXVector3 sunDirections[256];
  int softShadowSamples = 0;
  float sunRadius[2] = {0, 0};
  R<KX3DScene> scene;
  KX3DViewpoint viewpoint;
  /// The visibility cell of the eye, found by SendPhotons; null for none.
  R<KXObject> eyeCell;
  /// Per sunlit opening of the eye cell, a point that lies within the sun's
  /// disc as seen from anywhere the sunlight through it reaches.
  std::vector<KXPoint3> openingSunPoints;
  std::vector<Photon> photons;
  std::vector<PointLight> pointLights;
  std::vector<Material> materials;
  /// Interior environment and sky, read from the built-in resources when
  /// the tracer first takes a scene (faces of width 0 when a resource is
  /// missing).
  KX3DCubeMap insideEnvironment;
  KX3DCubeMap outsideSky;
  std::vector<KX3DTexture*> textures;
  uint64_t seed = 0x9E3779B97F4A7C15ull;
  int workers = 0;

  Octree octree;
  std::vector<int32_t> leafIndices;
  /// Cell limits per axis: 2^depth + 1 entries each.
  std::vector<float> limits[3];

 private:
  struct Bounce;
  struct BuildTask;
  struct Pool;
  struct RadiosityMapRect;

  // Settings and scene.
  void _SetSun(KXVector3 direction);
  void _ReadEnvironments();

  // Scene tables and octree.
  void _ForgetTables();
  int _GetTextureId(KX3DTexture* texture);
  int _FillTables(KX3DObject* root);
  void _Walk(KX3DObject* object, KXTransform3 const& transform);
  void _AddVertices(KX3DGeometryVisu const& mesh, R<KX3DMaterial> const& material, KXTransform3 const& transform);
  void _AddTriangles(KX3DGeometryVisu const& mesh, uint32_t word, int first);
  void _Count(KX3DObject* object, int& vertices, int& triangles);
  void _PlaceOctree();
  void _BuildRange(R<KXObject> const& argument);
  OctreeNode* _AllocateNode();
  OctreeLeaf* _AllocateLeaf();
  void _Add(OctreeNode* node, KXBox const& box, int triangle, int depth, KXPoint3 const* p, int lock);
  void _AddSlot(OctreeNode* node, KXBox const& box, int child, int triangle, int depth, KXPoint3 const* p,
                int lock);
  int _Compile(uintptr_t& slot);

  // Casts.
  int _Clip(Ray& ray, IntersectResult& result, float& offset) const;
  int _IntersectFast(uintptr_t slot, float const* entry, float const* exit, float tEntry, float tExit,
                     Ray const& ray, IntersectResult& result, int skipTranslucent) const;
  int _IntersectNormal(uintptr_t slot, int const* cell, int level, Ray const& ray, IntersectResult& result,
                       int skipTranslucent) const;
  int _IntersectLeaf(int start, Ray const& ray, IntersectResult& result, int skipTranslucent) const;

  // Shading.
  int _Texel(int id, Ray const& ray, IntersectResult const& hit, float fu, float fv, KXUIColor& texel);
  void _Environment(KXVector3 const& direction, int depth, float* colour) const;
  bool _SeesSun(KXPoint3 const& from, KXVector3 const& direction) const;
  float _SunLight(KXPoint3 const& p, KXVector3 const& normal, int depth, unsigned& counter) const;
  int _TraceChild(Bounce const& bounce, KXVector3 const& direction, TraceRayArgs& sub);
  void _Reflect(Bounce const& bounce, Material const& m, KXVector3 const& normal, float rho, float* colour);

  // Photons.
  int _LightSourcePhotons();
  void _EyeCellOpenings(KX3DCellManager& cells, std::vector<KX3DGeometryVisu const*>& openings) const;
  void _SunPhotons(KX3DGeometryVisu const& gate, KXVector3 const& s);
  int _SkyPhotons(std::vector<KX3DGeometryVisu const*> const& openings);
  bool _SunThroughOpenings(KXPoint3 const& from, KXVector3 const& s) const;

  // Tiles and workers.
  void _RenderThread(R<KXObject> const& tile);
  void _RadiosityMapThread(R<KXObject> const& block);

  Pool* _pool;
  int _walkError = 0;
  bool _environmentsRead = false;
  KXInteger _callback = -1;
  KXCriticalSection _queueLock;
  KXThreadQueue* _renderQueue = nullptr;
  KXUIHDRImage* _target = nullptr;
};
