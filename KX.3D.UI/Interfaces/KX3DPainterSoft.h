#pragma once
// KX3DPainterSoft: the 3D painter that draws without a graphics card, with
// the software rasterizers. It is bound to a view (frames are presented
// through Invalidate and RenderNow, the view's listener drawing GetBuffer),
// to a pixel buffer (frames are copied into it) or to a bare surface
// (SetSurface, read back with GetFrameBuffer). EndScene composes the
// overlays over the frame from one cached picture per overlay, painted again
// only when the overlay asks. It caches the drawable form of geometries,
// mip-map chains of textures and cube maps until FlushCache, a geometry's
// modification event, or destruction.
//
// Registered with the painter factory as "KX3DPainterSoft".

#include <atomic>
#include <cstdint>
#include <memory>

#include "KX3DPainter.h"
#include "KX3DRasterizerRendering.h"
#include "KX3DSceneIndex.h"
#include "KX3DGeometryVisu.h"
#include "KX3DViewpoint.h"
#include "KXCriticalSection.h"
#include "KXTDictionary.h"
#include "KXTList.h"
#include "KXTransform3.h"
#include "KXUIImage.h"
#include "KXUIImageData.h"
#include "KXUIImageMipmap.h"

class KX3DCubeMap;
class KX3DGeometry;
class KX3DGeometryVisu;
class KX3DOverlay;
class KX3DTexture;
class KXStreamCursor;

class KX3DPainterSoft : public KX3DPainter {
  KX_DECLARE_TYPE()

 public:
  /// Largest surface, in pixels: the pixel index is an int, and a frame
  /// holds a colour, a depth and a frame picture of this size.
  static constexpr int64_t kMaxSurfacePixels = int64_t(1) << 26;

  struct TextureMipMap {
    KXObjectCounterHandler<KXUIImageMipmap> mipmap;
  };
  struct TextureMipMapI : TextureMipMap {
    KXInteger contentID = 0;
  };
  struct OverlayCache {
    R<KXUIImage> image;
  };

  KX3DPainterSoft();
  ~KX3DPainterSoft() override;

  // ---- Bindings and frames.
  int Init(KXPlatView* view) override;
  int Init(R<KXUIImageData> const& buffer) override;
  /// Forgets the view and the buffer, drops the frame picture and draws at
  /// that size from now on: 0, or 1 with "SetSurface.TooLarge".
  [[nodiscard]] int SetSurface(KXVector2 const& size) override;
  int BeginScene() override;
  int Clear3D() override;
  int EndScene(Effect effect, KXTList<Widget> const& widgets, KX3DViewpoint const& viewpoint) override;
  /// The colour buffer of the last frame.
  KXUIImageData& GetFrameBuffer() { return _colourBuffer; }
  KXUIImageData* GetFrameBufferIFN() override { return &_colourBuffer; }
  /// The last frame with its overlays, as the view shows it.
  R<KXUIImage> GetBuffer() { return R<KXUIImage>(&_frameImage); }
  KXVector2 GetSurfaceSize() const { return KXVector2(_surfaceWidth, _surfaceHeight); }

  // ---- Settings.
  void SetAntiAliasing(AntiAliasing) override {}
  CullingMode SetCullingMode(CullingMode mode) override;
  RenderMode SetRenderMode(RenderMode) override { return RenderFilled; }
  ZMode SetZMode(ZMode mode) override;
  void SetLoadingPolicy(LoadingPolicy) override {}
  void SetShadow(Shadow shadow) override { _shadowMode = shadow; }
  int GetShadow() override { return 1; }
  void InvalidateShadow() override {}
  int SetMaterial(R<KX3DMaterial> const& material) override;
  R<KX3DMaterial> GetMaterial() override { return _material; }
  void SetMirror(KXPlane const&) override {}
  void SetClipping(KXTList<KXPlane> const& planes, KXFloat) override;

  // ---- Drawing.
  int Draw3DPolyline(KXPoint3 const* points, int count, KXTransform3 const* transform) override;
  int Draw3DFan(TexturedVertex const* vertices, int triangleCount, KXTransform3 const* transform) override;
  using KX3DPainter::Draw3DGeometryOnce;
  int Draw3DGeometryOnce(KX3DGeometryVisu const& geometry, KXTransform3 const* transform) override;
  int Draw3DGeometry(R<KX3DGeometry> const& geometry, KXTransform3 const* transform) override;
  int Draw3D(int quality, R<KX3DScene> const& scene, KXTList<R<KX3DObject>> const& objects, KXFloat distance,
             R<KXObject> const& cell) override;
  KXPoint2 Project(KXPoint3 const& point, KXFloat* depth) const override;

