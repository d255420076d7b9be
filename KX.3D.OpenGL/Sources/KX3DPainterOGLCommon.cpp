#include "KX3DPainterOGLCommon.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "KX3DCellManager.h"
#include "KX3DScene.h"
#include "KXError.h"
#include "KXOGLExtensionLoader.h"
#include "KXTypes.h"
#include "KXUIImageData.h"

namespace {

char const kSource[] = "KX.3D.OpenGL/Sources/KX3DPainterOGLCommon";

}  // namespace

void KXOGLDefaultMaterial(KX3DMaterial& material) {
  material.diffusion = 1;
  material.emissive = 0;
  material.roughness = 0;
  material.opacity = 1;
}

void KXOGLStopListening(KXEventSource::CallbackID geometry, KXEventSource::CallbackID scene) {
  KX3DEvents::RemoveCallback(KX3DEvents::Kind(&KX3DEvents::ModifiedGeometry), geometry);
  KX3DEvents::RemoveCallback(KX3DEvents::Kind(&KX3DEvents::ModifiedScene), scene);
}

void KXOGLSceneModified(R<KXObject> const& argument) {
  R<KX3DScene> scene;
  scene.SafeSet(argument);
  if (scene.Get() && scene->cellManager.Get()) (void)scene->cellManager->Invalidate();
}

void KXOGLClearColour(KXUIColor const& background) {
  glClearColor(KXFloat(background.GetRed()) / 255, KXFloat(background.GetGreen()) / 255,
               KXFloat(background.GetBlue()) / 255, KXFloat(background.GetAlpha()) / 255);
}

void KXOGLInitFrameState(KXUIColor const& background) {
  KXOGLClearColour(background);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_NORMALIZE);
}

int KXOGLNearFar(KX3DViewpoint const& viewpoint, KXSphere const& sphere, KXFloat& zNear, KXFloat& zFar) {
  KXFloat const r = sphere.radius;
  KXVector3 const toCentre(sphere.centre.x - viewpoint.eye.x, sphere.centre.y - viewpoint.eye.y,
                           sphere.centre.z - viewpoint.eye.z);
  KXFloat const t = toCentre.x * viewpoint.sight.x + toCentre.y * viewpoint.sight.y + toCentre.z * viewpoint.sight.z;
  zNear = t - r;
  zFar = t + r;
  if (r > 1000) {
    if (!(zNear >= 100)) zNear = 100;
  } else if (zNear < 10 * r) {
    zNear = 0.1f * r;
  }
  return zNear > zFar ? 1 : 0;
}

KXPoint2 KXOGLProject(KXTransform3 const& view, KXTransform3 const& projection, KX3DViewport const& viewport,
                      KXPoint3 const& point, KXFloat* depth) {
  KXPoint3 const e = view * point;
  KXTransform3 const& p = projection;
  KXFloat const x = e.x * p.m[0] + e.y * p.m[4] + e.z * p.m[8] + p.m[12];
  KXFloat const y = e.x * p.m[1] + e.y * p.m[5] + e.z * p.m[9] + p.m[13];
  KXFloat const z = e.x * p.m[2] + e.y * p.m[6] + e.z * p.m[10] + p.m[14];
  KXFloat const w = e.x * p.m[3] + e.y * p.m[7] + e.z * p.m[11] + p.m[15];
  if (depth) *depth = z / w;
  return KXPoint2(0.5f * viewport.width * (x / w + 1), (1 - y / w) * 0.5f * viewport.height);
}

int KXOGLPainterAvailability(KXContextAGL& context, char const* fakeExtensions, int required) {
  int result = 0;
  {
    KXUIImageData image;
    if (image.Create(128, 128)) return 1;
    KXContextAGL temporary(0);
    if (temporary.Init(R<KXUIImageData>(&image))) return 1;
    KXOGLExtensionLoader loader;
    if (fakeExtensions) {
      loader._SetFromList(fakeExtensions);
    } else {
      char const* list = reinterpret_cast<char const*>(glGetString(GL_EXTENSIONS));
      loader._SetFromList(list ? list : "");
    }
    static char const* const keys[] = {
        "GetAvailability.ARB_multitexture.NotSupported",     "GetAvailability.ARB_texture_cube_map.NotSupported",
        "GetAvailability.ARB_transpose_matrix.NotSupported", "GetAvailability.ARB_vertex_buffer_object.NotSupported",
        "GetAvailability.ARB_shader_objects.NotSupported",   "GetAvailability.ARB_framebuffer_object.NotSupported"};
    KX_CHECK(required, <=, int(sizeof keys / sizeof keys[0]));
    for (int flag = 0; flag < required; ++flag) {
      if (!loader.Has(static_cast<KXOGLExtensionLoader::Flag>(flag))) {
        KXError::SetNonSystemError(kSource, __LINE__, keys[flag]);
        result = 1;
        break;
      }
    }
  }
  // The temporary context left the thread without one: the painter's own
  // is made current again.
  if (context.IsInitialised() && context.MakeCurrent()) return 1;
  return result;
}

void KXOGLPainterBenchLimits(KXContextAGL& context, KXXmlDom& report, bool framebufferLimits) {
  {
    KXUIImageData image;
    if (image.Create(128, 128)) return;
    KXContextAGL temporary(0);
    if (temporary.Init(R<KXUIImageData>(&image))) return;
    struct Limit {
      char16_t const* name;
      GLenum value;
    } const limits[] = {{u"GL_MAX_ATTRIB_STACK_DEPTH", GL_MAX_ATTRIB_STACK_DEPTH},
                        {u"GL_MAX_CLIP_PLANES", GL_MAX_CLIP_PLANES},
                        {u"GL_MAX_LIGHTS", GL_MAX_LIGHTS},
                        {u"GL_MAX_TEXTURE_SIZE", GL_MAX_TEXTURE_SIZE},
                        {u"GL_MAX_CUBE_MAP_TEXTURE_SIZE_ARB", GL_MAX_CUBE_MAP_TEXTURE_SIZE_ARB},
                        {u"GL_MAX_TEXTURE_UNITS_ARB", GL_MAX_TEXTURE_UNITS_ARB},
                        {u"GL_MAX_RENDERBUFFER_SIZE", GL_MAX_RENDERBUFFER_SIZE_EXT},
                        {u"GL_MAX_COLOR_ATTACHMENTS", GL_MAX_COLOR_ATTACHMENTS_EXT}};
    size_t const count = framebufferLimits ? 8 : 6;
    for (size_t i = 0; i < count; ++i) {
      GLint value = 0;
      glGetIntegerv(limits[i].value, &value);
      AddXmlDomChild<int>(report, KXString(limits[i].name), int(value));
    }
  }
  if (context.IsInitialised()) (void)context.MakeCurrent();
}

void KXOGLApplyZMode(KX3DPainter::ZMode mode) {
  switch (mode) {
    case KX3DPainter::ZTestWrite:
      glEnable(GL_DEPTH_TEST);
      glDepthMask(GL_TRUE);
      break;
    case KX3DPainter::ZTest:
      glEnable(GL_DEPTH_TEST);
      glDepthMask(GL_FALSE);
      break;
    case KX3DPainter::ZNone:
      glDisable(GL_DEPTH_TEST);
      glDepthMask(GL_FALSE);
      break;
  }
}
