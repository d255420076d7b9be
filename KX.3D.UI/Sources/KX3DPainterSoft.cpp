// The software painter's object: bindings, the frame cycle with the overlay
// composition, and the caches of drawable geometry, textures and cube maps.

#include "KX3DPainterSoft.h"

#include "KX3DCellManager.h"
#include "KX3DCubeMap.h"
#include "KX3DEnvironment.h"
#include "KX3DEvents.h"
#include "KX3DGeometry.h"
#include "KX3DGeometryVisu.h"
#include "KX3DOverlay.h"
#include "KX3DScene.h"
#include "KX3DTexture.h"
#include "KXError.h"
#include "KXFactories.h"
#include "KXPlatView.h"
#include "KXStreamCursor.h"
#include "KXUIPainterGDI_Quartz.h"
#include "KXXmlDom.h"

KX_DEFINE_TYPE(KX3DPainterSoft, KX3DPainter)

namespace {

char const* const kSource = "KX.3D.UI/Sources/KX3DPainterSoft";

// The drawable form of an empty geometry reference.
KX3DGeometryVisu& EmptyGeometry() {
  static KX3DGeometryVisu* const empty = new KX3DGeometryVisu;
  return *empty;
}

}  // namespace

KX3DPainterSoft::KX3DPainterSoft() {
  _modifiedCallback = KX3DEvents::AddCallback(R<KXObject>(this), KX3DEvents::Kind(&KX3DEvents::ModifiedGeometry),
                                              KXEventSource::Fn(&KX3DPainterSoft::OnModified));
  _flushCallback = KX3DEvents::AddCallback(R<KXObject>(this), KX3DEvents::Kind(&KX3DEvents::ModifiedScene),
                                           KXEventSource::Fn(&KX3DPainterSoft::OnFlush));
  _screen = std::make_unique<KX3DRasterizerRendering>(R<KXUIImageData>(&_colourBuffer),
                                                      R<KXUIImageData>(&_depthBuffer));
}

KX3DPainterSoft::~KX3DPainterSoft() {
  KX3DEvents::RemoveCallback(KX3DEvents::Kind(&KX3DEvents::ModifiedGeometry), _modifiedCallback);
  KX3DEvents::RemoveCallback(KX3DEvents::Kind(&KX3DEvents::ModifiedScene), _flushCallback);
  FlushCache();
  for (KXInteger i = 0; i < _overlayCache.GetCount(); ++i) delete _overlayCache.ValueAt(i).image.Get();
  _overlayCache.RemoveAll();
}

// ---- Bindings.

void KX3DPainterSoft::_DropFrameImage() { (void)_frameImage.Destroy(); }

int KX3DPainterSoft::_CheckSurface(int width, int height, char const* key) {
  if (int64_t(width) * int64_t(height) <= kMaxSurfacePixels) return 0;
  KXError::SetNonSystemError(kSource, __LINE__, key) << width << height;
  return 1;
}

int KX3DPainterSoft::Init(KXPlatView* view) {
  if (view == _view) return 0;
  _view = view;
  _boundBuffer = nullptr;
  _DropFrameImage();
  return 0;
}

int KX3DPainterSoft::Init(R<KXUIImageData> const& buffer) {
  if (buffer.Get() == _boundBuffer.Get()) return 0;
  _boundBuffer = buffer;
  _view = nullptr;
  _DropFrameImage();
  return 0;
}

int KX3DPainterSoft::SetSurface(KXVector2 const& size) {
  _view = nullptr;
  _boundBuffer = nullptr;
  _DropFrameImage();
  if (_CheckSurface(int(size.x), int(size.y), "SetSurface.TooLarge")) return 1;
  _surfaceWidth = size.x;
  _surfaceHeight = size.y;
  return 0;
}

// ---- Frames.