  // ---- Caches.
  void FlushCache() override;
  /// The drawable form of a geometry (a shared empty one for none), valid
  /// until the geometry changes or the cache is flushed.
  R<KX3DGeometryVisu> GetGeometry(R<KX3DGeometry> const& geometry);
  /// The mip-map chain of a texture, keyed by its address, else its stream,
  /// else its image (made again when the image's content changed); empty
  /// when it has no pixels.
  R<KXUIImageMipmap> GetTextureMipMap(R<KX3DTexture> const& texture);
  /// The cube map of that name, loaded once; empty when it cannot be.
  R<KX3DCubeMap> GetCubeMap(KXString const& name);
  KXInteger GetGeometryCacheCount() const { return _geometryCache.GetCount(); }
  KXInteger GetOverlayCacheCount() const { return _overlayCache.GetCount(); }

  // ---- What the view asks.
  R<KXUIPainter> GetFontRendering() override { return R<KXUIPainter>(); }
  int GetQualityLevel(int level, QualityLevel& out) override;
  int GetQualityLevels() override { return 2; }
  void Interrupt() override { _interrupt.store(1); }
  int GetBenchDescription(KXXmlDom& report) override;
  int GetBenchQuality(int& grade, KXXmlDom const& report) override;
  int GetPerformanceFilter() override { return _performance.load(); }

  // ---- The scene pass.
  /// A vertex in world space, as the near-plane split cuts it.
  struct WorldVertex {
    KXPoint3 position;
    KXVector3 normal{0, 0, 0};
    KXPoint2 uv1, uv2;
  };
  /// The part of a triangle on the kept side of the plane (signed value at
  /// most 0), as triangles appended to out three vertices each, in the
  /// input's winding: none, the triangle, one triangle or two.
  static void SplitTriangle(KXPlane const& plane, WorldVertex const& a, WorldVertex const& b, WorldVertex const& c,
                            KXTList<WorldVertex>& out);
  /// The point of the segment on the plane; the normal renormalised.
  static void SplitEdge(KXPlane const& plane, WorldVertex const& p, WorldVertex const& q, WorldVertex& out);
  /// The screen vertex of a vertex under the pass flags (1 lit colours, 2
  /// reflection directions, 4 texture coordinates).
  KX3DRasterizer::Vertex VertexShader(unsigned flags, uint32_t colour, KXTransform3 const& projection,
                                      KXTransform3 const& view, KXTransform3 const& model,
                                      KX3DGeometryVisu::Vertex const& vertex, KXPoint2 const* uv1,
                                      KXPoint2 const* uv2, KXPoint3 const& eye) const;
  /// Texture 2 becomes the radiosity map, placed by the transform. 0.
  int SetRadiosity(R<KX3DTexture> const& texture, KXTransform3 const& transform);
  /// One pass of the scene into the rasterizer: the environment (with a
  /// scene), the buckets, painted objects, the extra objects over it all, the
  /// selection outlines. Pass flags: 1 lit vertex colours, 2 reflections, 4
  /// texture coordinates, 8 depth only. 0, or 1 when the extra depth buffer
  /// cannot be made.
  [[nodiscard]] int DrawRasterize(KX3DRasterizer& r, int flags, KX3DSceneIndex const& index,
                                  KX3DViewpoint const& viewpoint, KX3DViewport const& viewport, KXFloat zNear,
                                  KXFloat zFar, KX3DScene* scene, KX3DSceneIndex const* extra);
  /// The sub-pixel offset of sample s of a q x q frame: columns of samples
  /// first, (g / q, h / q) for s = g q + h.
  static void SampleOffset(int quality, int sample, KXFloat& dx, KXFloat& dy);
  /// The offsets the last quality frame drew its samples at, in order.
  KXTList<KXPoint2> const& GetLastSampleOffsets() const { return _lastSampleOffsets; }

  /// Scene-change listeners: a geometry changed (its drawable form goes);
  /// a scene changed (its visibility cells are invalidated).
  void OnModified(R<KXObject> const& sender, KXEvent const& event, R<KXObject> const& argument);
  void OnFlush(R<KXObject> const& sender, KXEvent const& event, R<KXObject> const& argument);

