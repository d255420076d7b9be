// The fixed-pipeline OpenGL painter: set-up, availability and limits, the
// state setters, materials through texture units and combiners, geometry in
// client memory, the quality-0 frame with its copy into a texture, the
// software level on the background thread and the fade that composes it.

#include "KX3DPainterOGL_NS.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <cstring>
#include <utility>
#include <vector>

#include "KX3DCellManager.h"
#include "KX3DEnvironment.h"
#include "KX3DEvents.h"
#include "KX3DGeometry.h"
#include "KX3DGeometryVisu.h"
#include "KX3DGroup.h"
#include "KX3DMaterialShader.h"
#include "KX3DPainterOGLCommon.h"
#include "KX3DRTRadiosity.h"
#include "KX3DObjectPainted.h"
#include "KX3DOccurence.h"
#include "KX3DOverlayBase.h"
#include "KX3DReference.h"
#include "KX3DScene.h"
#include "KX3DSceneIndex.h"
#include "KX3DSceneLocation.h"
#include "KXError.h"
#include "KXFactories.h"
#include "KXOGLExtensionLoader.h"
#include "KXOGLProcs.h"
#include "KXSelectionSet.h"
#include "KXTimer.h"
#include "KXUIImageData.h"
#include "KXXmlDom.h"

KX_DEFINE_TYPE(KX3DPainterOGL_NS, KX3DPainter)

namespace {

char const kSource[] = "KX.3D.OpenGL/Sources/KX3DPainterOGL_NS";

KXInteger TickClock() { return KXInteger(GetTickCount()); }

// Process-wide, as every OpenGL Draw3D of this painter runs on the main
// thread one at a time: the scene index and the overlay index of a frame.
// Made on first use, kept until the program ends.
struct Shared {
  KX3DSceneIndex scene;
  KX3DSceneIndex overlays;
};

Shared& Statics() {
  static Shared* shared = new Shared;
  return *shared;
}

// The texture units of a material's flags.
unsigned int TextureUnit(int flags) { return (flags & KX3DPainterOGL_NS::Radiosity) ? 1 : 0; }
unsigned int LightMapUnit(int flags) { return TextureUnit(flags) + ((flags & KX3DPainterOGL_NS::Textured) ? 1 : 0); }
constexpr unsigned int kReflectionUnit = 2;

void ActiveUnit(unsigned int unit) { KXOGL().glActiveTextureARB(GL_TEXTURE0_ARB + unit); }

}  // namespace

KXInteger (*KX3DPainterOGL_NS::_fadeClock)() = &TickClock;
char const* KX3DPainterOGL_NS::_fakeExtensions = nullptr;
int KX3DPainterOGL_NS::_fakeCombine3 = -1;

KX3DPainterOGL_NS::KX3DPainterOGL_NS() {
  KXOGLDefaultMaterial(_defaultMaterial);
  _fadeStart = _fadeClock();
  _soft.reset(KX3DPainterFactory(KXString(u"KX3DPainterSoft")));
  KXOGLListenToChanges(this, _modifiedCallback, _sceneCallback);
}

KX3DPainterOGL_NS::~KX3DPainterOGL_NS() {
  KXOGLStopListening(_modifiedCallback, _sceneCallback);
  (void)_Release();
}

void KX3DPainterOGL_NS::_OnModified(R<KXObject> const&, KXEvent const&, R<KXObject> const& argument) {
  KXOGLGeometryModified(_resources, argument);
}

void KX3DPainterOGL_NS::_OnModifiedScene(R<KXObject> const&, KXEvent const&, R<KXObject> const& argument) {
  KXOGLSceneModified(argument);
}

// ---- Life cycle.

int KX3DPainterOGL_NS::_Release() {
  if (_context.IsInitialised()) {
    if (_context.MakeCurrent()) return 1;
    FlushCache();
    if (_frameCopy.DestroyIFN()) return 1;
    if (_softTexture != kNoTexture) {
      GLuint name = _softTexture;
      glDeleteTextures(1, &name);
      _softTexture = kNoTexture;
    }
    if (_resources.CleanAll()) return 1;
  }
  _material = nullptr;
  return _context.Release();
}

