// The OpenGL painter's frame pipeline: Draw3D with the viewer's room, the
// sun's shadows (a depth map, or the high-definition mask drawn tile by
// tile), the environment objects, the mirror image, the opaque, mirror and
// transparent passes, self-painting objects, overlay objects with a glow and
// the selection outline.

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

#include "KX3DGeometry.h"
#include "KX3DGeometryVisu.h"
#include "KX3DGroup.h"
#include "KX3DMaterialShader.h"
#include "KX3DObjectPainted.h"
#include "KX3DOccurence.h"
#include "KX3DPainterOGL.h"
#include "KX3DPainterOGLCommon.h"
#include "KX3DReference.h"
#include "KX3DScene.h"
#include "KX3DSceneLocation.h"
#include "KXBox.h"
#include "KXOGLProcs.h"
#include "KXSelectionSet.h"
#include "KXShaderOGL.h"

namespace {

char const kSource[] = "KX.3D.OpenGL/Sources/KX3DPainterOGL";
typedef KXShader S;

// Process-wide, as every OpenGL Draw3D runs on the main thread one at a
// time: the scene index of a frame, the overlay index, the mirror objects,
// the mirror surfaces held back from the opaque pass and the material they
// are drawn with. Made on first use, kept until the program ends.
struct Shared {
  KX3DSceneIndex scene;
  KX3DSceneIndex overlays;
  KXTHashtable<R<KX3DObject>> mirrors;
  struct Deferred {
    KX3DSceneIndex::Occurence occurence;
    int flags = 0;
  };
  KXTList<Deferred> deferred;
  KX3DMaterial mirrorMaterial;
};

Shared& Statics() {
  static Shared* shared = new Shared;
  return *shared;
}

KXVector3 Normalised(KXVector3 const& v) {
  KXFloat const l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return l > 0 ? KXVector3(v.x / l, v.y / l, v.z / l) : v;
}

// Clip space to texture space, the depth biased by 0.499.
KXTransform3 Bias() {
  KXTransform3 b;
  b.m[0] = 0.5f, b.m[5] = 0.5f, b.m[10] = 0.5f;
  b.m[12] = 0.5f, b.m[13] = 0.5f, b.m[14] = 0.499f;
  return b;
}

// Depth texture parameters of a shadow map.
void DepthParameters(GLint wrap) {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_LUMINANCE);
}

// The sun's depth map of one tile of the high-definition mask is this many
// texels a side.
constexpr int kTileMapSize = 1024;

// Gives the program's first clipping plane the first of the painter's
// planes in view space (none: the plane 0, which clips nothing).
void SetClipPlane(KXShaderOGL const& shader, KXTList<KXPlane> const& clipping, KXTransform3 const& view) {
  KXPlane const plane = clipping.GetCount() > 0 ? view * clipping[0] : KXPlane(0, 0, 0, 0);
  (void)shader.SetUniform(S::Vertex, KXString(u"uniClipPlane_0"), plane.a, plane.b, plane.c, plane.d);
}

}  // namespace

// ---- Objects of the environment and groups.

int KX3DPainterOGL::_Draw3DObject(DrawPass pass, KXTransform3 const& transform, KX3DOccurence& occurrence,
                                  R<KX3DObject> const& objectRef) {
  KX3DObject* object = objectRef.Get();
  if (!object || !(object->flags & KX3DObject::Visible)) return 0;
  auto chooseMaterial = [&]() -> int {
    KX3DMaterialShader* shader = _materialShader.Get();
    if (shader && object->material.Get()) {
      R<KX3DMaterial> use = _material;
      unsigned int flags = 0;
      if (shader->_Transform(*object->material, unsigned(object->flags), objectRef, transform, occurrence, use, flags)) {
        return 1;
      }
      return SetMaterial(use);
    }
    return SetMaterial(object->material);
  };
  if (object->GetType().Is(KX3DGeometry::GetClassType())) {
    R<KX3DGeometry> geometry;
    geometry.SafeSet(objectRef);
    if (chooseMaterial() || _SetMatrix(transform)) return 1;
    return Draw3DGeometry(geometry, nullptr);
  }
  if (object->GetType().Is(KX3DGroup::GetClassType())) {
    return _Draw3DGroup(pass, transform, occurrence, static_cast<KX3DGroup*>(object));
  }
  if (object->GetType().Is(KX3DObjectPainted::GetClassType())) {
    if (chooseMaterial() || _SetMatrix(transform)) return 1;
    return static_cast<KX3DObjectPainted*>(object)->Paint(*this);
  }
  KXError::SetNonSystemError(kSource, __LINE__, "KX3DGroup.UnknownType") << object->GetType().GetName();
  return 1;
}

int KX3DPainterOGL::_Draw3DGroup(DrawPass pass, KXTransform3 const& transform, KX3DOccurence& occurrence,
                                 KX3DGroup* group) {
  auto const draw = [&](KXTransform3 const& childTransform, auto const& object) {
    return _Draw3DObject(pass, childTransform, occurrence, object);
  };
  return KXOGLDrawGroupChildren(transform, occurrence, group, draw);
}