 private:
  void _DropFrameImage();
  int Draw3DGeometryVisu(R<KX3DGeometryVisu> const& cached, bool cull);
  int Draw3DGeometryVisu(KX3DGeometryVisu const* direct, R<KX3DGeometryVisu> const& cached, bool cull);
  int Draw3DObject(R<KX3DObject> const& object, R<KX3DMaterial> const& material);
  int DrawBucket(KX3DSceneIndex const& index, int bucket, bool radiosity, bool ownReflection, bool cullAllowed);
  void DrawOutline(KXUIImageData& colour, KX3DSceneIndex::Occurence const& occurence);
  int DrawQuality(int quality, KX3DScene& scene, KX3DSceneIndex const& index, KX3DSceneIndex const& extra,
                  KX3DViewpoint const& viewpoint, KX3DViewport const& viewport, KXFloat zNear, KXFloat zFar,
                  bool inCell);

  // The steps of the geometry path: the vertices shaded and coded against
  // the clipping planes, a triangle culled or drawn, a triangle cut by the
  // near plane.
  struct VertexScratch;
  static VertexScratch& _ThreadScratch();
  int _ShadeVertices(KX3DGeometryVisu const& visu, VertexScratch& scratch);
  void _EmitTriangle(KX3DRasterizer::Vertex const& a, KX3DRasterizer::Vertex const& b,
                     KX3DRasterizer::Vertex const& c, bool cull, bool mirrored);
  void _DrawNearSplit(KX3DGeometryVisu const& visu, VertexScratch const& scratch, int const* indices,
                      KXPlane const& nearPlane, KXTList<WorldVertex>& split, bool cull, bool mirrored);
  // The steps of a scene pass besides the buckets.
  void _DrawEnvironment(KX3DRasterizer& r, KX3DScene& scene, KX3DViewpoint const& viewpoint,
                        KX3DViewport const& viewport);
  void _DrawPainted(KX3DRasterizer& r, KX3DSceneIndex const& from, int zMode);
  int _DrawExtra(KX3DRasterizer& r, KX3DSceneIndex const& extra);
  // The steps of a quality frame's samples: the passes, then the shading
  // with the sun's shadow into the sums.
  struct QualityFrame;
  int _DrawSamplePasses(QualityFrame& frame, KX3DScene& scene, KX3DSceneIndex const& index,
                        KX3DSceneIndex const& extra, KXFloat zNear, KXFloat zFar, KXFloat dx, KXFloat dy);
  int _ShadeSample(QualityFrame& frame, int sample);
  uint32_t _SunShade(QualityFrame const& frame, uint32_t colour, KXFloat z, KXVector3 const& ray) const;
  [[nodiscard]] static int _CheckSurface(int width, int height, char const* key);

  int _reflectionsAllowed = 0;
  std::atomic<int> _performance{0};
  std::atomic<int> _interrupt{0};
  KXPlatView* _view = nullptr;
  R<KXUIImageData> _boundBuffer;
  KXUIImage _frameImage;
  KXUIImageData _colourBuffer;
  KXUIImageData _depthBuffer;
  std::unique_ptr<KX3DRasterizerRendering> _screen;
  KXFloat _surfaceWidth = 0, _surfaceHeight = 0;
  KXTDictionary<KXString, R<KX3DCubeMap>> _cubeMapCache;
  KXTransform3 _radiosityTransform;
  R<KX3DTexture> _radiosityTexture;
  Shadow _shadowMode = ShadowOn;
  KX3DRasterizer* _rasterizer = nullptr;
  int _passFlags = 0;
  uint32_t _colour = 0;
  R<KX3DMaterial> _material;
  KXTransform3 _view3, _projection, _model;
  CullingMode _culling = CullNone;
  KXTList<KXPlane> _clipping;
  KX3DViewpoint _drawingViewpoint;
  KXTDictionary<R<KX3DGeometry>, R<KX3DGeometryVisu>> _geometryCache;
  KXCriticalSection _section;
  KXTDictionary<KXString, TextureMipMap> _texturesByName;
  KXTDictionary<R<KXStreamCursor>, TextureMipMap> _texturesByStream;
  KXTDictionary<R<KXUIImage>, TextureMipMapI> _texturesByImage;
  KXTDictionary<R<KX3DOverlay>, OverlayCache> _overlayCache;
  R<KXUIImageMipmap> _texture1Hold, _texture2Hold;
  R<KX3DCubeMap> _cubeMapHold;
  KXTList<KXPoint2> _lastSampleOffsets;
  KXEventSource::CallbackID _modifiedCallback = 0;
  KXEventSource::CallbackID _flushCallback = 0;
};