int KX3DPainterOGL_NS::_Init(bool offscreen) {
  KXOGLInitFrameState(_background);
  glClearDepth(1);
  unsigned int const w = offscreen ? 1 : unsigned(_viewport.width > 1 ? _viewport.width : 1);
  unsigned int const h = offscreen ? 1 : unsigned(_viewport.height > 1 ? _viewport.height : 1);
  if (_frameCopy.Create(w, h, KXTexture2DOGL::RGBA, KXTextureOGL::Dynamic, false) || _frameCopy.BindBegin(0)) return 1;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  if (_frameCopy.BindEnd(0)) return 1;
  GLfloat const none[4] = {0, 0, 0, 0};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
  return 0;
}

int KX3DPainterOGL_NS::Init(KXPlatView* view) {
  if (_Release() || _context.Init(view)) return 1;
  (void)KXOGLExtensionLoader::Instance()->InitIFN();
  return _Init(false);
}

int KX3DPainterOGL_NS::Init(R<KXUIImageData> const& image) {
  if (_Release() || _context.Init(image)) return 1;
  // The combiner flag is read from the loader while drawing: it must have
  // read a list, which an image-bound painter may be the first to offer.
  (void)KXOGLExtensionLoader::Instance()->InitIFN();
  return _Init(true);
}

int KX3DPainterOGL_NS::GetAvailability() { return KXOGLPainterAvailability(_context, _fakeExtensions, 3); }

int KX3DPainterOGL_NS::GetBenchDescription(KXXmlDom& report) {
  KXOGLPainterBenchLimits(_context, report, false);
  return 0;
}

int KX3DPainterOGL_NS::GetBenchQuality(int& grade, KXXmlDom const&) {
  grade = 5;
  return 0;
}

int KX3DPainterOGL_NS::GetQualityLevel(int, QualityLevel& out) {
  out.delay = 0.2f;
  out.background = 1;
  return 0;
}

void KX3DPainterOGL_NS::Interrupt() {
  if (_soft) _soft->Interrupt();
}

void KX3DPainterOGL_NS::FlushCache() {
  if (_context.IsInitialised()) (void)_resources.CleanAll();
}

// ---- Setters.

KX3DPainter::CullingMode KX3DPainterOGL_NS::SetCullingMode(CullingMode mode) {
  return std::exchange(_cullingMode, mode);
}

KX3DPainter::RenderMode KX3DPainterOGL_NS::SetRenderMode(RenderMode mode) { return std::exchange(_renderMode, mode); }

KX3DPainter::ZMode KX3DPainterOGL_NS::SetZMode(ZMode mode) {
  KXOGLApplyZMode(mode);
  return std::exchange(_zMode, mode);
}

void KX3DPainterOGL_NS::SetClipping(KXTList<KXPlane> const& planes, KXFloat value) {
  _clipping.RemoveAll();
  _clipping.Add(planes);
  _clippingValue = value;
}

// ---- Matrices.

void KX3DPainterOGL_NS::_PushMatrix(KXTransform3 const& transform) {
  glPushMatrix();
  glMultMatrixf(transform.m);
  _invertedLocal = transform.GetDet3() <= 0 ? 1 : 0;
}

int KX3DPainterOGL_NS::_SetViewpoint(KX3DViewpoint const& viewpoint, KXSphere const& sphere) {
  KXFloat zNear = 0, zFar = 0;
  if (KXOGLNearFar(viewpoint, sphere, zNear, zFar)) {
    KXError::SetNonSystemError(kSource, __LINE__, "KX3DPainterOGL._SetViewpoint.Behind");
    return 1;
  }
  KXTransform3 view, projection;
  if (viewpoint.GetProjection(_viewport, zNear, zFar, projection) || viewpoint.GetTransfo(view, 0)) return 1;
  _projection = projection;
  _view = view;
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(_projection.m);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(_view.m);
  return 0;
}

KXPoint2 KX3DPainterOGL_NS::Project(KXPoint3 const& point, KXFloat* depth) const {
  return KXOGLProject(_view, _projection, _viewport, point, depth);
}

