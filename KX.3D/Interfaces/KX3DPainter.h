#pragma once
// KX3DPainter: the abstract real-time 3D painter through which every view,
// thumbnail and offscreen image draws a scene, and through which
// self-painting scene objects draw themselves (KX3DObjectPainted::Paint).
// The implementations (OpenGL with and without shaders, the software
// rasterizer) register with the painter factory (KXFactories.h) under their
// class names; this class holds what they share: the rendering parameters
// and the sun and ambient colours derived from them, the recoloured
// radiosity textures, the scene's environment objects, the viewport, the
// offscreen image of a scene, and the choice of the default painter class
// from the stored hardware report.
//
// A frame: BeginScene, the setters, Draw3D (or Clear3D), EndScene with the
// overlays. Operations returning int return 0, or 1 with the reason in the
// thread's error list.

#include <atomic>

#include "KX3DViewpoint.h"
#include "KX3DViewport.h"
#include "KXEvent.h"
#include "KXEventSource.h"
#include "KXPlane.h"
#include "KXPoint2.h"
#include "KXPoint3.h"
#include "KXTDictionary.h"
#include "KXTList.h"
#include "KXTransform3.h"
#include "KXUIColor.h"
#include "KXVector2.h"
#include "KXVector3.h"

class KX3DGeometry;
class KX3DGeometryModel;
class KX3DGeometryVisu;
class KX3DMaterial;
class KX3DMaterialShader;
class KX3DObject;
class KX3DScene;
class KX3DTexture;
class KXPlatView;
class KXSelectionSet;
class KXStream;
class KXUIImageData;
class KXUIPainter;
class KXXmlDom;

/// The drawing pass a painter runs; the scene index stores it in the
/// material shader, whose kinds may draw differently per pass.
enum DrawPass : KXInteger {
  DrawPassCamera = 1,      // normal drawing, seen from the camera
  DrawPassSunCasters = 3,  // the shadow casters, seen from the sun (its depth map)
};

/// 1 while the benchmark repeats frames, 0 otherwise: a painter may skip work
/// that only serves the display of a frame. The benchmark's report thread
/// writes it while an offscreen swap may read it.
extern std::atomic<int> KX3DPainter_BenchOnly;

class KX3DPainter : public KXEventSource {
  KX_DECLARE_TYPE()

 public:
  /// Off or on; the painters accept it and change nothing.
  enum AntiAliasing : KXInteger { AntiAliasingOff = 0, AntiAliasingOn = 1 };
  /// 0 draws every object; 1 culls with the scene's visibility cells.
  enum CullingMode : KXInteger { CullNone = 0, CullCells = 1 };
  /// 0 filled polygons; 1 polygon outlines only.
  enum RenderMode : KXInteger { RenderFilled = 0, RenderWire = 1 };
  /// Depth handling of what is drawn next.
  enum ZMode : KXInteger {
    ZTestWrite = 0,  // depth test and depth write
    ZTest = 1,       // depth test without depth write
    ZNone = 2,       // neither
  };
  /// Stored by the OpenGL painters; nothing depends on its value.
  enum LoadingPolicy : KXInteger { LoadingDefault = 0 };
  /// 0 shadows drawn; 1 no shadows.
  enum Shadow : KXInteger { ShadowOn = 0, ShadowOff = 1 };
  /// Passed by the view to EndScene; unused by the painters.
  enum Effect : KXInteger { EffectNone = 0, EffectOne = 1 };
  /// 0 unlit: surfaces show their material colour; 1 lit: the material
  /// colour times the sun colour and the cosine to the sun, plus ambient.
  enum LightningMode : KXInteger { Unlit = 0, Lit = 1 };

