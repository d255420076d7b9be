#pragma once
// KXCachedRessourceManager: the bookkeeping half of a painter's resource
// cache. It turns scene objects into GPU resources on first use and gives the
// same resource back on later requests: textures of KX3DTexture objects (by
// name, by stream, or by image with its content id), cube maps by
// environment name, vertex buffers by geometry key, shaders by name and
// define set, and the textures of overlays. Every entry is stamped with the
// frame counter when requested, so that the painter drops what a frame did
// not use: vertex buffers at Draw3DEnd, overlays at RenderEnd. The derived
// back end (KXCachedRessourceManagerOGL) creates and fills what a request
// finds not created.
//
// The cache owns the resources it holds and deletes them itself (the R
// fields do not own); its destructor frees the tables only: the owner calls
// CleanAll first, with its context current. Used only by the painter's
// drawing thread; no lock.

#include "KX3DGeometry.h"
#include "KX3DOverlayBase.h"
#include "KX3DTexture.h"
#include "KXError.h"
#include "KXGeometryKey.h"
#include "KXStreamCursor.h"
#include "KXString.h"
#include "KXTDictionary.h"
#include "KXTHashtable.h"
#include "KXTList.h"
#include "KXUIImage.h"

/// The use a texture is requested for, which sets its filters.
struct KXTextureStage {
  enum TextureStage : int {
    Stage0 = 0,
    Stage1 = 1,
    Radiosity = 2,  // linear, clamped to the edge
    Diffuse = 3,    // mip-mapped, repeated: the material's texture
    LightMap = 4,   // mip-mapped, repeated: the material's light map
  };
};

template <class TEX, class CUBE, class VB, class SHADER>
class KXCachedRessourceManager {
 public:
  template <class T>
  struct Cached {
    unsigned int stamp = 0;
    R<T> resource;
  };
  typedef Cached<TEX> CachedTexture;
  typedef Cached<CUBE> CachedCube;
  typedef Cached<VB> CachedVB;
  typedef Cached<SHADER> CachedShader;
  typedef Cached<TEX> CachedOverlay;
  struct TextureWithID {
    unsigned int stamp = 0;
    R<TEX> resource;
    KXInteger contentID = -1;
  };

  KXCachedRessourceManager() = default;
  /// Frees the tables, not the resources (CleanAll comes first).
  ~KXCachedRessourceManager() = default;
  KXCachedRessourceManager(KXCachedRessourceManager const&) = delete;
  KXCachedRessourceManager& operator=(KXCachedRessourceManager const&) = delete;

  /// The frame counter: the painter adds 1 at the start of every frame.
  unsigned int _frame = 0;

  /// "A,1;B,0" from the pairs in the dictionary's own order; "" for none.
  static KXString AllFlags(KXTDictionary<KXString, KXString> const& defines) {
    KXString out;
    for (KXInteger i = 0; i < defines.GetCount(); ++i) {
      if (i) out += u";";
      out += defines.KeyAt(i);
      out += u",";
      out += defines.ValueAt(i);
    }
    return out;
  }

  // ---- The bookkeeping half of each request: find or add the entry (a new
  // resource not created, found 0), stamp it, return its resource.

  /// 0, or 1 with "KXCachedRessourceManager.GetOrCreateTexture.NoSource"
  /// for a texture with no name, no live stream and no live image (it has
  /// no table to go to).
  [[nodiscard]] int _GetOrCreateTexture(R<KX3DTexture> const& texture, int& found, TEX*& out) {
    out = nullptr;
    found = 0;
    KX3DTexture* t = texture.Get();
    if (t && !t->url.IsEmpty()) return _Stamped(_texturesByName, t->url, found, out);
    if (t && t->stream.Get()) return _Stamped(_texturesByStream, t->stream, found, out);
    if (t && t->image.Get()) {
      TextureWithID* entry = _texturesByImage.GetCreate(t->image, found);
      KXInteger const id = t->image->GetContentID();
      if (!found) {
        entry->resource = new TEX;
        entry->contentID = -1;
      } else if (entry->contentID != id) {
        // The image changed (or this is the entry's second request): the
        // texture is made again from the current pixels.
        entry->contentID = id;
        delete entry->resource.Get();
        entry->resource = new TEX;
        found = 0;
      }
      entry->stamp = _frame;
      out = entry->resource.Get();
      return 0;
    }
    KXError::SetNonSystemError("KX.3D.GPU/Interfaces/KXCachedRessourceManager", __LINE__,
                               "KXCachedRessourceManager.GetOrCreateTexture.NoSource");
    return 1;
  }
  void _GetOrCreateCube(KXString const& name, int& found, CUBE*& out) { (void)_Stamped(_cubes, name, found, out); }
  void _GetOrCreateVertexBuffer(KXGeometryKey const& key, int& found, VB*& out) {
    (void)_Stamped(_vertexBuffers, key, found, out);
  }
  void _GetOrCreateShader(KXString const& name, KXTDictionary<KXString, KXString> const& defines, int& found,
                          SHADER*& out) {
    int named = 0;
    KXTDictionary<KXString, CachedShader>* variants = _shaders.GetCreate(name, named);
    (void)_Stamped(*variants, AllFlags(defines), found, out);
  }
  void _GetOrCreateOverlay(R<KX3DOverlayBase> const& overlay, int& found, TEX*& out) {
    (void)_Stamped(_overlays, overlay, found, out);
  }
  /// Deletes an overlay's texture and removes its entry.
  void _RemoveOverlay(R<KX3DOverlayBase> const& overlay) {
    int found = 0;
    CachedOverlay* entry = _overlays.Get(overlay, found);
    if (!found) return;
    delete entry->resource.Get();
    _overlays.Remove(overlay);
  }