// ---- Index passes.

int KX3DPainterOGL::_DrawIndexLists(KX3DSceneIndex const& index, bool transparent, bool deferMirrors, bool relight) {
  Shared& shared = Statics();
  for (int flags = 0; flags < KX3DSceneIndex::kLayerCount; ++flags) {
    if (bool(flags & Transparent) != transparent) continue;
    KXTList<KX3DSceneIndex::Occurence> const& list = index.layers[flags];
    if (list.GetCount() == 0) continue;
    if (_StartMaterial(flags)) continue;
    for (KX3DSceneIndex::Occurence const& occ : list) {
      if (deferMirrors && shared.mirrors.Contains(R<KX3DObject>(occ.geometry.Get()))) {
        Shared::Deferred& d = *shared.deferred.Add();
        d.occurence = occ;
        d.flags = flags;
        continue;
      }
      if (relight) SetLightningMode(Lit);
      if (_SetMaterial(flags, occ.material) || _SetMatrix(occ.transform)) continue;
      if ((flags & Radiosity) &&
          _SetRadiosity(flags, occ.radiosityTexture, occ.radiosityTransform, occ.radiosityValue)) {
        continue;
      }
      (void)Draw3DGeometry(occ.geometry, nullptr);
    }
  }
  return 0;
}

int KX3DPainterOGL::_DrawPainted(KX3DSceneIndex const& index) {
  _paintingObjects = true;
  for (KX3DSceneIndex::PaintedOccurence const& painted : index.painted) {
    SetZMode(ZNone);
    SetLightningMode(Lit);
    if (SetMaterial(painted.material) || _SetMatrix(painted.transform) || !painted.object.Get()) continue;
    (void)painted.object->Paint(*this);
  }
  _paintingObjects = false;
  SetZMode(ZTestWrite);
  return 0;
}

// ---- Draw3D.

int KX3DPainterOGL::Draw3D(int quality, R<KX3DScene> const& scene, KXTList<R<KX3DObject>> const& overlays, KXFloat,
                           R<KXObject> const& location) {
  int const result = _Draw3DInner(quality, scene, overlays, location);
  // On every exit, the buffers of modified geometries and of geometries not
  // drawn in this frame go.
  (void)_resources.Draw3DEnd();
  return result;
}

int KX3DPainterOGL::_Draw3DInner(int quality, R<KX3DScene> const& sceneRef, KXTList<R<KX3DObject>> const& overlays,
                                 R<KXObject> const& locationArgument) {
  KX3DScene* scene = sceneRef.Get();
  if (!scene || !scene->GetObject().Get()) return 0;
  Shared& shared = Statics();
  _location = nullptr;
  _smallScene = scene->sceneKind == 2 ? 1 : 0;

  // The viewer's room: its mirrors, the plane and look of the mirror image,
  // and the openings its indirect light comes through.
  MirrorLook look;
  R<KX3DCellManager> manager;
  R<KXObject> lastCell;
  shared.mirrors.RemoveAll();
  _gateSources.RemoveAll();
  if (KX3DCellManager::MakeInformation(scene->cellManager, locationArgument, _cullingMode == CullCells, manager,
                                       lastCell, shared.mirrors, look.plane, look.roughness, look.reflection,
                                       _gateSources)) {
    return 1;
  }
  _location = lastCell;
  if (_UpdateShadow(quality, sceneRef)) return 1;
  if (!_frameTarget.IsCreated()) {
    KXError::SetNonSystemError(kSource, __LINE__, "KX3DPainterOGL.Draw3D.NoFrame");
    return 1;
  }
  _location = locationArgument;
  R<KX3DCellManager> const cells = _cullingMode == CullCells ? scene->cellManager : R<KX3DCellManager>();
  KXSelectionSet emptySelection;
  KXSelectionSet const& selection = _selectionSet.Get() ? *_selectionSet : emptySelection;
  KX3DSceneIndex& index = shared.scene;
  (void)index.Filter(scene->GetObject(), scene->temporaryObjects, cells, scene->radiosity, scene->viewpoint,
                     scene->viewpoint, _viewport, _clipping, selection, nullptr, _materialShader, DrawPassCamera);

  if (_frameTarget.DrawBegin()) return 1;
  KXOGLClearColour(_background);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  int failed = _DrawEnvironment(*scene);
  if (!failed && !_SetViewpoint(scene->viewpoint, index.sphere))
    failed = _DrawScenePasses(sceneRef, overlays, cells, index, look);
  _ResetTexturing();
  if (KXShaderOGL::_shaderCurrent) (void)KXShaderOGL::_shaderCurrent->BindEnd();
  (void)index.Reset();
  if (_frameTarget.DrawEnd()) return 1;
  return failed;
}

