// The OpenGL painter's object: set-up on a view or an image, availability
// and limits, the frame (multisampled target, blit, overlay widgets, swap),
// the state setters, the matrices and the immediate drawing operations.

#include "KX3DPainterOGL.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "KX3DEvents.h"
#include "KX3DGeometry.h"
#include "KX3DGeometryVisu.h"
#include "KX3DOverlayBase.h"
#include "KX3DPainterOGLCommon.h"
#include "KX3DScene.h"
#include "KXError.h"
#include "KXOGLExtensionLoader.h"
#include "KXOGLProcs.h"
#include "KXShaderOGL.h"
#include "KXUIImageData.h"
#include "KXXmlDom.h"

KX_DEFINE_TYPE(KX3DPainterOGL, KX3DPainter)

char const* KX3DPainterOGL::_fakeExtensions = nullptr;

namespace {

char const kSource[] = "KX.3D.OpenGL/Sources/KX3DPainterOGL";

}  // namespace

KX3DPainterOGL::KX3DPainterOGL() {
  KXOGLDefaultMaterial(_defaultMaterial);
  KXOGLListenToChanges(this, _modifiedCallback, _sceneCallback);
}

KX3DPainterOGL::~KX3DPainterOGL() {
  KXOGLStopListening(_modifiedCallback, _sceneCallback);
  (void)_Release();
}

void KX3DPainterOGL::_OnModified(R<KXObject> const&, KXEvent const&, R<KXObject> const& argument) {
  KXOGLGeometryModified(_resources, argument);
}

void KX3DPainterOGL::_OnModifiedScene(R<KXObject> const&, KXEvent const&, R<KXObject> const& argument) {
  KXOGLSceneModified(argument);
}

// ---- Life cycle.

int KX3DPainterOGL::_Release() {
  if (_context.IsInitialised()) {
    if (_context.MakeCurrent()) return 1;
    FlushCache();
    if (_shadowTexture.DestroyIFN() || _frameTarget.DestroyIFN() || _frameColour.DestroyIFN() ||
        _frameDepth.DestroyIFN() || _layerTexture.DestroyIFN()) {
      return 1;
    }
  }
  _material = nullptr;
  return _context.Release();
}

int KX3DPainterOGL::_Init() {
  KXOGLInitFrameState(_background);
  (void)KXOGLExtensionLoader::Instance()->InitIFN();
  glEnable(GL_DEPTH_TEST);
  _shadowInvalid = true;
  _shadowQuality = -1;
  return 0;
}

int KX3DPainterOGL::Init(KXPlatView* view) {
  if (_Release() || _context.Init(view)) return 1;
  return _Init();
}

int KX3DPainterOGL::Init(R<KXUIImageData> const& image) {
  if (_Release() || _context.Init(image)) return 1;
  return _Init();
}

int KX3DPainterOGL::MakeCurrent() { return _context.MakeCurrent(); }

int KX3DPainterOGL::GetAvailability() { return KXOGLPainterAvailability(_context, _fakeExtensions, 6); }

int KX3DPainterOGL::GetBenchDescription(KXXmlDom& report) {
  KXOGLPainterBenchLimits(_context, report, true);
  return 0;
}

int KX3DPainterOGL::GetBenchQuality(int& grade, KXXmlDom const&) {
  grade = 10;
  return 0;
}

int KX3DPainterOGL::GetQualityLevel(int, QualityLevel& out) {
  out.delay = 0.2f;
  out.background = 0;
  return 0;
}

void KX3DPainterOGL::FlushCache() {
  if (_context.IsInitialised()) (void)_resources.CleanAll();
}

// ---- Setters.

KX3DPainter::CullingMode KX3DPainterOGL::SetCullingMode(CullingMode mode) { return std::exchange(_cullingMode, mode); }

KX3DPainter::RenderMode KX3DPainterOGL::SetRenderMode(RenderMode mode) { return std::exchange(_renderMode, mode); }

KX3DPainter::ZMode KX3DPainterOGL::SetZMode(ZMode mode) {
  KXOGLApplyZMode(mode);
  return std::exchange(_zMode, mode);
}

