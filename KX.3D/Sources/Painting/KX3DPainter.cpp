#include "KX3DPainter.h"

#include <cmath>
#include <memory>

#include "KX3DCellManager.h"
#include "KX3DEvents.h"
#include "KX3DGeometryModel.h"
#include "KX3DGeometryVisu.h"
#include "KX3DQueries.h"
#include "KX3DScene.h"
#include "KX3DSceneLocation.h"
#include "KX3DTexture.h"
#include "KXBox.h"
#include "KXCryptoSHA256.h"
#include "KXError.h"
#include "KXFactories.h"
#include "KXSelectionSet.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamBufferRsc.h"
#include "KXSystemReport.h"
#include "KXUIImageData.h"
#include "KXXmlDom.h"
#include "KXXmlParser.h"

KX_DEFINE_TYPE(KX3DPainter, KXEventSource)

KX_EVENT_DEFINE(KX3DPainter, TextureLoaded);
KX_EVENT_DEFINE(KX3DPainter, NeedFullDraw);
KX_EVENT_DEFINE(KX3DPainter, NeedCompose);

std::atomic<int> KX3DPainter_BenchOnly{0};

namespace {

char const kSource[] = "KX.3D/Sources/Painting/KX3DPainter";

// The attributes of the light-settings file in the order they are written
// ("RadiosityA" before "RadiosityD", unlike the record), with their members.
struct LightAttribute {
  char16_t const* name;
  KXFloat KX3DPainter::RenderingParameters::*value;
};
LightAttribute const kLightAttributes[] = {
    {u"Contrast", &KX3DPainter::RenderingParameters::contrast},
    {u"AmbiantH", &KX3DPainter::RenderingParameters::ambiantH},
    {u"AmbiantS", &KX3DPainter::RenderingParameters::ambiantS},
    {u"AmbiantL", &KX3DPainter::RenderingParameters::ambiantL},
    {u"SunH", &KX3DPainter::RenderingParameters::sunH},
    {u"SunS", &KX3DPainter::RenderingParameters::sunS},
    {u"SunL", &KX3DPainter::RenderingParameters::sunL},
    {u"RadiosityI", &KX3DPainter::RenderingParameters::radiosityI},
    {u"RadiosityA", &KX3DPainter::RenderingParameters::radiosityA},
    {u"RadiosityD", &KX3DPainter::RenderingParameters::radiosityD},
};

// The red, green, blue fractions of the colour of a hue and saturation at
// lightness 0.5, as the colour conversion truncates them.
KXVector3 HueColour(KXFloat hue, KXFloat saturation) {
  KXUIColor const c = KXUIColor::FromHSL(1, hue, saturation, 0.5f);
  return {c.GetRed() / 255.0f, c.GetGreen() / 255.0f, c.GetBlue() / 255.0f};
}

KXUInteger Byte(KXFloat value) {
  if (!(value > 0)) return 0;
  return static_cast<KXUInteger>((value < 1 ? value : 1) * 255);
}

}  // namespace

// ---- Rendering parameters.

int KX3DPainter::RenderingParameters::Stream(KXStream& stream) const {
  KXXmlDom dom;
  dom.name = KXString(u"RenderingParameters");
  for (LightAttribute const& a : kLightAttributes) dom.attributes.Set(KXString(a.name), KXString::Format(this->*a.value));
  return KXXmlParser::Stream(dom, stream, 0, 1);
}

int KX3DPainter::RenderingParameters::Unstream(KXStream& stream) {
  KXXmlDom dom;
  if (KXXmlParser::Parse(stream, dom)) return 1;
  for (LightAttribute const& a : kLightAttributes) this->*a.value = dom.GetAttribute(KXString(a.name)).ToFloat();
  return 0;
}

bool KX3DPainter::RenderingParameters::operator==(RenderingParameters const& o) const {
  for (LightAttribute const& a : kLightAttributes)
    if (!(this->*a.value == o.*a.value)) return false;
  return true;
}

// ---- Construction.

KX3DPainter::KX3DPainter() {
  _sceneCallback = KX3DEvents::AddCallback(R<KXObject>(this), KX3DEvents::Kind(&KX3DEvents::ModifiedScene),
                                           KXEventSource::Fn(&KX3DPainter::OnModifiedScene));
}

KX3DPainter::~KX3DPainter() {
  int found = 0;
  R<KXEventSource>* source =
      KX3DEvents::_GetEventSources().Get(KX3DEvents::Kind(&KX3DEvents::ModifiedScene), found);
  if (found && source->Get()) (*source)->RemoveCallback(_sceneCallback);
  _EmptyRadiosityCache();
}