int KX3DPainterOGL::_UpdateShadow(int quality, R<KX3DScene> const& sceneRef) {
  // A painter never given a sun direction (0, 0, 0) has no sun to cast
  // shadows: its frames are drawn without them instead of failing.
  bool const sun = _sunDirection.x != 0 || _sunDirection.y != 0 || _sunDirection.z != 0;
  if (_shadowMode != ShadowOn || !sun || (_gateSources.GetCount() == 0 && _location.GetObject()) ||
      (quality == _shadowQuality && !_shadowInvalid)) {
    return 0;
  }
  if (quality <= 0) {
    if (_ComputeShadow(sceneRef)) return 1;
  } else if (_ComputeShadowHD(sceneRef)) {
    SendEvent(GetNeedFullDrawEvent(), R<KXObject>());
    return 1;
  }
  _shadowInvalid = false;
  _shadowQuality = quality;
  return 0;
}

int KX3DPainterOGL::_DrawEnvironment(KX3DScene& scene) {
  // The far environment turns with the north around the origin; the near
  // one is seen from the eye. Neither casts or takes shadows.
  Shadow const shadowMode = _shadowMode;
  _shadowMode = ShadowOff;
  KX3DSceneLocation const* place = scene.location.Get() ? scene.location.Get() : &KX3DSceneLocation::_DefaultLocation;
  for (int near = 0; near < 2; ++near) {
    R<KX3DObject> const object = near ? _envNear : _envFar;
    if (!object.Get()) continue;
    SetZMode(ZTestWrite);
    _material = nullptr;
    if (SetMaterial(R<KX3DMaterial>(&_defaultMaterial))) continue;
    KX3DViewpoint viewpoint = scene.viewpoint;
    if (!near) viewpoint.eye = KXPoint3(0, 0, 0);
    KXSphere sphere = object->sphere;
    if (sphere.radius <= 0) sphere = KXSphere{1e5f, KXPoint3(0, 0, 0)};
    if (_SetViewpoint(viewpoint, sphere)) continue;
    KXTransform3 rotation;
    if (!near) (void)KXTransform3::GetRotationZ(place->north, rotation);
    KX3DOccurence occurrence = KX3DOccurence::Get(object);
    (void)_Draw3DObject(DrawPassCamera, rotation, occurrence, object);
  }
  _shadowMode = shadowMode;
  return KXShaderOGL::_shaderCurrent && KXShaderOGL::_shaderCurrent->BindEnd() ? 1 : 0;
}

int KX3DPainterOGL::_DrawScenePasses(R<KX3DScene> const& sceneRef, KXTList<R<KX3DObject>> const& overlays,
                                     R<KX3DCellManager> const& cells, KX3DSceneIndex& index, MirrorLook const& look) {
  KX3DScene& scene = *sceneRef.Get();
  Shared& shared = Statics();
  SetLightningMode(Lit);
  KXPoint3 const& eye = scene.viewpoint.eye;
  bool const inFront = _mirrorPlane.a * eye.x + _mirrorPlane.b * eye.y + _mirrorPlane.c * eye.z + _mirrorPlane.d > 0;
  bool mirrorImage = false;
  if (shared.mirrors.GetCount() > 0 || (inFront && _smallScene)) {
    if (_DrawMirror(sceneRef, index, look.plane, shared.mirrors, index.sphere)) {
      shared.mirrors.RemoveAll();
    } else {
      mirrorImage = true;
    }
  }
  if (!mirrorImage) (void)_layerTexture.DestroyIFN();

  // Opaque surfaces (mirror surfaces held back), the mirror surfaces, then
  // the transparent ones.
  _clipPlanesActive = true;
  GLenum const polygonMode = _renderMode == RenderWire ? GL_LINE : GL_FILL;
  glPolygonMode(GL_FRONT_AND_BACK, polygonMode);
  SetZMode(ZTestWrite);
  shared.deferred.RemoveAll();
  (void)_DrawIndexLists(index, false, true, false);
  if (shared.deferred.GetCount() > 0 && _layerTexture.IsCreated())
    _DrawMirrorSurfaces(look, polygonMode, scene.viewpoint, index.sphere);
  SetZMode(ZTest);
  (void)_DrawIndexLists(index, true, false, false);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  _clipPlanesActive = false;

  (void)_DrawPainted(index);
  if (overlays.GetCount() > 0 && _DrawOverlays(sceneRef, overlays, cells)) return 1;
  if (index.selected.GetCount() > 0 && _selectionSet.Get() && _selectionSet->GetVisibility()) {
    (void)_DrawSelection(sceneRef, index.selected, index.sphere);
  }
  return 0;
}