  /// The painter marks a geometry the scene reported modified: its buffers
  /// go at the next Draw3DEnd.
  void SetModified(R<KX3DGeometry> const& geometry) {
    int found = 0;
    _modified.LocateInsert(geometry, found);
  }

  /// Drops the buffers of modified geometries, then every buffer not
  /// requested since the counter last grew: 0.
  int Draw3DEnd() {
    KXTList<KXGeometryKey> drop;
    for (KXInteger i = 0; i < _vertexBuffers.GetCount(); ++i) {
      if (_modified.Contains(_vertexBuffers.KeyAt(i).GetGeometry())) drop.Add(_vertexBuffers.KeyAt(i));
    }
    _modified.RemoveAll();
    for (KXInteger i = 0; i < _vertexBuffers.GetCount(); ++i) {
      if (_vertexBuffers.ValueAt(i).stamp < _frame) drop.Add(_vertexBuffers.KeyAt(i));
    }
    for (KXInteger i = 0; i < drop.GetCount(); ++i) {
      int found = 0;
      CachedVB* entry = _vertexBuffers.Get(drop[i], found);
      if (!found) continue;  // listed twice: modified and old
      delete entry->resource.Get();
      _vertexBuffers.Remove(drop[i]);
    }
    return 0;
  }
  /// Drops the overlay textures not requested in this frame: 0.
  int RenderEnd() {
    KXTList<R<KX3DOverlayBase>> drop;
    for (KXInteger i = 0; i < _overlays.GetCount(); ++i) {
      if (_overlays.ValueAt(i).stamp < _frame) drop.Add(_overlays.KeyAt(i));
    }
    for (KXInteger i = 0; i < drop.GetCount(); ++i) _RemoveOverlay(drop[i]);
    return 0;
  }
  /// Deletes every resource and empties every table; the counter stays: 0.
  int CleanAll() {
    _DeleteAll(_texturesByName);
    _DeleteAll(_texturesByStream);
    _DeleteAll(_texturesByImage);
    _DeleteAll(_cubes);
    _DeleteAll(_vertexBuffers);
    for (KXInteger i = 0; i < _shaders.GetCount(); ++i) _DeleteAll(_shaders.ValueAt(i));
    _shaders.RemoveAll();
    _DeleteAll(_overlays);
    _modified.RemoveAll();
    return 0;
  }

  KXInteger GetTextureCount() const {
    return _texturesByName.GetCount() + _texturesByStream.GetCount() + _texturesByImage.GetCount();
  }
  KXInteger GetCubeCount() const { return _cubes.GetCount(); }
  KXInteger GetVertexBufferCount() const { return _vertexBuffers.GetCount(); }
  KXInteger GetShaderCount() const {
    KXInteger n = 0;
    for (KXInteger i = 0; i < _shaders.GetCount(); ++i) n += _shaders.ValueAt(i).GetCount();
    return n;
  }
  KXInteger GetOverlayCount() const { return _overlays.GetCount(); }

 protected:
  template <class K, class E, class T>
  static int _Stamped(KXTDictionary<K, E>& table, K const& key, int& found, T*& out, unsigned int frame) {
    E* entry = table.GetCreate(key, found);
    if (!found) entry->resource = new T;
    entry->stamp = frame;
    out = entry->resource.Get();
    return 0;
  }
  template <class K, class E, class T>
  int _Stamped(KXTDictionary<K, E>& table, K const& key, int& found, T*& out) {
    return _Stamped(table, key, found, out, _frame);
  }
  template <class K, class E>
  static void _DeleteAll(KXTDictionary<K, E>& table) {
    for (KXInteger i = 0; i < table.GetCount(); ++i) delete table.ValueAt(i).resource.Get();
    table.RemoveAll();
  }

  KXTDictionary<KXString, CachedTexture> _texturesByName;
  KXTDictionary<R<KXStreamCursor>, CachedTexture> _texturesByStream;
  KXTDictionary<R<KXUIImage>, TextureWithID> _texturesByImage;
  KXTDictionary<KXString, CachedCube> _cubes;
  KXTDictionary<KXGeometryKey, CachedVB> _vertexBuffers;
  KXTDictionary<KXString, KXTDictionary<KXString, CachedShader>> _shaders;
  KXTDictionary<R<KX3DOverlayBase>, CachedOverlay> _overlays;
  KXTHashtable<R<KX3DGeometry>> _modified;
};