void KX3DPainter::OnModifiedScene(R<KXObject> const&, KXEvent const&, R<KXObject> const&) { _EmptyRadiosityCache(); }

void KX3DPainter::_EmptyRadiosityCache() {
  for (KXInteger i = 0; i < _radiosityCache.GetCount(); ++i) delete _radiosityCache.ValueAt(i).Get();
  _radiosityCache.RemoveAll();
}

int KX3DPainter::Widget::SortCompare(Widget const& a, Widget const& b, R<KXObject> const&) {
  if (a.order < b.order) return -1;
  return a.order > b.order ? 1 : 0;
}

// ---- Base behaviour.

int KX3DPainter::Draw3DGeometryOnce(KX3DGeometryModel const& model, KXTransform3 const* transform) {
  KX3DGeometryVisu visu;
  for (KXInteger index : model.indices) visu.indices.Add(index);
  visu.triangleCount = model.triangleCount;
  for (KXInteger n : model.fanLengths) visu.fanLengths.Add(n);
  for (KXInteger n : model.stripLengths) visu.stripLengths.Add(n);
  for (KX3DGeometryModel::Vertex const& v : model.vertices) {
    KX3DGeometryVisu::Vertex out;
    out.position = KXPoint3(static_cast<KXFloat>(v.position.x), static_cast<KXFloat>(v.position.y),
                            static_cast<KXFloat>(v.position.z));
    out.normal = KXVector3(static_cast<KXFloat>(v.normal.x), static_cast<KXFloat>(v.normal.y),
                           static_cast<KXFloat>(v.normal.z));
    visu.vertices.Add(out);
  }
  for (KXDPoint2 const& p : model.uv1) visu.uv1.Add(KXPoint2(static_cast<KXFloat>(p.x), static_cast<KXFloat>(p.y)));
  for (KXDPoint2 const& p : model.uv2) visu.uv2.Add(KXPoint2(static_cast<KXFloat>(p.x), static_cast<KXFloat>(p.y)));
  return Draw3DGeometryOnce(visu, transform);
}

int KX3DPainter::GetQualityLevel(int, QualityLevel& out) {
  out = QualityLevel();
  return 0;
}

int KX3DPainter::GetQualityLevels() { return 0; }

void KX3DPainter::Interrupt() {}

int KX3DPainter::GetBenchDescription(KXXmlDom&) { return 0; }

int KX3DPainter::GetAvailability() {
  KXError::SetNonSystemError(kSource, __LINE__, "KX3DPainter.NotAvailable") << GetType().GetName();
  return 1;
}

int KX3DPainter::GetBenchQuality(int& grade, KXXmlDom const&) {
  grade = 0;
  return 0;
}

int KX3DPainter::GetPerformanceFilter() { return 0; }

int KX3DPainter::Cache3DToRenderTarget() { return 1; }

int KX3DPainter::SetSurface(KXVector2 const&) {
  KXError::SetNonSystemError(kSource, __LINE__, "KX3DPainter.NoSurface") << GetType().GetName();
  return 1;
}

KXUIImageData* KX3DPainter::GetFrameBufferIFN() { return nullptr; }

// ---- Lighting.

void KX3DPainter::SetRenderingParameters(RenderingParameters const& parameters) {
  if (parameters == _parameters) return;
  _EmptyRadiosityCache();
  _parameters = parameters;
}

void KX3DPainter::SetSunLight(KXVector3 const& direction) {
  _sunDirection = direction;
  KXFloat const h = -direction.z > 0 ? -direction.z : 0;
  KXFloat t = (h + 0.1f) * 6;
  KXFloat w1 = 1, w2 = 1;
  if (t > 1) {
    t = 1;
  } else {
    // A low sun reddens the light: w1 weakens blue, w2 green.
    w1 = 1 - 0.6f * t;
    w2 = 1 - 0.3f * t;
  }
  KXFloat const s = 0.1f + 0.4f * t;
  KXVector3 const ambient = HueColour(_parameters.ambiantH, _parameters.ambiantS);
  KXFloat const a = 2 * _parameters.ambiantL * s;
  _ambientColor = KXVector3(a * ambient.x, a * w2 * ambient.y, a * w1 * ambient.z);
  KXVector3 const sun = HueColour(_parameters.sunH, _parameters.sunS);
  KXFloat const l = _parameters.sunL * h;
  _sunColor = KXVector3(l * sun.x, l * w2 * sun.y, l * w1 * sun.z);
}