  /// The ten user-adjustable lighting values, in record order. Their file
  /// form (".KXLights") is an XML element "RenderingParameters" with one
  /// attribute per value.
  struct RenderingParameters {
    KXFloat contrast = 1.2f;   // "Contrast": exponent applied to lit frames
    KXFloat ambiantH = 0;      // "AmbiantH": hue of the sky light, degrees
    KXFloat ambiantS = 0;      // "AmbiantS": its saturation, 0..1
    KXFloat ambiantL = 1;      // "AmbiantL": its strength
    KXFloat sunH = 0;          // "SunH": hue of the sunlight, degrees
    KXFloat sunS = 0;          // "SunS"
    KXFloat sunL = 1;          // "SunL"
    KXFloat radiosityI = 1;    // "RadiosityI": strength of the light of openings
    KXFloat radiosityD = 1;    // "RadiosityD": ambient weight where openings light
    KXFloat radiosityA = 1;    // "RadiosityA": ambient weight of radiosity maps

    /// Writes the file form: 0, or 1 with the stream's error.
    [[nodiscard]] int Stream(KXStream& stream) const;
    /// Reads the file form: each value from the root's attribute of the same
    /// name (whatever the root is called), 0 when absent. 0, or 1 with the
    /// parser's error and the values unchanged.
    [[nodiscard]] int Unstream(KXStream& stream);
    /// All ten values equal (a value that is not a number never equals).
    bool operator==(RenderingParameters const& other) const;
  };

  /// A quality level: the delay before it is drawn and whether it is drawn
  /// on the view's background drawing thread.
  struct QualityLevel {
    KXFloat delay = 1.5f;
    int background = 0;
  };

  /// A vertex of an immediate fan: position, normal, texture coordinates.
  struct TexturedVertex {
    KXFloat x = 0, y = 0, z = 0;
    KXFloat nx = 0, ny = 0, nz = 0;
    KXFloat u = 0, v = 0;
  };

  /// An overlay composed over the 3D image by EndScene.
  struct Widget {
    R<KXObject> overlay;
    KXFloat x0 = 1, y0 = 1, x1 = -1, y1 = -1;
    /// Below 1e-12 the widget is not drawn.
    KXFloat opacity = 1;
    int order = 0;
    /// -1, 0 or 1 by increasing order (signed); the third argument is unused.
    static int SortCompare(Widget const& a, Widget const& b, R<KXObject> const& unused);
  };

  /// "KX3DPainter::TextureLoaded", "KX3DPainter::NeedFullDraw",
  /// "KX3DPainter::NeedCompose".
  static KXEvent const TextureLoaded;
  static KXEvent const NeedFullDraw;
  static KXEvent const NeedCompose;

  /// Listens to the scene-change notification ModifiedScene, which empties
  /// the recoloured radiosity cache.
  KX3DPainter();
  /// Deletes the cached textures.
  ~KX3DPainter() override;
  KX3DPainter(KX3DPainter const&) = delete;
  KX3DPainter& operator=(KX3DPainter const&) = delete;

  // ---- What every painter provides.