void KX3DPainterOGL_NS::_SetLights() {
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT1);
  GLfloat const one[4] = {1, 1, 1, 1}, none[4] = {0, 0, 0, 0};
  GLfloat const position[4] = {-_sunDirection.x, -_sunDirection.y, -_sunDirection.z, 0};
  glLightfv(GL_LIGHT1, GL_AMBIENT, one);
  glLightfv(GL_LIGHT1, GL_DIFFUSE, one);
  glLightfv(GL_LIGHT1, GL_SPECULAR, none);
  glLightfv(GL_LIGHT1, GL_POSITION, position);
}

// ---- Materials.

void KX3DPainterOGL_NS::_ResetTexturing() {
  ActiveUnit(kReflectionUnit);
  glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, 0);
  glDisable(GL_TEXTURE_CUBE_MAP_ARB);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glDisable(GL_TEXTURE_GEN_R);
  for (unsigned int unit : {1u, 0u}) {
    ActiveUnit(unit);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
  }
}

int KX3DPainterOGL_NS::_StartMaterial(int flags) {
  _ResetTexturing();
  // The texture environment is a unit's state, not a texture's: the frame
  // copy's GL_REPLACE (or the soft image's GL_MODULATE) would otherwise
  // decide whether the lit colour reaches a textured surface.
  if (flags & Textured) {
    ActiveUnit(TextureUnit(flags));
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  }
  if (flags & (LightMapped | LightMappedShadowed)) {
    ActiveUnit(LightMapUnit(flags));
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  }
  ActiveUnit(0);
  return 0;
}

int KX3DPainterOGL_NS::SetMaterial(R<KX3DMaterial> const& material) {
  if (!_paintingObjects && material.Get() == _material.Get()) return 0;
  if (!material.Get()) {
    _material = nullptr;
    return 0;
  }
  int const flags = (material->texture.Get() ? Textured : 0) | (material->opacity < 1 ? Transparent : 0);
  if (_StartMaterial(flags)) return 1;
  return _SetMaterial(flags, material);
}

int KX3DPainterOGL_NS::_SetMaterial(int flags, R<KX3DMaterial> const& materialRef) {
  if (!_paintingObjects && materialRef.Get() == _material.Get()) return 0;
  _material = materialRef;
  KX3DMaterial const* material = materialRef.Get();
  if (!material) return 0;
  KXUIColor const colour = KXUIColor::FromHSL(material->opacity, material->hue, material->saturation, material->diffusion);
  KXFloat const red = KXFloat(colour.GetRed()) / 255, green = KXFloat(colour.GetGreen()) / 255,
                blue = KXFloat(colour.GetBlue()) / 255, opacity = material->opacity;
  if (_lightningMode == Unlit || (flags & LightMappedShadowed)) {
    glColor4f(0.95f * red, 0.95f * green, 0.95f * blue, opacity);
    glDisable(GL_LIGHTING);
  } else {
    GLfloat const ambient[4] = {0.9f * red * _ambientColor.x, 0.9f * green * _ambientColor.y,
                                0.9f * blue * _ambientColor.z, opacity};
    GLfloat const diffuse[4] = {0.9f * red * _sunColor.x, 0.9f * green * _sunColor.y, 0.9f * blue * _sunColor.z,
                                opacity};
    GLfloat const none[4] = {0, 0, 0, 0};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, none);
    glEnable(GL_LIGHTING);
  }
  if (flags & Textured) {
    unsigned int const unit = TextureUnit(flags);
    KXTexture2DOGL const* texture = nullptr;
    if (_resources.GetOrCreateTexture(material->texture, KXTextureStage::Diffuse, unit, texture) || !texture ||
        texture->BindBegin(unit)) {
      return 1;
    }
  }
  if (flags & (LightMapped | LightMappedShadowed)) {
    unsigned int const unit = LightMapUnit(flags);
    KXTexture2DOGL const* texture = nullptr;
    if (_resources.GetOrCreateTexture(material->lightMap, KXTextureStage::LightMap, unit, texture) || !texture ||
        texture->BindBegin(unit)) {
      return 1;
    }
  }
  bool const combine3 = _fakeCombine3 >= 0 ? _fakeCombine3 != 0
                                           : KXOGLExtensionLoader::Instance()->Has(KXOGLExtensionLoader::ATITextureEnvCombine3);
  KXFloat const r = material->reflection;
  KX3DEnvironment::MapSpec map;
  if (combine3 && int(255 * r) != 0) {
    map = KX3DEnvironment::Instance().GetReflectionMap(R<KX3DGeometry>(), materialRef, !_location.GetObject());
  }
  _reflecting = !map.name.IsEmpty();
  if (_reflecting) {
    KXTextureCubeOGL const* cube = nullptr;
    if (_resources.GetOrCreateCube(map.name, map.filtered != 0, kReflectionUnit, cube) || !cube ||
        cube->BindBegin(kReflectionUnit)) {
      return 1;
    }
    ActiveUnit(kReflectionUnit);
    glEnable(GL_TEXTURE_CUBE_MAP_ARB);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glLoadTransposeMatrixf(_view.m);
    glMatrixMode(GL_MODELVIEW);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP_ARB);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP_ARB);
    glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP_ARB);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_GEN_R);
    GLfloat const constant[4] = {r, r, r, 1};
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_MODULATE_ADD_ATI);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_PREVIOUS_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB_ARB, GL_CONSTANT_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_ARB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB_ARB, GL_SRC_COLOR);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, constant);
  } else {
    ActiveUnit(kReflectionUnit);
    glDisable(GL_TEXTURE_CUBE_MAP_ARB);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
  }
  ActiveUnit(0);
  if (_zMode == ZNone || (flags & Transparent)) {
    glEnable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glAlphaFunc(GL_ALWAYS, 0);
  } else {
    glDisable(GL_BLEND);
    if (flags & Textured) {
      glEnable(GL_ALPHA_TEST);
      glAlphaFunc(GL_GEQUAL, 0.5f);
    } else {
      glDisable(GL_ALPHA_TEST);
    }
  }
  return 0;
}