int KX3DPainter::GetTransformedRadiosity(R<KX3DTexture> const& source, KXFloat intensity, R<KX3DTexture>& result) {
  result = R<KX3DTexture>();
  if (!source) return 0;
  int found = 0;
  R<KX3DTexture> const* cached = _radiosityCache.Get(source, found);
  if (found && *cached) {
    result = *cached;
    return 0;
  }
  KXUIImageData image;
  if (source->GetImageData(image)) return 1;

  KXFloat const A = _parameters.radiosityA;
  KXVector3 const& sun = _sunColor;
  KXVector3 const& amb = _ambientColor;
  KXFloat k;
  KXVector3 offset;
  if (A > 0) {
    k = 1.8f * intensity;
    offset = KXVector3(0.7f * amb.x * A - 0.2f * sun.x, 0.7f * amb.y * A - 0.2f * sun.y, 0.7f * amb.z * A - 0.2f * sun.z);
  } else {
    k = 0.6f * intensity;
    offset = KXVector3(0.7f * amb.x - 0.2f * sun.x, 0.7f * amb.y - 0.2f * sun.y, 0.7f * amb.z - 0.2f * sun.z);
  }
  KXInteger const n = image.GetWidth() * image.GetHeight();
  KXUIColor* pixels = image.GetPixels();
  for (KXInteger i = 0; i < n; ++i) {
    KXUIColor const p = pixels[i];
    // Each channel clamped on its own, so a negative offset gives 0 rather
    // than borrowing from its neighbour.
    pixels[i] = KXUIColor::FromARGB(255, Byte(sun.x * k * (p.GetRed() / 255.0f) + offset.x),
                                    Byte(sun.y * k * (p.GetGreen() / 255.0f) + offset.y),
                                    Byte(sun.z * k * (p.GetBlue() / 255.0f) + offset.z));
  }
  auto* encoded = new KXStreamBufferMemory;
  if (image.SaveJPEG(*encoded, 0.8f) || encoded->SetPos64(0)) {
    delete encoded;
    return 1;
  }
  R<KX3DTexture> made(new KX3DTexture(R<KXStreamCursor>(encoded)));
  _radiosityCache.Set(source, made);
  result = made;
  return 0;
}

// ---- Offscreen images.

int KX3DPainter::CreateImage(R<KX3DScene> const& scene, KXTList<KXPlane> const& clipping, KXUIImageData& image,
                             KXString const& painterClass, int quality, R<KX3DMaterialShader> const& shader,
                             R<KXObject> const& cell) {
  std::unique_ptr<KX3DPainter> painter(KX3DPainterFactory(painterClass));
  if (!painter) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateImage.UnknownPainter") << painterClass;
    return 1;
  }
  RenderingParameters parameters;
  KXStreamBufferRsc preset;
  // A preset that cannot be read leaves the defaults.
  if (!preset.Open(KXString(cell ? u"Lights/Inside.KXLights" : u"Lights/Outside.KXLights")))
    (void)parameters.Unstream(preset);
  painter->SetRenderingParameters(parameters);
  return painter->_CreateImage(scene, clipping, image, quality, shader, cell) ? 1 : 0;
}

int KX3DPainter::CreateImage(R<KX3DScene> const& scene, KXUIImageData& image, KXString const& painterClass,
                             int quality, R<KX3DMaterialShader> const& shader, R<KXObject> const& cell) {
  KXTList<KXPlane> none;
  return CreateImage(scene, none, image, painterClass, quality, shader, cell);
}