  /// Binds the painter to a view; binding the same view again changes nothing.
  [[nodiscard]] virtual int Init(KXPlatView* view) = 0;
  /// Binds the painter to a pixel buffer: after EndScene the frame is there.
  [[nodiscard]] virtual int Init(R<KXUIImageData> const& image) = 0;
  virtual void SetAntiAliasing(AntiAliasing mode) = 0;
  /// Each returns the previous mode.
  virtual CullingMode SetCullingMode(CullingMode mode) = 0;
  virtual RenderMode SetRenderMode(RenderMode mode) = 0;
  /// Applies at once to the following draw calls; returns the previous mode.
  virtual ZMode SetZMode(ZMode mode) = 0;
  virtual void SetLoadingPolicy(LoadingPolicy policy) = 0;
  virtual void SetShadow(Shadow shadow) = 0;
  /// 1 when the painter can draw shadows.
  virtual int GetShadow() = 0;
  /// The shadow maps are computed again on the next frame.
  virtual void InvalidateShadow() = 0;
  /// The material of the following immediate draw calls: 0 or 1.
  [[nodiscard]] virtual int SetMaterial(R<KX3DMaterial> const& material) = 0;
  /// The current material.
  virtual R<KX3DMaterial> GetMaterial() = 0;
  /// The plane of the floor mirror used for reflections.
  virtual void SetMirror(KXPlane const& plane) = 0;
  /// Cutting planes applied to Draw3D, with a value that accompanies them.
  virtual void SetClipping(KXTList<KXPlane> const& planes, KXFloat value) = 0;
  /// Draws count points as one connected line with the current material,
  /// under the transform when it is not null: 0 or 1.
  [[nodiscard]] virtual int Draw3DPolyline(KXPoint3 const* points, int count, KXTransform3 const* transform) = 0;
  /// Draws a fan of triangleCount triangles over triangleCount + 2 vertices:
  /// 0 or 1.
  [[nodiscard]] virtual int Draw3DFan(TexturedVertex const* vertices, int triangleCount,
                                      KXTransform3 const* transform) = 0;
  /// Draws a drawable mesh that is kept in no cache: 0 or 1.
  [[nodiscard]] virtual int Draw3DGeometryOnce(KX3DGeometryVisu const& geometry, KXTransform3 const* transform) = 0;
  /// Converts the model to single precision and draws it with the form
  /// above: its result.
  [[nodiscard]] virtual int Draw3DGeometryOnce(KX3DGeometryModel const& geometry, KXTransform3 const* transform);
  /// Draws a scene geometry (the painter may cache its drawable form keyed
  /// by the geometry): 0 or 1.
  [[nodiscard]] virtual int Draw3DGeometry(R<KX3DGeometry> const& geometry, KXTransform3 const* transform) = 0;
  /// Draws the scene at a quality level (0 to GetQualityLevels()) with the
  /// extra objects, seen from the visibility cell (may be empty); the float
  /// is unused by the painters. 0 or 1.
  [[nodiscard]] virtual int Draw3D(int quality, R<KX3DScene> const& scene, KXTList<R<KX3DObject>> const& objects,
                                   KXFloat distance, R<KXObject> const& cell) = 0;
  /// Starts a frame; fails when nothing is bound.
  [[nodiscard]] virtual int BeginScene() = 0;
  /// Fills colour and depth with the background.
  [[nodiscard]] virtual int Clear3D() = 0;
  /// Composes the widgets in list order over the frame and presents it.
  [[nodiscard]] virtual int EndScene(Effect effect, KXTList<Widget> const& widgets,
                                     KX3DViewpoint const& viewpoint) = 0;
  /// Releases every cached drawable, texture and GPU resource.
  virtual void FlushCache() = 0;
  /// A 2D painter that renders text for this painter, or empty.
  virtual R<KXUIPainter> GetFontRendering() = 0;
  /// Screen position of a point under the last frame's viewpoint; the depth
  /// too when the pointer is not null.
  virtual KXPoint2 Project(KXPoint3 const& point, KXFloat* depth) const = 0;

  // ---- What a painter may change; the base behaviour is given.