int KX3DPainterSoft::BeginScene() {
  KXFloat width = 0, height = 0;
  if (_view) {
    width = _viewport.width;
    height = _viewport.height;
  } else if (KXUIImageData* buffer = _boundBuffer.Get()) {
    width = KXFloat(buffer->GetWidth());
    height = KXFloat(buffer->GetHeight());
  } else {
    KXError::SetNonSystemError(kSource, __LINE__, "BeginScene.NoOutputSurface");
    return 1;
  }
  if (!(width >= 1 && height >= 1)) {
    _surfaceWidth = width;
    _surfaceHeight = height;
    _DropFrameImage();
    return 0;
  }
  if (!(width * height <= KXFloat(kMaxSurfacePixels)) &&
      _CheckSurface(int(std::fmin(width, 1e9f)), int(std::fmin(height, 1e9f)), "BeginScene.TooLarge"))
    return 1;
  _surfaceWidth = width;
  _surfaceHeight = height;
  KXVector2 const size = _frameImage.GetSize();
  if (int(size.x) == int(width) && int(size.y) == int(height)) return 0;
  return _frameImage.Create(KXVector2(width, height));
}

int KX3DPainterSoft::Clear3D() {
  (void)_colourBuffer.Fill(_background);
  return 0;
}

int KX3DPainterSoft::EndScene(Effect, KXTList<Widget> const& widgets, KX3DViewpoint const&) {
  KXVector2 const frameSize = _frameImage.GetSize();
  int const width = int(frameSize.x), height = int(frameSize.y);
  if (width <= 0 || height <= 0) return 0;
  if (_screen->width != width || _screen->height != height) {
    // Nothing was drawn at this size: the frame shows the background.
    if (_screen->Create(int(_surfaceWidth), int(_surfaceHeight))) return 1;
    (void)_colourBuffer.Fill(_background);
  }
  if (_colourBuffer.Get(_frameImage)) return 1;

  for (Widget const& widget : widgets) {
    R<KX3DOverlay> overlay;
    overlay.SafeSet(widget.overlay);
    if (!overlay.Get() || !(widget.opacity >= 1e-12f)) continue;
    KXRect const pos = overlay->GetPos();
    KXFloat const w = pos.right - pos.left, h = pos.bottom - pos.top;
    int found = 0;
    OverlayCache* cache = _overlayCache.GetCreate(overlay, found);
    if (!found || !cache->image.Get()) {
      cache->image = new KXUIImage;
      overlay->SetNeedsPaint(1);
    }
    KXUIImage& image = *cache->image;
    if (overlay->GetNeedsPaint()) {
      // The picture only grows: a smaller overlay uses its top-left part.
      KXVector2 const have = image.GetSize();
      if (have.x < w || have.y < h) {
        if (image.Create(KXVector2(std::fmax(w, 0.f), std::fmax(h, 0.f)))) return 1;
      }
      KXUIPainterGDI_Quartz painter(cache->image);
      painter.Clear(KXUIColor(0x00FFFFFFu));
      overlay->SetNeedsPaint(0);
      overlay->Paint(painter);
    }
    KXUIPainterGDI_Quartz onFrame{R<KXUIImage>(&_frameImage)};
    onFrame.DrawImage(cache->image, KXRect(0, 0, w, h), pos, KXUIPainter::ScalePlain);
  }

  if (_view) {
    _view->Invalidate();
    if (_view->RenderNow()) {
      KXError::SetNonSystemError(kSource, __LINE__, "EndScene.PresentFailed");
      return 1;
    }
  } else if (KXUIImageData* buffer = _boundBuffer.Get()) {
    if (buffer->Set(_frameImage)) return 1;
  }
  return 0;
}

// ---- Settings.

KX3DPainter::CullingMode KX3DPainterSoft::SetCullingMode(CullingMode mode) {
  CullingMode const before = _culling;
  _culling = mode;
  return before;
}

void KX3DPainterSoft::SetClipping(KXTList<KXPlane> const& planes, KXFloat) {
  _clipping.RemoveAll();
  _clipping.Add(planes);
}

int KX3DPainterSoft::GetQualityLevel(int level, QualityLevel& out) {
  out.delay = 0.1f;
  out.background = level > 1 ? 1 : 0;
  return 0;
}

int KX3DPainterSoft::GetBenchDescription(KXXmlDom& report) {
  report.text = KXString(u"Kexvaldrion Software Rasterizer");
  return 0;
}

int KX3DPainterSoft::GetBenchQuality(int& grade, KXXmlDom const&) {
  grade = 0;
  return 0;
}

// ---- Caches.