void KX3DPainterOGL::_DrawMirrorSurfaces(MirrorLook const& look, GLenum polygonMode, KX3DViewpoint const& viewpoint,
                                         KXSphere const& sphere) {
  // The held-back mirror surfaces are marked in the stencil, then the
  // blurred mirror image is laid over them.
  Shared& shared = Statics();
  glEnable(GL_STENCIL_TEST);
  glClear(GL_STENCIL_BUFFER_BIT);
  glStencilFunc(GL_ALWAYS, 1, ~0u);
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  R<KX3DMaterial> const mirrorMaterial(&shared.mirrorMaterial);
  for (Shared::Deferred const& d : shared.deferred) {
    if (d.occurence.material.Get()) d.occurence.material->Copy(mirrorMaterial);
    shared.mirrorMaterial.reflection = 0;
    if (_StartMaterial(d.flags) || _SetMaterial(d.flags, mirrorMaterial) || _SetMatrix(d.occurence.transform)) {
      continue;
    }
    if ((d.flags & Radiosity) && _SetRadiosity(d.flags, d.occurence.radiosityTexture, d.occurence.radiosityTransform,
                                               d.occurence.radiosityValue)) {
      continue;
    }
    (void)Draw3DGeometry(d.occurence.geometry, nullptr);
  }
  KXShaderOGL const* blur = nullptr;
  if (!_resources.GetOrCreateShader(KXFilePath(u"CGReflectionBlur"), KXTDictionary<KXString, KXString>(), blur) &&
      blur && blur->IsCreated() && !blur->BindBegin()) {
    unsigned int unit = 0;
    (void)blur->SetUniform(S::Pixel, KXString(u"uniRadius"), 25 * look.roughness / _viewport.height);
    (void)blur->SetUniform(S::Pixel, KXString(u"uniRatio"), look.reflection / 9);
    (void)blur->GetSamplerUnit(S::Pixel, KXString(u"uniTexTexture"), unit);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilFunc(GL_EQUAL, 1, ~0u);
    glEnable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_DEPTH_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    (void)_DrawQuad(KXRect(-1, -1, 1, 1), _layerTexture, unit);
    glPolygonMode(GL_FRONT_AND_BACK, polygonMode);
    (void)blur->BindEnd();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_ALPHA_TEST);
    glDisable(GL_STENCIL_TEST);
    (void)_SetViewpoint(viewpoint, sphere);
  }
  glDisable(GL_STENCIL_TEST);
}

// ---- Overlays with a glow.

int KX3DPainterOGL::_MakeLayerTexture() {
  if (_layerTexture.IsCreated()) return 0;
  return _layerTexture.Create(_frameTarget.GetWidth(), _frameTarget.GetHeight(), KXTexture2DOGL::RGBA,
                              KXTextureOGL::RenderTarget, false);
}