  /// Delay and background flag of a level: 1.5 s, 0.
  virtual int GetQualityLevel(int level, QualityLevel& out);
  /// The highest quality level: 0.
  virtual int GetQualityLevels();
  /// Asks a running Draw3D to stop early: nothing.
  virtual void Interrupt();
  /// Adds a description of the drawing engine to a "GPUReport" element: 0,
  /// nothing added.
  virtual int GetBenchDescription(KXXmlDom& report);
  /// 0 when the painter can run here; the base records
  /// "KX3DPainter.NotAvailable" and returns 1.
  [[nodiscard]] virtual int GetAvailability();
  /// The visual quality grade: 0, returns 0.
  virtual int GetBenchQuality(int& grade, KXXmlDom const& report);
  /// Draws each camera of the calibration scene ("Calibration.kx3") at
  /// 128 x 128 with the outside light preset and compares the picture with
  /// the reference "Calibration/<class>/<camera>.png" (cameras without one
  /// are skipped): 0 when all match, 1 with
  /// "KX3DPainterEvaluateStatus.ImageDifference" and the pictures that did
  /// not match by camera name, or 1 with the error of the scene, a frame or
  /// a comparison.
  [[nodiscard]] virtual int GetBenchCertification(KXTDictionary<KXString, R<KXUIImageData>>& differences);
  /// The frames per second of the 27-sphere scene at 800 x 600 over one
  /// second, the first frame's figure set as "FirstDrawFPS" on element: 0,
  /// or 1 with the error of a failed frame. KX3DPainter_BenchOnly is 1
  /// during the timed loop and 0 again on every exit.
  [[nodiscard]] virtual int GetBenchFPS(float& fps, KXXmlDom& element);
  /// Whether a picture matches its reference (similarity at least 0.9, as
  /// it is or flipped upside down; the picture is left flipped then): 0 with
  /// matched set, or 1 with "ImageCompare.NotSameSize".
  /// Computes the spheres of a scene read from a file, whose groups keep none.
  static void _PrepareCalibrationScene(KX3DScene& scene);
  [[nodiscard]] static int _MatchCalibration(KXUIImageData& reference, KXUIImageData& picture, bool& matched);
  /// A performance level: above 99, the costly painted environment objects
  /// (outdoor ground, environment cube) do not paint themselves. The base
  /// answers 0.
  virtual int GetPerformanceFilter();
  /// Keeps the last 3D image so that overlays can be recomposed without
  /// redrawing: 0 when supported; the base returns 1.
  virtual int Cache3DToRenderTarget();
  /// A painter that draws into its own memory: unbinds it and draws at that
  /// size from now on. The base records "KX3DPainter.NoSurface" and returns 1.
  [[nodiscard]] virtual int SetSurface(KXVector2 const& size);
  /// The colour buffer of the last frame drawn into memory; null for the base.
  virtual KXUIImageData* GetFrameBufferIFN();

  // ---- State shared by every painter.

  void SetBackground(KXUIColor const& colour) { _background = colour; }
  KXUIColor GetBackground() const { return _background; }
  /// Copies the six values: 0.
  int SetViewport(KX3DViewport const& viewport) {
    _viewport = viewport;
    return 0;
  }
  KX3DViewport GetViewport() const { return _viewport; }
  void SetSelectionSet(R<KXSelectionSet> const& selection) { _selectionSet = selection; }
  R<KXSelectionSet> GetSelectionSet() const { return _selectionSet; }
  /// The material shader consulted while drawing (not owned).
  void SetMaterialShader(R<KX3DMaterialShader> const& shader) { _materialShader = shader; }
  R<KX3DMaterialShader> GetMaterialShader() const { return _materialShader; }
  /// The object drawn behind the scene (sky, environment cube): 0.
  int SetEnvFar(R<KX3DObject> const& object) {
    _envFar = object;
    return 0;
  }
  /// The object drawn around the scene (ground): 0.
  int SetEnvNear(R<KX3DObject> const& object) {
    _envNear = object;
    return 0;
  }
  R<KX3DObject> GetEnvFar() const { return _envFar; }
  R<KX3DObject> GetEnvNear() const { return _envNear; }
  LightningMode GetLightningMode() const { return _lightningMode; }
  void SetLightningMode(LightningMode mode) { _lightningMode = mode; }
  /// Whether long computations may stop when IsInterrupted says so.
  int GetInterruptible() const { return _interruptible; }
  void SetInterruptible(int interruptible) { _interruptible = interruptible; }
  /// Whether the current drawing should stop: the base always answers 0.
  int IsInterrupted() const { return 0; }

  // ---- Lighting.

  /// The sun direction, from the sun towards the scene (z negative while the
  /// sun is up).
  KXVector3 GetSunLight() const { return _sunDirection; }
  /// Stores the direction and derives the sun and ambient colours from it
  /// and the current parameters (the low sun reddens both).
  void SetSunLight(KXVector3 const& direction);
  /// The derived colours, red, green, blue fractions.
  KXVector3 GetSunColor() const { return _sunColor; }
  KXVector3 GetAmbientColor() const { return _ambientColor; }
  RenderingParameters const& GetRenderingParameters() const { return _parameters; }
  /// Nothing when the ten values are the current ones; otherwise empties
  /// the radiosity cache and copies them. Call SetSunLight after it.
  void SetRenderingParameters(RenderingParameters const& parameters);
  /// The radiosity texture recoloured for the current lighting, made once
  /// per source until the cache is emptied (by new parameters or a scene
  /// change; the intensity of later calls does not count): 0 with result
  /// set (empty for an empty source), or 1 when the source's image cannot
  /// be decoded or the recoloured one cannot be encoded.
  [[nodiscard]] int GetTransformedRadiosity(R<KX3DTexture> const& source, KXFloat intensity,
                                            R<KX3DTexture>& result);
  /// Number of recoloured textures held.
  KXInteger GetTransformedRadiosityCount() const { return _radiosityCache.GetCount(); }