void KX3DPainterOGL::SetShadow(Shadow shadow) {
  _shadowMode = shadow;
  _shadowInvalid = true;
}

void KX3DPainterOGL::SetClipping(KXTList<KXPlane> const& planes, KXFloat) {
  _clipping.RemoveAll();
  _clipping.Add(planes);
}

// ---- Frame.

int KX3DPainterOGL::BeginScene() {
  if (!_context.IsInitialised()) {
    KXError::SetNonSystemError(kSource, __LINE__, "KX3DPainterOGL.BeginScene.NotInitialised");
    return 1;
  }
  int const w = int(_viewport.width), h = int(_viewport.height);
  if (w > 0 && h > 0 && (!_frameTarget.IsCreated() || int(_frameTarget.GetWidth()) != w ||
                         int(_frameTarget.GetHeight()) != h)) {
    // The frame follows the viewport; the driver's limits and a memory
    // budget (colour and depth, four samples each, the layer texture and a
    // mask of twice the size) stop a frame that cannot be made.
    GLint dims[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    uint64_t const pixels = uint64_t(w) * uint64_t(h);
    if (w > dims[0] || h > dims[1] || pixels * (4 * 4 + 4 * 4 + 4 + 4 * 4 * 2) > kFrameBudget) {
      KXError::SetNonSystemError(kSource, __LINE__, "KX3DPainterOGL.BeginScene.TooLarge") << w << h;
      return 1;
    }
    if (_context.Update()) return 1;
    glViewport(0, 0, w, h);
    (void)_frameColour.DestroyIFN();
    (void)_frameDepth.DestroyIFN();
    (void)_frameTarget.DestroyIFN();
    (void)_layerTexture.DestroyIFN();
    if (_frameColour.Create(unsigned(w), unsigned(h), KXRenderBufferOGL::RGBA, 4) ||
        _frameDepth.Create(unsigned(w), unsigned(h), KXRenderBufferOGL::Depth24Stencil8, 4) ||
        _frameTarget.Create(unsigned(w), unsigned(h), &_frameColour, &_frameDepth) || _frameTarget.DrawBegin()) {
      return 1;
    }
    glClear(GL_COLOR_BUFFER_BIT);
    if (_frameTarget.DrawEnd()) return 1;
  }
  _resources._frame++;
  return 0;
}

int KX3DPainterOGL::Clear3D() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  return 0;
}

int KX3DPainterOGL::EndScene(Effect, KXTList<Widget> const& widgets, KX3DViewpoint const&) {
  if (KXShaderOGL::_shaderCurrent && KXShaderOGL::_shaderCurrent->BindEnd()) return 1;
  int const w = int(_viewport.width), h = int(_viewport.height);
  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(0, _viewport.width, 0, _viewport.height);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  _ResetTexturing();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_CULL_FACE);
  if (_frameTarget.IsCreated() &&
      _frameTarget.BlitToCurrent(KXRenderTargetOGL::Colour, KXRenderTargetOGL::Nearest)) {
    return 1;
  }
  glEnable(GL_BLEND);
  KXOGL().glActiveTextureARB(GL_TEXTURE0_ARB);
  glEnable(GL_TEXTURE_2D);
  for (Widget const& widget : widgets) {
    R<KX3DOverlayBase> overlay;
    overlay.SafeSet(widget.overlay);
    if (!overlay.Get() || !(widget.opacity >= 1e-12f)) continue;
    KXTexture2DOGL const* texture = nullptr;
    if (_resources.GetOrCreateOverlay(overlay, texture) || !texture || !texture->IsCreated()) continue;
    if (texture->BindBegin(0)) continue;
    KXRect const pos = overlay->GetPos();
    _DrawLayer(pos, widget.opacity, true);
    (void)texture->BindEnd(0);
  }
  glDisable(GL_TEXTURE_2D);
  _context.SwapBuffer();
  if (_resources.RenderEnd()) return 1;
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_ALPHA_TEST);
  glEnable(GL_BLEND);
  return 0;
}

// ---- Matrices.

