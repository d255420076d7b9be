#pragma once
// KX3DPainterOGL: the real-time 3D painter that draws through OpenGL with
// vertex and pixel programs ("CGShading" and the five programs of shadows,
// glow, mirror blur and selection). A frame is drawn into a 4x multisampled
// target, then blitted to the context's surface (a view's, or a pbuffer read
// back into an image), with the overlay widgets over it. Surfaces are shaded
// by a class T + 2R + 8S + 24I + 48L (texture, indirect light, shadow,
// inverted normals, light map) naming one of the 96 "CGShading" variants;
// the sun's shadow is a depth map (quality 0) or a screen-space mask built
// from tiles of narrow sun views (quality 1 and more). Registered with the
// painter factory as "KX3DPainterOGL". Used only from the thread that owns
// its context; every operation returns 0, or 1 with the reason recorded.

#include "KX3DCellManager.h"
#include "KX3DMaterial.h"
#include "KX3DPainter.h"
#include "KX3DSceneIndex.h"
#include "KXCachedRessourceManagerOGL.h"
#include "KXContextAGL.h"
#include "KXRenderBufferOGL.h"
#include "KXRenderTargetOGL.h"
#include "KXSphere.h"

class KX3DGroup;
class KX3DOccurence;
class KXShaderOGL;

class KX3DPainterOGL : public KX3DPainter {
  KX_DECLARE_TYPE()

 public:
  typedef KXCachedRessourceManagerOGL<KXVertexBufferGPUOGL> Resources;

  /// Material flags: the scene index's list numbers.
  enum MaterialFlag : int { Textured = 1, LightMapped = 2, LightMappedShadowed = 4, Radiosity = 8, Transparent = 16 };
  /// Frames above this many bytes of targets and masks fail with
  /// "KX3DPainterOGL.BeginScene.TooLarge".
  static constexpr uint64_t kFrameBudget = uint64_t(256) << 20;

  KX3DPainterOGL();
  ~KX3DPainterOGL() override;

  // ---- KX3DPainter.
  [[nodiscard]] int Init(KXPlatView* view) override;
  [[nodiscard]] int Init(R<KXUIImageData> const& image) override;
  void SetAntiAliasing(AntiAliasing) override {}
  CullingMode SetCullingMode(CullingMode mode) override;
  RenderMode SetRenderMode(RenderMode mode) override;
  ZMode SetZMode(ZMode mode) override;
  void SetLoadingPolicy(LoadingPolicy policy) override { _loadingPolicy = policy; }
  void SetShadow(Shadow shadow) override;
  int GetShadow() override { return 1; }
  void InvalidateShadow() override { _shadowInvalid = true; }
  [[nodiscard]] int SetMaterial(R<KX3DMaterial> const& material) override;
  R<KX3DMaterial> GetMaterial() override { return _material; }
  void SetMirror(KXPlane const& plane) override { _mirrorPlane = plane; }
  void SetClipping(KXTList<KXPlane> const& planes, KXFloat value) override;
  [[nodiscard]] int Draw3DPolyline(KXPoint3 const* points, int count, KXTransform3 const* transform) override;
  [[nodiscard]] int Draw3DFan(TexturedVertex const* vertices, int triangleCount, KXTransform3 const* transform) override;
  using KX3DPainter::Draw3DGeometryOnce;
  [[nodiscard]] int Draw3DGeometryOnce(KX3DGeometryVisu const& geometry, KXTransform3 const* transform) override;
  [[nodiscard]] int Draw3DGeometry(R<KX3DGeometry> const& geometry, KXTransform3 const* transform) override;
  [[nodiscard]] int Draw3D(int quality, R<KX3DScene> const& scene, KXTList<R<KX3DObject>> const& overlays,
                           KXFloat distance, R<KXObject> const& location) override;
  [[nodiscard]] int BeginScene() override;
  [[nodiscard]] int Clear3D() override;
  [[nodiscard]] int EndScene(Effect effect, KXTList<Widget> const& widgets, KX3DViewpoint const& viewpoint) override;
  void FlushCache() override;
  R<KXUIPainter> GetFontRendering() override { return R<KXUIPainter>(); }
  KXPoint2 Project(KXPoint3 const& point, KXFloat* depth) const override;
  int GetQualityLevel(int level, QualityLevel& out) override;
  int GetQualityLevels() override { return 0; }
  void Interrupt() override {}
  int GetBenchDescription(KXXmlDom& report) override;
  [[nodiscard]] int GetAvailability() override;
  int GetBenchQuality(int& grade, KXXmlDom const& report) override;

