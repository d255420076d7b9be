#pragma once
// KX3DPainterOGL_NS: the real-time 3D painter for graphics hardware without
// vertex and pixel programs, buffer objects or framebuffer objects. It draws
// with OpenGL's fixed pipeline (one directional light, GL_LIGHT1; up to three
// texture units: texture, light map and a reflection cube map mixed in by the
// GL_MODULATE_ADD_ATI combiner) straight into the context's surface, keeping
// a copy of each quality-0 frame in a texture. Quality 1 is drawn by a
// software painter held inside (made through the painter factory by name) on
// the view's background drawing thread, without any GL call; EndScene then
// fades its image in over the frame copy for 500 ms, posting
// "KX3DPainter::NeedCompose" after each composition so that the view
// composes again. No shadows, mirror images, glow, selection outline,
// wireframe or radiosity. Registered with the painter factory as
// "KX3DPainterOGL_NS". Every operation returns 0, or 1 with the reason
// recorded.

#include <atomic>
#include <memory>

#include "KX3DMaterial.h"
#include "KX3DPainter.h"
#include "KXCachedRessourceManagerOGL.h"
#include "KXContextAGL.h"
#include "KXSphere.h"

class KX3DGroup;
class KX3DOccurence;
class KX3DSceneIndex;

class KX3DPainterOGL_NS : public KX3DPainter {
  KX_DECLARE_TYPE()

 public:
  typedef KXCachedRessourceManagerOGL<KXVertexBufferMemoryOGL> Resources;

  /// Material flags: the scene index's list numbers.
  enum MaterialFlag : int { Textured = 1, LightMapped = 2, LightMappedShadowed = 4, Radiosity = 8, Transparent = 16 };
  /// The fade of the software image, in milliseconds.
  static constexpr KXInteger kFadeDuration = 500;
  /// No soft texture.
  static constexpr unsigned int kNoTexture = ~0u;

  KX3DPainterOGL_NS();
  ~KX3DPainterOGL_NS() override;

  // ---- KX3DPainter.
  [[nodiscard]] int Init(KXPlatView* view) override;
  [[nodiscard]] int Init(R<KXUIImageData> const& image) override;
  void SetAntiAliasing(AntiAliasing) override {}
  CullingMode SetCullingMode(CullingMode mode) override;
  RenderMode SetRenderMode(RenderMode mode) override;
  ZMode SetZMode(ZMode mode) override;
  void SetLoadingPolicy(LoadingPolicy policy) override { _loadingPolicy = policy; }
  void SetShadow(Shadow shadow) override { _shadowMode = shadow; }
  int GetShadow() override { return 1; }
  void InvalidateShadow() override {}
  [[nodiscard]] int SetMaterial(R<KX3DMaterial> const& material) override;
  R<KX3DMaterial> GetMaterial() override { return _material; }
  void SetMirror(KXPlane const&) override {}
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
  /// Every level: 0.2 s, drawn on the background thread.
  int GetQualityLevel(int level, QualityLevel& out) override;
  int GetQualityLevels() override { return 1; }
  void Interrupt() override;
  int GetBenchDescription(KXXmlDom& report) override;
  [[nodiscard]] int GetAvailability() override;
  int GetBenchQuality(int& grade, KXXmlDom const& report) override;

  // ---- Materials, matrices and pieces of a frame.
  [[nodiscard]] int _StartMaterial(int flags);
  [[nodiscard]] int _SetMaterial(int flags, R<KX3DMaterial> const& material);
  void _PushMatrix(KXTransform3 const& transform);
  [[nodiscard]] int _SetViewpoint(KX3DViewpoint const& viewpoint, KXSphere const& sphere);
  void _SetLights();
  void _ResetTexturing();
  [[nodiscard]] int _CopyFrameBuffer();
  /// One textured quad over a window rectangle (left, top, right, bottom,
  /// y downwards); binds texture on the active unit unless it is kNoTexture.
  void _DrawLayer(KXRect const& rect, KXFloat opacity, unsigned int texture, bool flip);
  [[nodiscard]] int _Draw3DObject(DrawPass pass, KXTransform3 const& transform, KX3DOccurence& occurrence,
                                  R<KX3DObject> const& object);
  [[nodiscard]] int _Draw3DGroup(DrawPass pass, KXTransform3 const& transform, KX3DOccurence& occurrence,
                                 KX3DGroup* group);
  [[nodiscard]] int _Release();

  void _OnModified(R<KXObject> const& sender, KXEvent const& event, R<KXObject> const& argument);
  void _OnModifiedScene(R<KXObject> const& sender, KXEvent const& event, R<KXObject> const& argument);

  // ---- What tests read.
  /// The fade's progress, 0 to 1, on the fade clock.
  KXFloat GetFadeProgress() const;
  bool IsSoftImageReady() const { return _softImageReady.load(); }
  unsigned int GetSoftTexture() const { return _softTexture; }
  KXTexture2DOGL const& GetFrameCopy() const { return _frameCopy; }
  KX3DPainter* GetSoftPainter() { return _soft.get(); }
  Resources& GetResources() { return _resources; }
  KXTransform3 const& GetViewMatrix() const { return _view; }
  int GetInvertedLocal() const { return _invertedLocal; }
  /// Whether the last material applied mixes in a reflection map.
  bool IsReflecting() const { return _reflecting; }
  R<KXObject> const& GetLocation() const { return _location; }
  [[nodiscard]] int MakeCurrent() { return _context.MakeCurrent(); }

  /// The fade's clock in milliseconds (GetTickCount); tests put a fake one.
  static KXInteger (*_fadeClock)();
  /// Set by tests to stand for the driver's extension list in GetAvailability.
  static char const* _fakeExtensions;
  /// Set by tests: when not negative, stands for the combine3 flag.
  static int _fakeCombine3;

 private:
  int _Init(bool offscreen);
  int _Draw3DInner(int quality, R<KX3DScene> const& scene, KXTList<R<KX3DObject>> const& overlays,
                   R<KXObject> const& location);
  int _DrawSoft(int quality, R<KX3DScene> const& scene, KXTList<R<KX3DObject>> const& overlays, KXFloat distance,
                R<KXObject> const& location);
  void _DrawIndexLists(KX3DSceneIndex const& index, bool transparent, bool overlay);
  void _DrawPainted(KX3DSceneIndex const& index);
  int _ComposeSoft();

  KXContextAGL _context{0};
  R<KX3DMaterial> _material;
  ZMode _zMode = ZTestWrite;
  LoadingPolicy _loadingPolicy = LoadingDefault;
  RenderMode _renderMode = RenderFilled;
  Shadow _shadowMode = ShadowOn;
  KX3DMaterial _defaultMaterial;
  KXTList<KXPlane> _clipping;
  KXFloat _clippingValue = 0;
  KXTexture2DOGL _frameCopy;
  CullingMode _cullingMode = CullNone;
  int _invertedLocal = 0;
  KXTransform3 _view, _projection;
  R<KXObject> _location;
  std::unique_ptr<KX3DPainter> _soft;
  unsigned int _softTexture = kNoTexture;
  KXInteger _fadeStart = 0;
  std::atomic<bool> _softImageReady{false};
  /// Counts the software pictures made; the soft texture holds picture
  /// _softTextureGeneration.
  std::atomic<int> _softGeneration{0};
  int _softTextureGeneration = -1;
  Resources _resources;
  bool _paintingObjects = false;
  bool _reflecting = false;
  KXEventSource::CallbackID _modifiedCallback = 0;
  KXEventSource::CallbackID _sceneCallback = 0;
};