int KX3DPainter::_CreateImage(R<KX3DScene> const& scene, KXTList<KXPlane> const& clipping, KXUIImageData& image,
                              int quality, R<KX3DMaterialShader> const& shader, R<KXObject> const& cell) {
  if (!scene) return 0;
  KXFloat const w = static_cast<KXFloat>(image.GetWidth()), h = static_cast<KXFloat>(image.GetHeight());
  SetAntiAliasing(AntiAliasingOn);
  if (Init(R<KXUIImageData>(&image))) return 1;

  SetBackground(KXUIColor(0xFFFFFFFFu));
  (void)SetRenderMode(RenderFilled);
  KX3DSceneLocation const defaultLocation;
  KX3DSceneLocation const* location = scene->location ? scene->location.Get() : &defaultLocation;
  SetSunLight(location->GetSunLightDirection());
  SetShadow(ShadowOn);
  SetMaterialShader(shader);

  KXBox box;
  KXTransform3 identity;
  (void)KX3DQueries::ComputeBox(scene->GetObject(), identity, box);
  SetMirror(KXPlane::Create(box.min, KXVector3(0, 0, 1)));

  // A selection of its own for the call, gone when it returns.
  KXSelectionSet selection;
  SetSelectionSet(R<KXSelectionSet>(&selection));
  struct ClearSelection {
    KX3DPainter* painter;
    ~ClearSelection() { painter->SetSelectionSet(R<KXSelectionSet>()); }
  } const clearSelection{this};
  _interruptible = 0;

  KX3DViewport const viewport = KX3DViewport::Whole(w, h);
  (void)SetViewport(viewport);
  R<KXObject> drawnCell;
  if (KX3DCellManager* cells = scene->cellManager.Get()) {
    (void)cells->SetScene(scene);
    (void)cells->SetViewpoint(scene->viewpoint, viewport, shader);
    drawnCell = cells->GetCurrentCell();
  }
  if (cell) drawnCell = cell;
  SetClipping(clipping, 0);

  if (BeginScene()) return 1;
  if (quality < 0) quality = GetQualityLevels();
  KXTList<R<KX3DObject>> const noObjects;
  if (Draw3D(quality, scene, noObjects, 0, drawnCell)) return 1;
  KXTList<Widget> const noWidgets;
  return EndScene(EffectNone, noWidgets, scene->viewpoint) ? 1 : 0;
}

int KX3DPainterImageCompare(KXUIImageData& a, KXUIImageData& b, KXFloat& similarity) {
  similarity = 0;
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) {
    KXError::SetNonSystemError(kSource, __LINE__, "ImageCompare.NotSameSize")
        << a.GetWidth() << a.GetHeight() << b.GetWidth() << b.GetHeight();
    return 1;
  }
  int64_t const n = int64_t{a.GetWidth()} * a.GetHeight();
  // Two empty images are alike.
  if (n == 0) {
    similarity = 1;
    return 0;
  }
  KXUIColor const* pa = a.GetPixels();
  KXUIColor const* pb = b.GetPixels();
  int64_t differing = 0;
  for (int64_t i = 0; i < n; ++i) {
    if (pa[i].value == pb[i].value) continue;
    // Opacity is not compared; small colour differences are tolerated.
    int const sum = std::abs(static_cast<int>(pa[i].GetRed()) - static_cast<int>(pb[i].GetRed())) +
                    std::abs(static_cast<int>(pa[i].GetGreen()) - static_cast<int>(pb[i].GetGreen())) +
                    std::abs(static_cast<int>(pa[i].GetBlue()) - static_cast<int>(pb[i].GetBlue()));
    if (sum >= 25) ++differing;
  }
  similarity = static_cast<KXFloat>(1 - static_cast<double>(differing) / static_cast<double>(n));
  return 0;
}

// ---- The default painter class.

KXString KX3DPainter::GetDefaultClass(KXXmlDom const& report) {
  KXString result(u"KX3DPainterSoft");
  int bestQuality = 0;
  KXFloat bestSpeed = -1;
  for (KXXmlDom const& child : report.children) {
    if (!(child.name == u"GPUBench")) continue;
    KXString const driver = child.GetAttribute(KXString(u"Driver"));
    KXString const available = child.GetAttribute(KXString(u"Available"));
    KXString const certified = child.GetAttribute(KXString(u"Certified"));
    int const quality = child.GetAttribute(KXString(u"Quality")).ToInt();
    KXFloat const speed = child.GetAttribute(KXString(u"DrawFPS")).ToFloat();
    if (!(available == u"true") || !(certified == u"true")) continue;
    // Both fast enough: the better picture wins; otherwise the faster.
    bool const take = bestSpeed > 15.0f && speed > 15.0f ? quality > bestQuality : speed > bestSpeed;
    if (!take) continue;
    result = driver;
    bestQuality = quality;
    bestSpeed = speed;
  }
  return result;
}

KXString KX3DPainter::GetDefaultClass() {
  static KXString const* const soft = new KXString(u"KX3DPainterSoft");
  KXXmlDom report;
  KXCryptoSHA256 hash;
  if (KXSystemReporting::Get().GetFromSettings(report, hash)) return *soft;
  return GetDefaultClass(report);
}