// ---- Geometry.

int KX3DPainterOGL_NS::Draw3DGeometry(R<KX3DGeometry> const& geometry, KXTransform3 const* transform) {
  if (transform) _PushMatrix(*transform);
  int result = 0;
  if (geometry.Get() && !geometry->IsEmpty()) {
    KXVertexBufferMemoryOGL const* buffer = nullptr;
    if (_resources.GetOrCreateVertexBuffer(KXGeometryKey(geometry, _material), buffer)) {
      result = 1;
    } else if (buffer && buffer->IsCreated()) {
      if (geometry->flags & KX3DObject::Solid) {
        glEnable(GL_CULL_FACE);
        glFrontFace(_invertedLocal ? GL_CW : GL_CCW);
      } else {
        glDisable(GL_CULL_FACE);
      }
      result = buffer->Draw();
      glEnable(GL_CULL_FACE);
      glFrontFace(GL_CCW);
    }
  }
  if (transform) glPopMatrix();
  return result;
}

int KX3DPainterOGL_NS::Draw3DGeometryOnce(KX3DGeometryVisu const& geometry, KXTransform3 const* transform) {
  glDisable(GL_CULL_FACE);
  int const vertices = int(geometry.vertices.GetCount());
  if (vertices == 0 || geometry.indices.GetCount() == 0) return 0;
  if (transform) {
    glPushMatrix();
    glMultMatrixf(transform->m);
  }
  std::vector<float> records(size_t(vertices) * 6);
  for (int v = 0; v < vertices; ++v) {
    KX3DGeometryVisu::Vertex const& x = geometry.vertices[v];
    float const fields[6] = {x.position.x, x.position.y, x.position.z, x.normal.x, x.normal.y, x.normal.z};
    std::memcpy(records.data() + size_t(v) * 6, fields, sizeof fields);
  }
  std::vector<KXVector2> uv;
  KX3DMaterial const* m = _material.Get();
  if (vertices <= 4095 && m && m->texture.Get()) {
    uv.resize(4096);
    if (m->textureOperator.GetTextureCoord(geometry, 0, uv.data())) uv.clear();
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, 24, records.data());
  glNormalPointer(GL_FLOAT, 24, records.data() + 3);
  if (!uv.empty()) {
    KXOGL().glClientActiveTextureARB(GL_TEXTURE0_ARB);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, sizeof(KXVector2), uv.data());
  }
  // Indices out of range draw the first vertex rather than reading past the arrays.
  std::vector<GLuint> indices(size_t(geometry.indices.GetCount()));
  for (size_t i = 0; i < indices.size(); ++i) {
    int const index = geometry.indices[KXInteger(i)];
    indices[i] = index >= 0 && index < vertices ? GLuint(index) : 0;
  }
  size_t const triangles = std::min(size_t(geometry.triangleCount) * 3, indices.size());
  if (triangles) glDrawElements(GL_TRIANGLES, GLsizei(triangles), GL_UNSIGNED_INT, indices.data());
  size_t at = triangles;
  for (KXInteger n : geometry.fanLengths) {
    if (n < 0 || at + size_t(n) > indices.size()) break;
    glDrawElements(GL_TRIANGLE_FAN, GLsizei(n), GL_UNSIGNED_INT, indices.data() + at);
    at += size_t(n);
  }
  for (KXInteger n : geometry.stripLengths) {
    if (n < 0 || at + size_t(n) > indices.size()) break;
    glDrawElements(GL_TRIANGLE_STRIP, GLsizei(n), GL_UNSIGNED_INT, indices.data() + at);
    at += size_t(n);
  }
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  if (transform) glPopMatrix();
  return 0;
}

