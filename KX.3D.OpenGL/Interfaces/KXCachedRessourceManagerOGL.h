#pragma once
// KXCachedRessourceManagerOGL: the OpenGL half of a painter's resource cache.
// Each request finds or adds its entry through the base; on a miss it makes
// the OpenGL object: textures scaled down to at most 1,024 pixels a side,
// mip-mapped and filtered by stage; cube maps of named environments; vertex
// buffers of geometries (VB: KXVertexBufferGPUOGL or KXVertexBufferMemoryOGL);
// shaders loaded by name and define set; overlay textures painted from the
// overlay whenever it asks for a repaint. A failed creation keeps its entry
// with the resource not created: later requests return it with success and
// no new attempt, and using it fails with the resource's own key. Every call
// runs with the painter's context current.

#include <GL/gl.h>

#include <algorithm>

#include "KX3DCubeMap.h"
#include "KX3DEnvironment.h"
#include "KX3DGeometryVisu.h"
#include "KXCachedRessourceManager.h"
#include "KXFilePath.h"
#include "KXShaderLoader.h"
#include "KXShaderOGL.h"
#include "KXStreamBufferRsc.h"
#include "KXTextureOGL.h"
#include "KXUIImageData.h"
#include "KXUIPainterGDI_Quartz.h"
#include "KXVertexBufferOGL.h"