  // ---- Offscreen images.

  /// Draws the scene once into image (created by the caller at the wanted
  /// size) with a new painter of the class: the inside light preset when
  /// cell is not empty, else the outside one. 0 when the image holds the
  /// picture; 1 for a class that is not registered (the painter's
  /// error otherwise).
  [[nodiscard]] static int CreateImage(R<KX3DScene> const& scene, KXTList<KXPlane> const& clipping,
                                       KXUIImageData& image, KXString const& painterClass, int quality,
                                       R<KX3DMaterialShader> const& shader, R<KXObject> const& cell);
  /// The same without cutting planes.
  [[nodiscard]] static int CreateImage(R<KX3DScene> const& scene, KXUIImageData& image,
                                       KXString const& painterClass, int quality, R<KX3DMaterialShader> const& shader,
                                       R<KXObject> const& cell);
  /// Draws the scene into image with this painter: white background, the
  /// scene's sun, shadows, a mirror under the scene, the viewport of the
  /// image, the scene's viewpoint. A negative quality draws the highest
  /// level. An empty scene gives 0 and leaves the image untouched.
  [[nodiscard]] int _CreateImage(R<KX3DScene> const& scene, KXTList<KXPlane> const& clipping, KXUIImageData& image,
                                 int quality, R<KX3DMaterialShader> const& shader, R<KXObject> const& cell);

  // ---- The default painter class.

  /// From the stored hardware report ("GPUBench" children): the certified,
  /// available painter that runs fastest, or with the best quality grade
  /// when it and the best so far both run above 15 frames per second;
  /// "KX3DPainterSoft" when none qualifies.
  static KXString GetDefaultClass(KXXmlDom const& report);
  /// The same from the reporting service's stored report, "KX3DPainterSoft"
  /// when it cannot be had.
  static KXString GetDefaultClass();

  /// Empties the recoloured radiosity cache, whatever the event.
  void OnModifiedScene(R<KXObject> const& sender, KXEvent const& event, R<KXObject> const& argument);

  KXEvent GetTextureLoadedEvent() const { return TextureLoaded; }
  KXEvent GetNeedFullDrawEvent() const { return NeedFullDraw; }
  KXEvent GetNeedComposeEvent() const { return NeedCompose; }

 protected:
  void _EmptyRadiosityCache();

  RenderingParameters _parameters;
  int _interruptible = 1;
  R<KX3DMaterialShader> _materialShader;
  R<KXSelectionSet> _selectionSet;
  KXUIColor _background{0};
  KXVector3 _sunDirection{0, 0, 0};
  KXVector3 _sunColor{0, 0, 0};
  KXVector3 _ambientColor{0, 0, 0};
  R<KX3DObject> _envFar;
  R<KX3DObject> _envNear;
  LightningMode _lightningMode = Lit;
  KX3DViewport _viewport{0, 0, 1, 1, -1, -1};
  /// Source texture to its recoloured copy, which the painter owns.
  KXTDictionary<R<KX3DTexture>, R<KX3DTexture>> _radiosityCache;

 private:
  KXEventSource::CallbackID _sceneCallback = 0;
};

/// The share of matching pixels of two images of one size (a pixel differs
/// when its red, green and blue bytes differ by 25 or more in all; opacity
/// is not compared; two empty images give 1): 0, or 1 with
/// "ImageCompare.NotSameSize" and similarity 0.
[[nodiscard]] int KX3DPainterImageCompare(KXUIImageData& a, KXUIImageData& b, KXFloat& similarity);