int KX3DPainterOGL_NS::Draw3DFan(TexturedVertex const* vertices, int triangleCount, KXTransform3 const* transform) {
  glDisable(GL_CULL_FACE);
  if (!vertices || triangleCount <= 0) return 0;
  if (transform) {
    glPushMatrix();
    glMultMatrixf(transform->m);
  }
  glBegin(GL_TRIANGLE_FAN);
  for (int i = 0; i < triangleCount + 2; ++i) {
    TexturedVertex const& v = vertices[i];
    glNormal3f(v.nx, v.ny, v.nz);
    glTexCoord2f(v.u, v.v);
    glVertex3f(v.x, v.y, v.z);
  }
  glEnd();
  if (transform) glPopMatrix();
  return 0;
}

int KX3DPainterOGL_NS::Draw3DPolyline(KXPoint3 const* points, int count, KXTransform3 const* transform) {
  if (!points || count <= 0) return 0;
  if (transform) {
    glPushMatrix();
    glMultMatrixf(transform->m);
  }
  glBegin(GL_LINE_STRIP);
  for (int i = 0; i < count; ++i) glVertex3f(points[i].x, points[i].y, points[i].z);
  glEnd();
  if (transform) glPopMatrix();
  return 0;
}

// ---- Objects and groups (environment objects).

int KX3DPainterOGL_NS::_Draw3DObject(DrawPass pass, KXTransform3 const& transform, KX3DOccurence& occurrence,
                                     R<KX3DObject> const& objectRef) {
  KX3DObject* object = objectRef.Get();
  if (!object || !(object->flags & KX3DObject::Visible)) return 0;
  if (object->GetType().Is(KX3DGeometry::GetClassType())) {
    R<KX3DGeometry> geometry;
    geometry.SafeSet(objectRef);
    _PushMatrix(transform);
    // With a material shader the material in force stays.
    int result = SetMaterial(_materialShader.Get() && object->material.Get() ? _material : object->material);
    if (!result) result = Draw3DGeometry(geometry, nullptr);
    glPopMatrix();
    return result;
  }
  if (object->GetType().Is(KX3DGroup::GetClassType())) {
    return _Draw3DGroup(pass, transform, occurrence, static_cast<KX3DGroup*>(object));
  }
  if (object->GetType().Is(KX3DObjectPainted::GetClassType())) {
    _PushMatrix(transform);
    if (!SetMaterial(object->material)) (void)static_cast<KX3DObjectPainted*>(object)->Paint(*this);
    glPopMatrix();
    return 0;
  }
  KXError::SetNonSystemError(kSource, __LINE__, "KX3DGroup.UnknownType") << object->GetType().GetName();
  return 1;
}

int KX3DPainterOGL_NS::_Draw3DGroup(DrawPass pass, KXTransform3 const& transform, KX3DOccurence& occurrence,
                                    KX3DGroup* group) {
  auto const draw = [&](KXTransform3 const& childTransform, auto const& object) {
    return _Draw3DObject(pass, childTransform, occurrence, object);
  };
  return KXOGLDrawGroupChildren(transform, occurrence, group, draw);
}

// ---- Frame.