int KX3DPainterOGL::_DrawOverlays(R<KX3DScene> const& sceneRef, KXTList<R<KX3DObject>> const& overlays,
                                  R<KX3DCellManager> const& cells) {
  KX3DScene* scene = sceneRef.Get();
  Shared& shared = Statics();
  KXTDictionary<R<KXObject>, R<KX3DObject>> objects;
  for (R<KX3DObject> const& o : overlays) objects.Set(R<KXObject>(o.Get()), o);
  KXSelectionSet none;
  KX3DSceneIndex& index = shared.overlays;
  (void)index.Filter(R<KX3DObject>(), objects, cells, scene->radiosity, scene->viewpoint, scene->viewpoint, _viewport,
                     _clipping, none, nullptr, _materialShader, DrawPassCamera);
  auto drawAll = [&](bool relight) {
    (void)_DrawIndexLists(index, false, false, relight);
    (void)_DrawPainted(index);
    SetZMode(ZTest);
    (void)_DrawIndexLists(index, true, false, relight);
    SetZMode(ZTestWrite);
  };
  if (_MakeLayerTexture()) return 1;
  KXRenderBufferOGL depth;
  KXRenderTargetOGL target;
  if (!depth.Create(_frameTarget.GetWidth(), _frameTarget.GetHeight(), KXRenderBufferOGL::Depth24, 0) &&
      !target.Create(_frameTarget.GetWidth(), _frameTarget.GetHeight(), &_layerTexture, &depth) &&
      !target.DrawBegin()) {
    glClearColor(1, 1, 1, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SetLightningMode(Lit);
    drawAll(true);
    if (KXShaderOGL::_shaderCurrent) (void)KXShaderOGL::_shaderCurrent->BindEnd();
    if (target.DrawEnd()) return 1;
    KXShaderOGL const* blur = nullptr;
    if (!_resources.GetOrCreateShader(KXFilePath(u"CGBlur"), KXTDictionary<KXString, KXString>(), blur) && blur &&
        blur->IsCreated() && !blur->BindBegin()) {
      unsigned int unit = 0;
      (void)blur->SetUniform(S::Pixel, KXString(u"uniRadius"), 1 / _viewport.width, 1 / _viewport.height);
      (void)blur->GetSamplerUnit(S::Pixel, KXString(u"uniTexTexture"), unit);
      glEnable(GL_BLEND);
      SetZMode(ZNone);
      int const quad = _DrawQuad(KXRect(-1, -1, 1, 1), _layerTexture, unit);
      SetZMode(ZTestWrite);
      if (quad || blur->BindEnd()) return 1;
    }
  }
  (void)depth.DestroyIFN();
  (void)target.DestroyIFN();
  (void)_SetViewpoint(scene->viewpoint, index.sphere.radius > 0 ? index.sphere : shared.scene.sphere);
  drawAll(false);
  return 0;
}

// ---- Mirror image.

int KX3DPainterOGL::_DrawMirror(R<KX3DScene> const& sceneRef, KX3DSceneIndex const& index, KXPlane const& plane,
                                KXTHashtable<R<KX3DObject>> const& mirrors, KXSphere const& sphere) {
  KX3DScene* scene = sceneRef.Get();
  if (KXShaderOGL::_shaderCurrent && KXShaderOGL::_shaderCurrent->BindEnd()) return 1;
  if (_MakeLayerTexture()) return 1;
  KXRenderBufferOGL depth;
  KXRenderTargetOGL target;
  if (depth.Create(_frameTarget.GetWidth(), _frameTarget.GetHeight(), KXRenderBufferOGL::Depth24, 0) ||
      target.Create(_frameTarget.GetWidth(), _frameTarget.GetHeight(), &_layerTexture, &depth) || target.DrawBegin()) {
    return 1;
  }
  glClearColor(1, 1, 1, 1);
  glEnable(GL_DEPTH_TEST);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  _mirroredView = 1;
  KXTransform3 symmetry;
  (void)KXTransform3::GetSymetry(plane, symmetry);
  KX3DViewpoint reflected = scene->viewpoint;
  reflected.eye = symmetry * reflected.eye;
  reflected.sight = symmetry * reflected.sight;
  reflected.up = symmetry * reflected.up;
  int failed = _SetViewpoint(reflected, sphere);
  if (!failed) {
    _clipPlanesActive = true;
    _clipping.Add(plane);
    for (int flags = 0; flags < KX3DSceneIndex::kLayerCount; ++flags) {
      if ((flags & Transparent) || index.layers[flags].GetCount() == 0) continue;
      if (_StartMaterial(flags)) continue;
      for (KX3DSceneIndex::Occurence const& occ : index.layers[flags]) {
        if (mirrors.Contains(R<KX3DObject>(occ.geometry.Get()))) continue;
        if (_SetMaterial(flags, occ.material) || _SetMatrix(occ.transform)) continue;
        if ((flags & Radiosity) &&
            _SetRadiosity(flags, occ.radiosityTexture, occ.radiosityTransform, occ.radiosityValue)) {
          continue;
        }
        (void)Draw3DGeometry(occ.geometry, nullptr);
      }
    }
    _clipPlanesActive = false;
    _clipping.Remove(_clipping.GetCount() - 1);
  }
  if (KXShaderOGL::_shaderCurrent) (void)KXShaderOGL::_shaderCurrent->BindEnd();
  glFlush();
  _mirroredView = 0;
  if (target.DrawEnd()) failed = 1;
  (void)target.DestroyIFN();
  (void)depth.DestroyIFN();
  if (_SetViewpoint(scene->viewpoint, sphere)) failed = 1;
  return failed;
}

// ---- Selection outline.

int KX3DPainterOGL::_DrawSelection(R<KX3DScene> const& sceneRef, KXTList<KX3DSceneIndex::Occurence> const& selected,
                                   KXSphere const& sphere) {
  _ResetTexturing();
  glShadeModel(GL_FLAT);
  glPushAttrib(GL_ENABLE_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  if (KXShaderOGL::_shaderCurrent) (void)KXShaderOGL::_shaderCurrent->BindEnd();
  glColor3f(1, 1, 1);
  unsigned int const w = unsigned(_viewport.width), h = unsigned(_viewport.height);
  KXTexture2DOGL mask;
  KXRenderTargetOGL target;
  int failed = mask.Create(w, h, KXTexture2DOGL::RGBA, KXTextureOGL::RenderTarget, false) ||
               target.Create(w, h, &mask, static_cast<KXRenderBuffer*>(nullptr)) || target.DrawBegin();
  if (!failed) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    (void)_SetViewpoint(sceneRef->viewpoint, sphere);
    SetZMode(ZNone);
    int const kept = _materialFlags;
    _materialFlags = -1;
    for (KX3DSceneIndex::Occurence const& occ : selected) {
      if (_SetMatrix(occ.transform)) continue;
      (void)Draw3DGeometry(occ.geometry, nullptr);
    }
    _materialFlags = kept;
    glFlush();
    failed = target.DrawEnd();
  }
  if (!failed) {
    KXOGL().glActiveTextureARB(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
    KXShaderOGL const* outline = nullptr;
    failed = _resources.GetOrCreateShader(KXFilePath(u"CGSelection"), KXTDictionary<KXString, KXString>(), outline) ||
             !outline || outline->BindBegin();
    if (!failed) {
      unsigned int unit = 0;
      (void)outline->SetUniform(S::Pixel, KXString(u"uniRadius"), 2 / _viewport.width, 2 / _viewport.height);
      (void)outline->GetSamplerUnit(S::Pixel, KXString(u"uniTexTexture"), unit);
      glEnable(GL_BLEND);
      failed = _DrawQuad(KXRect(-1, -1, 1, 1), mask, unit);
      (void)outline->BindEnd();
    }
  }
  glShadeModel(GL_SMOOTH);
  glPopAttrib();
  SetZMode(ZTestWrite);
  (void)target.DestroyIFN();
  (void)mask.DestroyIFN();
  return failed;
}

// ---- Sun shadows.

KX3DViewpoint KX3DPainterOGL::_SunViewpoint(KXSphere const& sphere, KXFloat f, KXFloat a) const {
  KXVector3 const d = Normalised(_sunDirection);
  KX3DViewpoint sun;
  sun.eye = KXPoint3(sphere.centre.x - d.x * f * sphere.radius, sphere.centre.y - d.y * f * sphere.radius,
                     sphere.centre.z - d.z * f * sphere.radius);
  sun.SetSight(d);
  // A sun at the zenith looks along the vertical: +Y is its up then.
  sun.up = std::fabs(d.z) > 0.99f ? KXVector3(0, 1, 0) : KXVector3(0, 0, 1);
  sun.fov = 2 * std::atan(a);
  sun.Reframe(sphere);
  return sun;
}

int KX3DPainterOGL::_ShadowTilesASide(KXFloat radius) {
  return std::clamp(int(std::floor(radius / 500)), 2, 10);
}

KXSphere KX3DPainterOGL::_ExtentSphere(KX3DScene& scene) const {
  KX3DGeometryVisu const* room = nullptr;
  R<KX3DGeometryVisu> location;
  location.SafeSet(_location);
  room = location.Get();
  if (room && scene.cellManager.Get() && room->vertices.GetCount() > 0) {
    KXBox box;
    bool first = true;
    for (KX3DGeometryVisu::Vertex const& v : room->vertices) {
      if (first) {
        box = KXBox(v.position, v.position);
        first = false;
      } else {
        box.min = KXPoint3(std::min(box.min.x, v.position.x), std::min(box.min.y, v.position.y),
                           std::min(box.min.z, v.position.z));
        box.max = KXPoint3(std::max(box.max.x, v.position.x), std::max(box.max.y, v.position.y),
                           std::max(box.max.z, v.position.z));
      }
    }
    return box.GetBS();
  }
  return scene.GetObject()->sphere;
}

int KX3DPainterOGL::_DrawCasters(KX3DSceneIndex const& index) {
  for (int flags = 0; flags < KX3DSceneIndex::kLayerCount; ++flags) {
    if (flags & Transparent) continue;
    for (KX3DSceneIndex::Occurence const& occ : index.layers[flags]) {
      if (_SetMatrix(occ.transform)) return 1;
      (void)Draw3DGeometry(occ.geometry, nullptr);
    }
  }
  return 0;
}

int KX3DPainterOGL::_ComputeShadow(R<KX3DScene> const& sceneRef) {
  if (KXShaderOGL::_shaderCurrent && KXShaderOGL::_shaderCurrent->BindEnd()) return 1;
  KX3DScene* scene = sceneRef.Get();
  KXVector3 const d = Normalised(_sunDirection);
  if (!scene || !scene->GetObject().Get() || d.z > 0) return 0;
  KXSphere extent = _ExtentSphere(*scene);
  extent.radius = std::min(extent.radius, 50000.f);
  KX3DViewpoint const sun = _SunViewpoint(extent, 100, 0.01f);
  KX3DViewport const saved = _viewport;
  _viewport = KX3DViewport(1, 1, 0, 0, 1, 1);
  int const viewFailed = _SetViewpoint(sun, scene->GetObject()->sphere);
  _viewport = saved;
  if (viewFailed) return 1;
  _shadow = _view * _projection * Bias();

  GLint max = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
  unsigned int const size = unsigned(std::min(max, 2048));
  (void)_shadowTexture.DestroyIFN();
  if (_shadowTexture.Create(size, size, KXTexture2DOGL::Depth24, KXTextureOGL::RenderTarget, false) ||
      _shadowTexture.BindBegin(0)) {
    return 1;
  }
  DepthParameters(GL_REPEAT);
  if (_shadowTexture.BindEnd(0)) return 1;
  KXRenderTargetOGL target;
  if (target.Create(size, size, static_cast<KXTexture*>(nullptr), &_shadowTexture) || target.DrawBegin()) return 1;
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_TEXTURE_2D);
  glShadeModel(GL_FLAT);
  glViewport(0, 0, GLsizei(size), GLsizei(size));
  glClear(GL_DEPTH_BUFFER_BIT);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  _cullingOverride = 2;
  int const keptFlags = _materialFlags;
  _materialFlags = -1;

  KX3DSceneIndex casters;
  KXSelectionSet none;
  KXSelectionSet const& selection = _selectionSet.Get() ? *_selectionSet : none;
  KX3DViewport const mapViewport = KX3DViewport::Whole(KXFloat(size), KXFloat(size));
  (void)casters.Filter(scene->GetObject(), scene->temporaryObjects, R<KX3DCellManager>(), R<KX3DRTRadiosity>(),
                       scene->viewpoint, sun, mapViewport, KXTList<KXPlane>(), selection, nullptr, _materialShader,
                       DrawPassSunCasters);
  KXShaderOGL const* generate = nullptr;
  int failed = _resources.GetOrCreateShader(KXFilePath(u"CGShadowGenerate"), KXTDictionary<KXString, KXString>(),
                                            generate) ||
               !generate || generate->BindBegin();
  if (!failed) {
    SetClipPlane(*generate, _clipping, _view);
    failed = _DrawCasters(casters);
  }
  _cullingOverride = 0;
  _materialFlags = keptFlags;
  glFlush();
  if (target.DrawEnd()) failed = 1;
  (void)target.DestroyIFN();
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glEnable(GL_BLEND);
  glEnable(GL_ALPHA_TEST);
  glDisable(GL_TEXTURE_2D);
  glShadeModel(GL_SMOOTH);
  _ResetTexturing();
  glViewport(0, 0, GLsizei(_viewport.width), GLsizei(_viewport.height));
  return failed;
}

// The targets of the high-definition mask: the mask (twice the viewport's
// size) with its depth buffer, and the sun's depth map of one tile.
struct KX3DPainterOGL::ShadowMaskTargets {
  unsigned int W = 0, H = 0;
  KXTexture2DOGL mask, depthMap;
  KXRenderBufferOGL maskDepth;
  KXRenderTargetOGL maskTarget, depthTarget;

  // Makes the targets, the mask cleared to white (lit everywhere): 0 or 1.
  int Create(unsigned int width, unsigned int height) {
    W = width;
    H = height;
    if (mask.Create(W, H, KXTexture2DOGL::RGB, KXTextureOGL::RenderTarget, false) || mask.BindBegin(0)) return 1;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (mask.BindEnd(0) || maskDepth.Create(W, H, KXRenderBufferOGL::Depth24, 0) ||
        maskTarget.Create(W, H, &mask, &maskDepth) || maskTarget.DrawBegin()) {
      return 1;
    }
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (maskTarget.DrawEnd()) return 1;
    if (depthMap.Create(kTileMapSize, kTileMapSize, KXTexture2DOGL::Depth24, KXTextureOGL::RenderTarget, false) ||
        depthMap.BindBegin(0)) {
      return 1;
    }
    DepthParameters(GL_CLAMP_TO_EDGE);
    return depthMap.BindEnd(0) ||
                   depthTarget.Create(kTileMapSize, kTileMapSize, static_cast<KXTexture*>(nullptr), &depthMap)
               ? 1
               : 0;
  }

  void Destroy() {
    (void)depthTarget.DestroyIFN();
    (void)depthMap.DestroyIFN();
    (void)maskTarget.DestroyIFN();
    (void)maskDepth.DestroyIFN();
    (void)mask.DestroyIFN();
  }
};

int KX3DPainterOGL::_ComputeShadowHD(R<KX3DScene> const& sceneRef) {
  KX3DScene* scene = sceneRef.Get();
  KXVector3 const d = Normalised(_sunDirection);
  if (!scene || !scene->GetObject().Get() || d.z > 0) {
    KXError::SetNonSystemError(kSource, __LINE__, "KX3DPainterOGL._ComputeShadowHD.NoSun");
    return 1;
  }
  // The surfaces the camera sees, and the casters seen from the sun.
  KXSphere const extent = _ExtentSphere(*scene);
  KXSelectionSet none;
  KXSelectionSet const& selection = _selectionSet.Get() ? *_selectionSet : none;
  KX3DSceneIndex visible, casters;
  (void)visible.Filter(scene->GetObject(), scene->temporaryObjects, R<KX3DCellManager>(), scene->radiosity,
                       scene->viewpoint, scene->viewpoint, _viewport, _clipping, selection, nullptr, _materialShader,
                       DrawPassCamera);
  KXSphere const sA = visible.sphere;
  KXVector3 const u = Normalised(KXVector3(d.y, -d.x, 0));
  KXVector3 const v(u.y * d.z - u.z * d.y, u.z * d.x - u.x * d.z, u.x * d.y - u.y * d.x);
  KX3DViewpoint const mainSun = _SunViewpoint(sA, 1000, 0.001f);
  (void)casters.Filter(scene->GetObject(), scene->temporaryObjects, R<KX3DCellManager>(), R<KX3DRTRadiosity>(),
                       scene->viewpoint, mainSun, KX3DViewport(1024, 1024, 0, 0, 1024, 1024), KXTList<KXPlane>(),
                       selection, nullptr, _materialShader, DrawPassSunCasters);

  ShadowMaskTargets targets;
  if (targets.Create(unsigned(_viewport.width) * 2, unsigned(_viewport.height) * 2)) return 1;
  int const n = _ShadowTilesASide(extent.radius);
  KXFloat const t = 2 * extent.radius / KXFloat(n);
  _ResetTexturing();
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  SetZMode(ZTestWrite);
  glShadeModel(GL_FLAT);
  int const keptFlags = _materialFlags;
  _materialFlags = -1;
  KXTransform3 const savedShadow = _shadow;
  KXShaderOGL const* generate = nullptr;
  KXShaderOGL const* compare = nullptr;
  KXTDictionary<KXString, KXString> const noDefines;
  int failed = _resources.GetOrCreateShader(KXFilePath(u"CGShadowGenerate"), noDefines, generate) || !generate ||
               _resources.GetOrCreateShader(KXFilePath(u"CGShadowHD"), noDefines, compare) || !compare;
  // The extent's square across the sun, n x n tiles, each drawn with its
  // own narrow sun view into the mask.
  int tiles = 0;
  for (int i = 0; i < n && !failed; ++i) {
    KXFloat const a = -extent.radius + KXFloat(i) * t;
    for (int j = 0; j < n && !failed; ++j) {
      KXFloat const b = -extent.radius + KXFloat(j) * t;
      KXSphere tile;
      tile.radius = 0.6f * t;
      tile.centre = KXPoint3(extent.centre.x + (a + t / 2) * u.x + (b + t / 2) * v.x,
                             extent.centre.y + (a + t / 2) * u.y + (b + t / 2) * v.y,
                             extent.centre.z + (a + t / 2) * u.z + (b + t / 2) * v.z);
      failed = _ShadowTileDepth(targets, tile, sA, casters, *generate) ||
               _ShadowTileMask(targets, scene->viewpoint, sA, visible, *compare, tiles);
    }
  }
  _lastShadowTiles = tiles;
  _materialFlags = keptFlags;
  _cullingOverride = 0;
  glShadeModel(GL_SMOOTH);
  glEnable(GL_BLEND);
  glEnable(GL_ALPHA_TEST);
  glViewport(0, 0, GLsizei(_viewport.width), GLsizei(_viewport.height));
  _shadow = savedShadow;
  if (!failed) (void)_shadowTexture.Swap(targets.mask);
  targets.Destroy();
  return failed;
}

int KX3DPainterOGL::_ShadowTileDepth(ShadowMaskTargets& targets, KXSphere const& tile, KXSphere const& sphere,
                                     KX3DSceneIndex const& casters, KXShaderOGL const& generate) {
  // The tile's sun view, and its depth map of the casters.
  KX3DViewpoint const sun = _SunViewpoint(tile, 1000, 0.001f);
  KX3DViewport const saved = _viewport;
  _viewport = KX3DViewport(1, 1, 0, 0, 1, 1);
  int failed = _SetViewpoint(sun, sphere);
  _viewport = saved;
  if (failed) return 1;
  _shadow = _view * _projection * Bias();
  if (targets.depthTarget.DrawBegin()) return 1;
  glViewport(0, 0, kTileMapSize, kTileMapSize);
  glClear(GL_DEPTH_BUFFER_BIT);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  _cullingOverride = 2;
  SetZMode(ZTestWrite);
  if (generate.BindBegin()) return 1;
  SetClipPlane(generate, _clipping, _view);
  failed = _DrawCasters(casters);
  (void)generate.BindEnd();
  glFlush();
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  _cullingOverride = 0;
  if (targets.depthTarget.DrawEnd()) failed = 1;
  return failed || IsInterrupted() ? 1 : 0;
}

int KX3DPainterOGL::_ShadowTileMask(ShadowMaskTargets& targets, KX3DViewpoint const& viewpoint,
                                    KXSphere const& sphere, KX3DSceneIndex const& visible,
                                    KXShaderOGL const& compare, int& tiles) {
  // The visible surfaces compared with the tile's depth map, into the mask.
  if (targets.maskTarget.DrawBegin()) return 1;
  glViewport(0, 0, GLsizei(targets.W), GLsizei(targets.H));
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  KXTransform3 const tileShadow = _shadow;
  if (_SetViewpoint(viewpoint, sphere)) return 1;
  _shadow = tileShadow;
  if (compare.BindBegin()) return 1;
  SetZMode(ZTestWrite);
  SetClipPlane(compare, _clipping, _view);
  unsigned int unit = 0;
  (void)compare.GetSamplerUnit(S::Pixel, KXString(u"uniTexShadow"), unit);
  int failed = targets.depthMap.BindBegin(unit) || _DrawCasters(visible);
  (void)targets.depthMap.BindEnd(unit);
  (void)compare.BindEnd();
  glFlush();
  if (targets.maskTarget.DrawEnd()) failed = 1;
  ++tiles;
  return failed || IsInterrupted() ? 1 : 0;
}