int KX3DPainterOGL::_NearFar(KX3DViewpoint const& viewpoint, KXSphere const& sphere, KXFloat& zNear, KXFloat& zFar) {
  return KXOGLNearFar(viewpoint, sphere, zNear, zFar);
}

int KX3DPainterOGL::_SendMatrices() {
  KXShaderOGL const* shader = KXShaderOGL::_shaderCurrent;
  if (!shader) return 0;
  KXTransform3 const modelView = _local * _view;
  static KXString const mv(u"uniModelViewMatrix"), mvp(u"uniModelViewProjMatrix"), shadow(u"uniLocalToShadowMatrix");
  if (shader->IsUniform(KXShader::Vertex, mv) && shader->SetUniform(KXShader::Vertex, mv, modelView)) return 1;
  if (shader->IsUniform(KXShader::Vertex, mvp) && shader->SetUniform(KXShader::Vertex, mvp, modelView * _projection)) {
    return 1;
  }
  if (shader->IsUniform(KXShader::Vertex, shadow) && shader->SetUniform(KXShader::Vertex, shadow, _local * _shadow)) {
    return 1;
  }
  return 0;
}

int KX3DPainterOGL::_SetViewpoint(KX3DViewpoint const& viewpoint, KXSphere const& sphere) {
  KXFloat zNear = 0, zFar = 0;
  if (_NearFar(viewpoint, sphere, zNear, zFar)) {
    KXError::SetNonSystemError(kSource, __LINE__, "KX3DPainterOGL._SetViewpoint.Behind");
    return 1;
  }
  KXTransform3 view, inverse, projection;
  if (viewpoint.GetTransfo(view, _mirroredView) || view.GetInverse3(inverse) ||
      viewpoint.GetProjection(_viewport, zNear, zFar, projection)) {
    return 1;
  }
  _view = view;
  _viewToWorld = inverse;
  _projection = projection;
  _local = KXTransform3();
  _invertedLocal = 0;
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(_projection.m);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(_view.m);
  return _SendMatrices();
}

int KX3DPainterOGL::_SetMatrix(KXTransform3 const& local) {
  _local = local;
  _invertedLocal = local.GetDet3() <= 0 ? 1 : 0;
  KXTransform3 const modelView = _local * _view;
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(modelView.m);
  return _SendMatrices();
}

KXPoint2 KX3DPainterOGL::Project(KXPoint3 const& point, KXFloat* depth) const {
  return KXOGLProject(_view, _projection, _viewport, point, depth);
}

// ---- Immediate drawing.

void KX3DPainterOGL::_ResetTexturing() {
  GLint units = 1;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
  for (GLint unit = units - 1; unit >= 0; --unit) {
    KXOGL().glActiveTextureARB(GL_TEXTURE0_ARB + GLenum(unit));
    if (glIsEnabled(GL_TEXTURE_CUBE_MAP_ARB)) {
      glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, 0);
      glDisable(GL_TEXTURE_CUBE_MAP_ARB);
    } else {
      glBindTexture(GL_TEXTURE_2D, 0);
      glDisable(GL_TEXTURE_2D);
    }
  }
}

int KX3DPainterOGL::_DrawQuad(KXRect const& rect, KXTexture2DOGL const& texture, unsigned int unit) {
  if (texture.BindBegin(unit)) return 1;
  glBegin(GL_QUADS);
  GLenum const set = GL_TEXTURE0_ARB + unit;
  glMultiTexCoord2f(set, 0, 1);
  glVertex4f(rect.left, rect.bottom, 0, 1);
  glMultiTexCoord2f(set, 0, 0);
  glVertex4f(rect.left, rect.top, 0, 1);
  glMultiTexCoord2f(set, 1, 0);
  glVertex4f(rect.right, rect.top, 0, 1);
  glMultiTexCoord2f(set, 1, 1);
  glVertex4f(rect.right, rect.bottom, 0, 1);
  glEnd();
  return texture.BindEnd(unit);
}