int KX3DPainterOGL_NS::BeginScene() {
  if (!_context.IsInitialised()) {
    KXError::SetNonSystemError(kSource, __LINE__, "KX3DPainterOGL.BeginScene.NotInitialised");
    return 1;
  }
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  int const w = int(_viewport.width), h = int(_viewport.height);
  if (w != viewport[2] || h != viewport[3]) {
    if (_context.Update()) return 1;
    glViewport(0, 0, w, h);
  }
  _resources._frame++;
  return 0;
}

int KX3DPainterOGL_NS::Clear3D() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  return 0;
}

void KX3DPainterOGL_NS::_DrawIndexLists(KX3DSceneIndex const& index, bool transparent, bool overlay) {
  for (int flags = 0; flags < KX3DSceneIndex::kLayerCount; ++flags) {
    if (bool(flags & Transparent) != transparent) continue;
    KXTList<KX3DSceneIndex::Occurence> const& list = index.layers[flags];
    if (list.GetCount() == 0) continue;
    (void)_StartMaterial(flags);
    for (KX3DSceneIndex::Occurence const& occ : list) {
      if (transparent && !occ.geometry.Get()) continue;
      if (overlay) {
        if (_SetMaterial(flags, occ.material)) continue;
        _PushMatrix(occ.transform);
        SetLightningMode(Lit);
      } else {
        _PushMatrix(occ.transform);
        if (_SetMaterial(flags, occ.material)) {
          glPopMatrix();
          continue;
        }
      }
      (void)Draw3DGeometry(occ.geometry, nullptr);
      glPopMatrix();
    }
  }
}

void KX3DPainterOGL_NS::_DrawPainted(KX3DSceneIndex const& index) {
  _paintingObjects = true;
  for (KX3DSceneIndex::PaintedOccurence const& painted : index.painted) {
    SetZMode(ZNone);
    SetLightningMode(Lit);
    if (SetMaterial(painted.material) || !painted.object.Get()) continue;
    _PushMatrix(painted.transform);
    (void)painted.object->Paint(*this);
    glPopMatrix();
  }
  _paintingObjects = false;
}

int KX3DPainterOGL_NS::_DrawSoft(int quality, R<KX3DScene> const& scene, KXTList<R<KX3DObject>> const& overlays,
                                 KXFloat distance, R<KXObject> const& location) {
  KX3DPainter* soft = _soft.get();
  if (!soft) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateImage.UnknownPainter") << KXString(u"KX3DPainterSoft");
    return 1;
  }
  soft->SetBackground(_background);
  soft->SetSelectionSet(_selectionSet);
  (void)soft->SetViewport(_viewport);
  soft->SetRenderingParameters(_parameters);
  soft->SetSunLight(_sunDirection);
  soft->SetShadow(_shadowMode);
  soft->SetMaterialShader(_materialShader);
  soft->SetClipping(_clipping, _clippingValue);
  (void)soft->SetEnvFar(GetEnvFar());
  (void)soft->SetEnvNear(GetEnvNear());
  if (soft->SetSurface(KXVector2(_viewport.width, _viewport.height))) return 1;
  if (soft->Draw3D(quality + 1, scene, overlays, distance, location)) return 1;
  _fadeStart = _fadeClock();
  _softGeneration.fetch_add(1);
  _softImageReady.store(true);
  return 0;
}

int KX3DPainterOGL_NS::Draw3D(int quality, R<KX3DScene> const& scene, KXTList<R<KX3DObject>> const& overlays,
                              KXFloat distance, R<KXObject> const& location) {
  if (!scene.Get() || !scene->GetObject().Get()) return 0;
  _location = nullptr;
  _softImageReady.store(false);
  // The software level makes no GL call: it runs on the view's background
  // thread, where no context is current.
  int const result =
      quality >= 1 ? _DrawSoft(quality, scene, overlays, distance, location) : _Draw3DInner(quality, scene, overlays, location);
  (void)_resources.Draw3DEnd();
  return result;
}