  // ---- Shading classes and materials.
  /// T + 2R + 8S + 24I + 48L for material flags and the painter's state.
  int _GetShaderClass(int flags) const;
  /// The five defines of a class, in the order the resource cache is asked.
  static void _GetShadingDefines(int shadingClass, KXTDictionary<KXString, KXString>& defines);
  /// The "CGShading" variant of a class, or null.
  KXShaderOGL const* _GetShadingShader(int shadingClass);
  [[nodiscard]] int _StartMaterial(int flags);
  [[nodiscard]] int _StartMaterialWithShadingClass(int shadingClass);
  [[nodiscard]] int _SetMaterial(int flags, R<KX3DMaterial> const& material);
  [[nodiscard]] int _SetMaterialWithShadingClass(int shadingClass, R<KX3DMaterial> const& material);
  [[nodiscard]] int _SetRadiosity(int flags, R<KX3DTexture> const& map, KXTransform3 const& transform, KXFloat scale);

  // ---- Matrices (KXTransform3: row vectors, A*B applies A first).
  [[nodiscard]] int _SetViewpoint(KX3DViewpoint const& viewpoint, KXSphere const& sphere);
  [[nodiscard]] int _SetMatrix(KXTransform3 const& local);
  /// Near and far distances for a viewpoint and a sphere: 1 when near > far.
  static int _NearFar(KX3DViewpoint const& viewpoint, KXSphere const& sphere, KXFloat& zNear, KXFloat& zFar);

  // ---- Shadows.
  [[nodiscard]] int _ComputeShadow(R<KX3DScene> const& scene);
  [[nodiscard]] int _ComputeShadowHD(R<KX3DScene> const& scene);
  /// The number of tiles a side of the high-definition mask for an extent
  /// radius: floor(r / 500) kept within 2 .. 10.
  static int _ShadowTilesASide(KXFloat radius);
  /// The sun's view of a sphere (eye f x r away along the sun's direction,
  /// field of view 2 atan(a)), reframed on it.
  KX3DViewpoint _SunViewpoint(KXSphere const& sphere, KXFloat f, KXFloat a) const;

  // ---- Pieces of a frame.
  void _ResetTexturing();
  [[nodiscard]] int _DrawQuad(KXRect const& rect, KXTexture2DOGL const& texture, unsigned int unit);
  void _DrawLayer(KXRect const& rect, KXFloat opacity, bool flip);
  [[nodiscard]] int _Draw3DObject(DrawPass pass, KXTransform3 const& transform, KX3DOccurence& occurrence,
                                  R<KX3DObject> const& object);
  [[nodiscard]] int _Draw3DGroup(DrawPass pass, KXTransform3 const& transform, KX3DOccurence& occurrence,
                                 KX3DGroup* group);
  [[nodiscard]] int _DrawMirror(R<KX3DScene> const& scene, KX3DSceneIndex const& index, KXPlane const& plane,
                                KXTHashtable<R<KX3DObject>> const& mirrors, KXSphere const& sphere);
  [[nodiscard]] int _DrawSelection(R<KX3DScene> const& scene, KXTList<KX3DSceneIndex::Occurence> const& selected,
                                   KXSphere const& sphere);
  [[nodiscard]] int _Release();

  void _OnModified(R<KXObject> const& sender, KXEvent const& event, R<KXObject> const& argument);
  void _OnModifiedScene(R<KXObject> const& sender, KXEvent const& event, R<KXObject> const& argument);

  // ---- What tests read.
  KXTransform3 const& GetViewMatrix() const { return _view; }
  KXTransform3 const& GetProjectionMatrix() const { return _projection; }
  KXTransform3 const& GetLocalMatrix() const { return _local; }
  KXTexture2DOGL const& GetShadowTexture() const { return _shadowTexture; }
  KXRenderTargetOGL const& GetFrameTarget() const { return _frameTarget; }
  KXTexture2DOGL const& GetLayerTexture() const { return _layerTexture; }
  int GetShadowQuality() const { return _shadowQuality; }
  Resources& GetResources() { return _resources; }
  void _SetGateSources(KXTList<KX3DCellManager::GateSource> const& sources) { _gateSources = sources; }
  /// The tiles drawn by the last high-definition mask.
  int GetLastShadowTiles() const { return _lastShadowTiles; }
  /// Makes the painter's own context current again: 0 or 1.
  [[nodiscard]] int MakeCurrent();