R<KX3DGeometryVisu> KX3DPainterSoft::GetGeometry(R<KX3DGeometry> const& geometry) {
  if (!geometry.Get()) return R<KX3DGeometryVisu>(&EmptyGeometry());
  KXCriticalSection::Scope lock(_section);
  int found = 0;
  R<KX3DGeometryVisu>* entry = _geometryCache.GetCreate(geometry, found);
  if (!entry->Get()) {
    KX3DGeometryVisu* visu = new KX3DGeometryVisu;
    // A geometry that cannot be decoded draws as what it could give.
    (void)geometry->Get(*visu, KX3DGeometry::All);
    *entry = visu;
  }
  return *entry;
}

R<KXUIImageMipmap> KX3DPainterSoft::GetTextureMipMap(R<KX3DTexture> const& texture) {
  KX3DTexture* t = texture.Get();
  if (!t) return R<KXUIImageMipmap>();
  KXCriticalSection::Scope lock(_section);
  TextureMipMap* entry = nullptr;
  int found = 0;
  KXUIImage* image = nullptr;
  if (!t->url.IsEmpty()) {
    entry = _texturesByName.GetCreate(t->url, found);
  } else if (t->stream.Get()) {
    entry = _texturesByStream.GetCreate(t->stream, found);
  } else if ((image = t->image.Get()) != nullptr) {
    TextureMipMapI* byImage = _texturesByImage.GetCreate(t->image, found);
    // The image changed since its chain was made: make it again.
    if (found && byImage->contentID != image->GetContentID()) found = 0;
    if (!found) byImage->contentID = image->GetContentID();
    entry = byImage;
  } else {
    return R<KXUIImageMipmap>();
  }
  if (!found) {
    entry->mipmap = nullptr;
    KXUIImageData pixels;
    if (t->GetImageData(pixels) == 0) {
      KXUIImageMipmap* mipmap = new KXUIImageMipmap;
      (void)mipmap->Create(pixels);
      entry->mipmap = mipmap;
    }
  }
  KXUIImageMipmap* mipmap = entry->mipmap.Get();
  if (!mipmap || mipmap->levels.GetCount() == 0 || !mipmap->levels[0].Get() || !mipmap->levels[0]->GetPixels())
    return R<KXUIImageMipmap>();
  return R<KXUIImageMipmap>(mipmap);
}

R<KX3DCubeMap> KX3DPainterSoft::GetCubeMap(KXString const& name) {
  KXCriticalSection::Scope lock(_section);
  int found = 0;
  R<KX3DCubeMap>* entry = _cubeMapCache.GetCreate(name, found);
  if (!found) {
    KX3DCubeMap* map = new KX3DCubeMap;
    if (KX3DEnvironment::Instance().LoadCubeMap(name, *map)) {
      delete map;
      *entry = nullptr;
    } else {
      *entry = map;
    }
  }
  return *entry;
}

void KX3DPainterSoft::FlushCache() {
  KXCriticalSection::Scope lock(_section);
  for (KXInteger i = 0; i < _geometryCache.GetCount(); ++i) delete _geometryCache.ValueAt(i).Get();
  _geometryCache.RemoveAll();
  _texturesByName.RemoveAll();
  _texturesByStream.RemoveAll();
  _texturesByImage.RemoveAll();
  for (KXInteger i = 0; i < _cubeMapCache.GetCount(); ++i) delete _cubeMapCache.ValueAt(i).Get();
  _cubeMapCache.RemoveAll();
}

void KX3DPainterSoft::OnModified(R<KXObject> const&, KXEvent const&, R<KXObject> const& argument) {
  R<KX3DGeometry> geometry;
  geometry.SafeSet(argument);
  if (!geometry.Get()) return;
  KXCriticalSection::Scope lock(_section);
  int found = 0;
  R<KX3DGeometryVisu>* entry = _geometryCache.Get(geometry, found);
  if (!found) return;
  delete entry->Get();
  _geometryCache.Remove(geometry);
}

void KX3DPainterSoft::OnFlush(R<KXObject> const&, KXEvent const&, R<KXObject> const& argument) {
  R<KX3DScene> scene;
  scene.SafeSet(argument);
  if (scene.Get() && scene->cellManager.Get()) (void)scene->cellManager->Invalidate();
}