int KX3DPainterOGL_NS::_Draw3DInner(int, R<KX3DScene> const& sceneRef, KXTList<R<KX3DObject>> const& overlays,
                                    R<KXObject> const& location) {
  KX3DScene* scene = sceneRef.Get();
  Shared& shared = Statics();
  SetZMode(ZTestWrite);
  KXOGLClearColour(_background);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glShadeModel(GL_SMOOTH);
  _location = location;

  // Environment objects.
  KX3DSceneLocation const* place = scene->location.Get() ? scene->location.Get() : &KX3DSceneLocation::_DefaultLocation;
  for (int near = 0; near < 2; ++near) {
    R<KX3DObject> const object = near ? GetEnvNear() : GetEnvFar();
    if (!object.Get()) continue;
    SetZMode(ZTestWrite);
    _material = nullptr;
    if (SetMaterial(R<KX3DMaterial>(&_defaultMaterial))) continue;
    KX3DViewpoint viewpoint = scene->viewpoint;
    if (!near) viewpoint.eye = KXPoint3(0, 0, 0);
    if (_SetViewpoint(viewpoint, object->sphere)) continue;
    KXTransform3 rotation;
    if (!near) (void)KXTransform3::GetRotationZ(place->north, rotation);
    KX3DOccurence occurrence = KX3DOccurence::Get(object);
    (void)_Draw3DObject(DrawPassCamera, rotation, occurrence, object);
  }

  KXSelectionSet emptySelection;
  KXSelectionSet const& selection = _selectionSet.Get() ? *_selectionSet : emptySelection;
  KX3DSceneIndex& index = shared.scene;
  if (index.Filter(scene->GetObject(), scene->temporaryObjects, R<KX3DCellManager>(), R<KX3DRTRadiosity>(),
                   scene->viewpoint, scene->viewpoint, _viewport, _clipping, selection, nullptr, _materialShader,
                   DrawPassCamera)) {
    return 1;
  }
  SetLightningMode(Lit);
  _SetLights();
  if (_SetViewpoint(scene->viewpoint, index.sphere)) {
    (void)index.Reset();
    return 0;
  }
  for (KXInteger i = 0; i < _clipping.GetCount(); ++i) {
    KXPlane const& p = _clipping[i];
    GLdouble const equation[4] = {p.a, p.b, p.c, p.d};
    glEnable(GLenum(GL_CLIP_PLANE0 + i));
    glClipPlane(GLenum(GL_CLIP_PLANE0 + i), equation);
  }
  SetZMode(ZTestWrite);
  _DrawIndexLists(index, false, false);
  SetZMode(ZTest);
  _DrawIndexLists(index, true, false);
  _DrawPainted(index);
  SetZMode(ZTestWrite);
  (void)index.Reset();

  if (overlays.GetCount() > 0) {
    KXTDictionary<R<KXObject>, R<KX3DObject>> objects;
    for (R<KX3DObject> const& o : overlays) objects.Set(R<KXObject>(o.Get()), o);
    KXSelectionSet none;
    KX3DSceneIndex& over = shared.overlays;
    (void)over.Filter(R<KX3DObject>(), objects, R<KX3DCellManager>(), R<KX3DRTRadiosity>(), scene->viewpoint,
                      scene->viewpoint, _viewport, _clipping, none, nullptr, _materialShader, DrawPassCamera);
    glClear(GL_DEPTH_BUFFER_BIT);
    SetLightningMode(Lit);
    _DrawIndexLists(over, false, true);
    _DrawPainted(over);
    SetZMode(ZTest);
    SetLightningMode(Lit);
    _DrawIndexLists(over, true, true);
    SetZMode(ZTestWrite);
    (void)over.Reset();
  }
  _ResetTexturing();
  glFlush();
  glEnable(GL_TEXTURE_2D);
  if (_CopyFrameBuffer()) return 1;
  glFlush();
  return 0;
}

int KX3DPainterOGL_NS::_CopyFrameBuffer() {
  if (_frameCopy.BindBegin(0)) return 1;
  glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, 0, GLsizei(_viewport.width), GLsizei(_viewport.height), 0);
  return _frameCopy.BindEnd(0);
}

void KX3DPainterOGL_NS::_DrawLayer(KXRect const& rect, KXFloat opacity, unsigned int texture, bool flip) {
  if (texture != kNoTexture) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
  }
  KXFloat const h = _viewport.height;
  KXFloat const top = flip ? 0.f : 1.f, bottom = flip ? 1.f : 0.f;
  glBegin(GL_QUADS);
  glColor4f(1, 1, 1, opacity);
  glTexCoord2f(0, top);
  glVertex2f(rect.left, h - rect.top);
  glColor4f(1, 1, 1, opacity);
  glTexCoord2f(0, bottom);
  glVertex2f(rect.left, h - rect.bottom);
  glColor4f(1, 1, 1, opacity);
  glTexCoord2f(1, bottom);
  glVertex2f(rect.right, h - rect.bottom);
  glColor4f(1, 1, 1, opacity);
  glTexCoord2f(1, top);
  glVertex2f(rect.right, h - rect.top);
  glEnd();
}