template <class VB>
class KXCachedRessourceManagerOGL
    : public KXCachedRessourceManager<KXTexture2DOGL, KXTextureCubeOGL, VB, KXShaderOGL> {
  typedef KXCachedRessourceManager<KXTexture2DOGL, KXTextureCubeOGL, VB, KXShaderOGL> Base;

 public:
  /// Largest side of a cached texture or cube face, whatever the card allows.
  static constexpr unsigned int kMaxSide = 1024;

  /// The texture of a KX3DTexture for a stage, bound on unit while it is
  /// filled: 0, or 1 with the image's, the texture's or the stage's key
  /// ("KXCachedRessourceManagerOGL.GetOrCreateTexture.BadStage", the texture
  /// then left created, filled and bound, without filter settings).
  [[nodiscard]] int GetOrCreateTexture(R<KX3DTexture> const& texture, KXTextureStage::TextureStage stage,
                                       unsigned int unit, KXTexture2DOGL const*& out) {
    int found = 0;
    KXTexture2DOGL* entry = nullptr;
    out = nullptr;
    if (Base::_GetOrCreateTexture(texture, found, entry)) return 1;
    out = entry;
    if (found) return 0;
    KXUIImageData pixels;
    if (texture->GetImageData(pixels)) return 1;
    KXUIImageData scaled;
    KXUIImageData const* upload = &pixels;
    if (_Clamped(pixels, _MaxTextureSide(_maxTexture), scaled, upload)) return 1;
    if (entry->Create(unsigned(upload->GetWidth()), unsigned(upload->GetHeight()), KXTexture2DOGL::RGBA,
                      KXTextureOGL::Static, true) ||
        entry->BindBegin(unit) || entry->Fill(*upload)) {
      return 1;
    }
    GLint minFilter = GL_LINEAR_MIPMAP_LINEAR, wrap = GL_REPEAT;
    switch (stage) {
      case KXTextureStage::Radiosity:
        minFilter = GL_LINEAR;
        wrap = GL_CLAMP_TO_EDGE;
        break;
      case KXTextureStage::Diffuse:
      case KXTextureStage::LightMap:
        break;
      default:
        KXError::SetNonSystemError(kCacheSource, __LINE__, "KXCachedRessourceManagerOGL.GetOrCreateTexture.BadStage")
            << int64_t(stage);
        return 1;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return entry->BindEnd(unit);
  }

  /// The cube texture of a named environment: 0, or 1 with the
  /// environment's or the texture's key.
  [[nodiscard]] int GetOrCreateCube(KXString const& name, bool filtered, unsigned int unit,
                                    KXTextureCubeOGL const*& out) {
    int found = 0;
    KXTextureCubeOGL* entry = nullptr;
    Base::_GetOrCreateCube(name, found, entry);
    out = entry;
    if (found) return 0;
    KX3DCubeMap cube;
    if (KX3DEnvironment::Instance().LoadCubeMap(name, cube)) return 1;
    unsigned int const max = _MaxTextureSide(_maxCube);
    for (KXUIImageData& face : cube.faces) {
      if (unsigned(face.GetWidth()) <= max && unsigned(face.GetHeight()) <= max) continue;
      KXUIImageData stretched;
      if (stretched.Create(max, max)) return 1;
      (void)stretched.BitBlt(face, 0);
      if (face.Create(stretched)) return 1;
    }
    if (entry->Create(unsigned(cube.faces[0].GetWidth()), true) || entry->BindBegin(unit) || entry->Fill(cube)) {
      return 1;
    }
    GLint const minFilter = filtered ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST;
    GLint const magFilter = filtered ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MAG_FILTER, magFilter);
    return entry->BindEnd(unit);
  }

  /// The shader variant of the define set (the pairs in their order make
  /// the key): 0, or 1 with the loader's or the shader's key.
  [[nodiscard]] int GetOrCreateShader(KXFilePath const& name, KXTDictionary<KXString, KXString> const& defines,
                                      KXShaderOGL const*& out) {
    int found = 0;
    KXShaderOGL* entry = nullptr;
    Base::_GetOrCreateShader(name, defines, found, entry);
    out = entry;
    if (found) return 0;
    KXStreamBufferRsc vertex, pixel;
    if (KXShaderLoader::Load(KXShaderLoader::OpenGL, name, defines, vertex, pixel)) return 1;
    return entry->Create(vertex, pixel);
  }

  /// The buffer of a geometry key; null (with success) for a geometry
  /// without vertices or triangles: 0, or 1 when the geometry cannot be
  /// expanded or the buffer's key.
  [[nodiscard]] int GetOrCreateVertexBuffer(KXGeometryKey const& key, VB const*& out) {
    int found = 0;
    VB* entry = nullptr;
    Base::_GetOrCreateVertexBuffer(key, found, entry);
    out = entry;
    if (found) return 0;
    KX3DGeometry* geometry = key.GetGeometry().Get();
    KX3DGeometryVisu visu;
    if (!geometry || geometry->Get(visu, KX3DGeometry::All)) {
      KXError::SetNonSystemError(kCacheSource, __LINE__, "KXCachedRessourceManagerOGL.GetOrCreateVertexBuffer.NoGeometry");
      return 1;
    }
    if (visu.vertices.GetCount() == 0 || visu.indices.GetCount() == 0) {
      out = nullptr;
      return 0;
    }
    return entry->Create(visu, key);
  }

  /// The texture holding the overlay's picture, made at the overlay's size
  /// (at most the card's largest texture) and painted again whenever the
  /// overlay asks: 0, or 1 with the texture's or the image's key.
  [[nodiscard]] int GetOrCreateOverlay(R<KX3DOverlayBase> const& overlay, KXTexture2DOGL const*& out) {
    out = nullptr;
    KXTexture2DOGL* entry = nullptr;
    int found = 0;
    KX3DOverlayBase* o = overlay.Get();
    Base::_GetOrCreateOverlay(overlay, found, entry);
    if (o && entry->IsCreated()) {
      KXRect const pos = o->GetPos();
      if (unsigned(int(pos.right - pos.left)) != entry->GetWidth() ||
          unsigned(int(pos.bottom - pos.top)) != entry->GetHeight()) {
        Base::_RemoveOverlay(overlay);
        Base::_GetOrCreateOverlay(overlay, found, entry);
      }
    }
    out = entry;
    if (!o) return 0;
    KXRect const pos = o->GetPos();
    int const w = int(pos.right - pos.left), h = int(pos.bottom - pos.top);
    if (!entry->IsCreated()) {
      if (!_maxOverlay) {
        GLint max = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
        _maxOverlay = unsigned(std::max(max, 1));
      }
      if (entry->Create(std::min(_maxOverlay, unsigned(std::max(w, 0))),
                        std::min(_maxOverlay, unsigned(std::max(h, 0))), KXTexture2DOGL::RGBA,
                        KXTextureOGL::Dynamic, false) ||
          entry->BindBegin(0)) {
        return 1;
      }
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      if (entry->BindEnd(0)) return 1;
      o->SetNeedsPaint(1);
    }
    if (!o->GetNeedsPaint()) return 0;
    R<KXUIImage> picture = new KXUIImage;
    KXUIImageData pixels;
    int failed = picture->Create(KXVector2(KXFloat(w), KXFloat(h)));
    if (!failed) {
      KXUIPainterGDI_Quartz painter(picture);
      painter.Clear(KXUIColor(0x00FFFFFFu));
      o->Paint(painter);
    }
    o->SetNeedsPaint(0);
    // The picture comes back un-premultiplied, as the blending of overlays
    // (source alpha, one minus source alpha) expects.
    if (!failed) failed = picture->GetImageData(pixels);
    delete picture.Get();
    if (failed) return 1;
    KXUIImageData scaled;
    KXUIImageData const* upload = &pixels;
    if (unsigned(pixels.GetWidth()) != entry->GetWidth() || unsigned(pixels.GetHeight()) != entry->GetHeight()) {
      if (scaled.Create(entry->GetWidth(), entry->GetHeight())) return 1;
      (void)scaled.BitBlt(pixels, 0);
      upload = &scaled;
    }
    if (entry->BindBegin(0) || entry->Fill(*upload)) return 1;
    return entry->BindEnd(0);
  }

 private:
  static constexpr char kCacheSource[] = "KX.3D.OpenGL/Interfaces/KXCachedRessourceManagerOGL";

  /// The smaller of the card's largest texture and kMaxSide, read once.
  static unsigned int _MaxTextureSide(unsigned int& kept) {
    if (!kept) {
      GLint max = 0;
      glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
      kept = std::min(kMaxSide, unsigned(std::max(max, 1)));
    }
    return kept;
  }
  /// upload = the image, or scaled holding it stretched so that no side
  /// exceeds max: 0, or 1 when the copy cannot be allocated.
  static int _Clamped(KXUIImageData const& image, unsigned int max, KXUIImageData& scaled,
                      KXUIImageData const*& upload) {
    upload = &image;
    unsigned int const w = std::min(unsigned(image.GetWidth()), max), h = std::min(unsigned(image.GetHeight()), max);
    if (w == unsigned(image.GetWidth()) && h == unsigned(image.GetHeight())) return 0;
    if (scaled.Create(w, h)) return 1;
    (void)scaled.BitBlt(image, 0);
    upload = &scaled;
    return 0;
  }

  unsigned int _maxTexture = 0;
  unsigned int _maxCube = 0;
  unsigned int _maxOverlay = 0;
};
