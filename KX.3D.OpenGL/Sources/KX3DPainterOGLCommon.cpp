#include "KX3DPainterOGLCommon.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "KXError.h"
#include "KXOGLExtensionLoader.h"
#include "KXTypes.h"
#include "KXUIImageData.h"

namespace {

char const kSource[] = "KX.3D.OpenGL/Sources/KX3DPainterOGLCommon";

}  // namespace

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