KXFloat KX3DPainterOGL_NS::GetFadeProgress() const {
  KXInteger const elapsed = _fadeClock() - _fadeStart;
  if (elapsed <= 0) return 0;
  if (elapsed >= kFadeDuration) return 1;
  return KXTimer::Linear(KXFloat(elapsed) / KXFloat(kFadeDuration));
}

int KX3DPainterOGL_NS::_ComposeSoft() {
  int const w = int(_viewport.width), h = int(_viewport.height);
  // A texture left from a fade that a quality-0 frame ended holds an older
  // software picture: it goes, so that this fade shows the new one.
  int const generation = _softGeneration.load();
  if (_softTexture != kNoTexture && _softTextureGeneration != generation) {
    GLuint name = _softTexture;
    glDeleteTextures(1, &name);
    _softTexture = kNoTexture;
  }
  if (_softTexture == kNoTexture) {
    _softTextureGeneration = generation;
    KXUIImageData* frame = _soft ? _soft->GetFrameBufferIFN() : nullptr;
    KXUIImageData copy;
    if (!frame || copy.Create(*frame)) return 1;
    // The frame's words hold blue in the lowest byte: red and blue change
    // places so that the bytes read red, green, blue, opacity.
    KXInteger const n = KXInteger(copy.GetWidth()) * copy.GetHeight();
    KXUIColor* pixels = copy.GetPixels();
    for (KXInteger i = 0; i < n; ++i) {
      uint32_t const v = pixels[i].value;
      pixels[i].value = (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu);
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    _softTexture = name;
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, GLsizei(copy.GetWidth()), GLsizei(copy.GetHeight()), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, copy.GetPixels());
  }
  _DrawLayer(KXRect(0, 0, KXFloat(w), KXFloat(h)), GetFadeProgress(), _softTexture, true);
  KXInteger const elapsed = _fadeClock() - _fadeStart;
  if (elapsed > kFadeDuration) {
    if (_frameCopy.BindBegin(0)) return 1;
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, 0, w, h, 0);
    if (_frameCopy.BindEnd(0)) return 1;
    _softImageReady.store(false);
    GLuint name = _softTexture;
    glDeleteTextures(1, &name);
    _softTexture = kNoTexture;
  }
  PostEvent(GetNeedComposeEvent(), R<KXObject>(), 1);
  return 0;
}

int KX3DPainterOGL_NS::EndScene(Effect, KXTList<Widget> const& widgets, KX3DViewpoint const&) {
  int const w = int(_viewport.width), h = int(_viewport.height);
  if (w > 0 && h > 0) {
    for (KXInteger i = 0; i < _clipping.GetCount(); ++i) glDisable(GLenum(GL_CLIP_PLANE0 + i));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, _viewport.width, 0, _viewport.height);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    _ResetTexturing();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_TEXTURE_2D);
    if (_frameCopy.BindBegin(0)) return 1;
    _DrawLayer(KXRect(0, 0, KXFloat(w), KXFloat(h)), 1, kNoTexture, false);
    if (_frameCopy.BindEnd(0)) return 1;
    glEnable(GL_BLEND);
    if (_softImageReady.load() && _ComposeSoft()) return 1;
    for (Widget const& widget : widgets) {
      R<KX3DOverlayBase> overlay;
      overlay.SafeSet(widget.overlay);
      if (!overlay.Get()) continue;
      KXTexture2DOGL const* texture = nullptr;
      if (_resources.GetOrCreateOverlay(overlay, texture) || !texture || !texture->IsCreated()) continue;
      if (texture->BindBegin(0)) continue;
      _DrawLayer(overlay->GetPos(), widget.opacity, kNoTexture, true);
      (void)texture->BindEnd(0);
    }
    _context.SwapBuffer();
  }
  (void)_resources.RenderEnd();
  return 0;
}