  /// Set by tests to stand for the driver's extension list in GetAvailability.
  static char const* _fakeExtensions;

 private:
  /// The plane of the mirror image of the viewer's room and the roughness
  /// and reflection it is seen with.
  struct MirrorLook {
    KXPlane plane{1, 0, 0, 0};
    KXFloat roughness = 0, reflection = 0;
  };
  struct ShadowMaskTargets;

  int _Init();
  int _SendMatrices();
  int _DrawIndexLists(KX3DSceneIndex const& index, bool transparent, bool deferMirrors, bool relight);
  int _DrawPainted(KX3DSceneIndex const& index);
  int _DrawOverlays(R<KX3DScene> const& scene, KXTList<R<KX3DObject>> const& overlays,
                    R<KX3DCellManager> const& cells);
  int _Draw3DInner(int quality, R<KX3DScene> const& scene, KXTList<R<KX3DObject>> const& overlays,
                   R<KXObject> const& location);
  // The steps of a frame: the sun's shadow when it is out of date, the
  // environment objects, then the scene's passes with the mirror surfaces.
  int _UpdateShadow(int quality, R<KX3DScene> const& scene);
  int _DrawEnvironment(KX3DScene& scene);
  int _DrawScenePasses(R<KX3DScene> const& scene, KXTList<R<KX3DObject>> const& overlays,
                       R<KX3DCellManager> const& cells, KX3DSceneIndex& index, MirrorLook const& look);
  void _DrawMirrorSurfaces(MirrorLook const& look, unsigned int polygonMode, KX3DViewpoint const& viewpoint,
                           KXSphere const& sphere);
  // One tile of the high-definition mask: its depth map, then its part of the mask.
  int _ShadowTileDepth(ShadowMaskTargets& targets, KXSphere const& tile, KXSphere const& sphere,
                       KX3DSceneIndex const& casters, KXShaderOGL const& generate);
  int _ShadowTileMask(ShadowMaskTargets& targets, KX3DViewpoint const& viewpoint, KXSphere const& sphere,
                      KX3DSceneIndex const& visible, KXShaderOGL const& compare, int& tiles);
  // The steps of a material's program state.
  int _SetLightUniforms(KXShaderOGL const& shader, int shadingClass, KX3DMaterial const& material);
  int _SetGateUniforms(KXShaderOGL const& shader, int count);
  int _BindMaterialTextures(KXShaderOGL const& shader, int shadingClass, KX3DMaterial const& material);
  int _SetReflectionUniforms(KXShaderOGL const& shader, R<KX3DMaterial> const& material);
  int _MakeLayerTexture();
  KXSphere _ExtentSphere(KX3DScene& scene) const;
  int _DrawCasters(KX3DSceneIndex const& index);

  KXContextAGL _context{0};
  R<KX3DMaterial> _material;
  int _materialFlags = -1;
  ZMode _zMode = ZTestWrite;
  LoadingPolicy _loadingPolicy = LoadingDefault;
  RenderMode _renderMode = RenderFilled;
  Shadow _shadowMode = ShadowOn;
  KX3DMaterial _defaultMaterial;
  KXTList<KXPlane> _clipping;
  CullingMode _cullingMode = CullNone;
  int _invertedLocal = 0;
  int _mirroredView = 0;
  R<KXObject> _location;
  int _smallScene = 0;
  int _shadowQuality = -1;
  KXTransform3 _local, _view, _viewToWorld, _projection, _shadow;
  KXRenderTargetOGL _frameTarget;
  KXRenderBufferOGL _frameColour;
  KXRenderBufferOGL _frameDepth;
  KXTexture2DOGL _shadowTexture;
  KXTexture2DOGL _layerTexture;
  KXVector3 _lightColor{0, 0, 0};
  KXPlane _mirrorPlane{1, 0, 0, 0};
  Resources _resources;
  bool _shadowInvalid = true;
  bool _clipPlanesActive = false;
  KXTList<KX3DCellManager::GateSource> _gateSources;
  bool _paintingObjects = false;
  int _cullingOverride = 0;
  int _lastShadowTiles = 0;
  KXEventSource::CallbackID _modifiedCallback = 0;
  KXEventSource::CallbackID _sceneCallback = 0;
};