void KX3DPainterOGL::_DrawLayer(KXRect const& rect, KXFloat opacity, bool flip) {
  KXFloat const h = _viewport.height;
  KXFloat const top = flip ? 0.f : 1.f, bottom = flip ? 1.f : 0.f;
  glColor4f(1, 1, 1, opacity);
  glBegin(GL_QUADS);
  glTexCoord2f(0, top);
  glVertex4f(rect.left, h - rect.top, 1, 1);
  glTexCoord2f(0, bottom);
  glVertex4f(rect.left, h - rect.bottom, 1, 1);
  glTexCoord2f(1, bottom);
  glVertex4f(rect.right, h - rect.bottom, 1, 1);
  glTexCoord2f(1, top);
  glVertex4f(rect.right, h - rect.top, 1, 1);
  glEnd();
}

int KX3DPainterOGL::Draw3DGeometryOnce(KX3DGeometryVisu const& geometry, KXTransform3 const* transform) {
  GLboolean const culled = glIsEnabled(GL_CULL_FACE);
  int const vertices = int(geometry.vertices.GetCount());
  if (vertices == 0 || geometry.indices.GetCount() == 0) return 0;
  KXTransform3 const kept = _local;
  if (transform && _SetMatrix(*transform)) return 1;
  glDisable(GL_CULL_FACE);
  std::vector<float> records(size_t(vertices) * 6);
  for (int v = 0; v < vertices; ++v) {
    KX3DGeometryVisu::Vertex const& x = geometry.vertices[v];
    float const fields[6] = {x.position.x, x.position.y, x.position.z, x.normal.x, x.normal.y, x.normal.z};
    std::memcpy(records.data() + size_t(v) * 6, fields, sizeof fields);
  }
  std::vector<KXVector2> uv;
  KX3DMaterial const* m = _material.Get();
  bool const textured = vertices <= 4095 && m && m->texture.Get();
  if (textured) {
    uv.resize(4096);
    if (m->textureOperator.GetTextureCoord(geometry, 0, uv.data())) uv.clear();
  }
  KXOGLProcs const& gl = KXOGL();
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, 24, records.data());
  glNormalPointer(GL_FLOAT, 24, records.data() + 3);
  if (!uv.empty()) {
    gl.glClientActiveTextureARB(GL_TEXTURE0_ARB);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, sizeof(KXVector2), uv.data());
  }
  std::vector<GLuint> indices(size_t(geometry.indices.GetCount()));
  for (size_t i = 0; i < indices.size(); ++i) {
    int const index = geometry.indices[KXInteger(i)];
    indices[i] = index >= 0 && index < vertices ? GLuint(index) : 0;
  }
  size_t at = 0;
  size_t const triangles = std::min(size_t(geometry.triangleCount) * 3, indices.size());
  if (triangles) glDrawElements(GL_TRIANGLES, GLsizei(triangles), GL_UNSIGNED_INT, indices.data());
  at = triangles;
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
  if (culled) glEnable(GL_CULL_FACE);
  if (transform && _SetMatrix(kept)) return 1;
  return 0;
}

int KX3DPainterOGL::Draw3DFan(TexturedVertex const* vertices, int triangleCount, KXTransform3 const* transform) {
  if (!vertices || triangleCount <= 0) return 0;
  KXTransform3 const kept = _local;
  if (transform && _SetMatrix(*transform)) return 1;
  glDisable(GL_CULL_FACE);
  glBegin(GL_TRIANGLE_FAN);
  for (int i = 0; i < triangleCount + 2; ++i) {
    TexturedVertex const& v = vertices[i];
    glNormal3f(v.nx, v.ny, v.nz);
    glMultiTexCoord2f(GL_TEXTURE0_ARB, v.u, v.v);
    glVertex3f(v.x, v.y, v.z);
  }
  glEnd();
  return transform ? _SetMatrix(kept) : 0;
}

int KX3DPainterOGL::Draw3DPolyline(KXPoint3 const* points, int count, KXTransform3 const* transform) {
  if (!points || count <= 0) return 0;
  KXTransform3 const kept = _local;
  if (transform && _SetMatrix(*transform)) return 1;
  glDisable(GL_CULL_FACE);
  glBegin(GL_LINE_STRIP);
  for (int i = 0; i < count; ++i) glVertex3f(points[i].x, points[i].y, points[i].z);
  glEnd();
  return transform ? _SetMatrix(kept) : 0;
}
