#include "KXPlatGL.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>
#include <mutex>
#include <string>

#include "KXPlatBitmap.h"
#include "KXPlatError.h"
#include "KXPlatView.h"

struct KXPlatGLContext {
  EGLContext context = EGL_NO_CONTEXT;
  EGLSurface surface = EGL_NO_SURFACE;
  int width = 0;
  int height = 0;
  KXPlatView* view = nullptr;
};

namespace {

struct Display {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLConfig pbufferConfig = nullptr;
  int error = 0;
  std::string step;
};

int Fail(char const* step) {
  EGLint code = eglGetError();
  char text[96];
  std::snprintf(text, sizeof text, "%s (0x%04X)", step, static_cast<unsigned>(code));
  return KXPlatError::Set(code, text);
}

bool HasToken(char const* list, char const* token) {
  if (!list) return false;
  size_t n = std::strlen(token);
  for (char const* p = list; (p = std::strstr(p, token)) != nullptr; p += n) {
    bool starts = p == list || p[-1] == ' ';
    bool ends = p[n] == '\0' || p[n] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

bool Initialise(EGLDisplay display) {
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY) return false;
  if (!eglInitialize(display, &major, &minor)) return false;
  if (major < 1 || (major == 1 && minor < 5)) {
    eglTerminate(display);
    return false;
  }
  return true;
}

// The surfaceless platform first, then the first device, then X11.
EGLDisplay OpenDisplay() {
  char const* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (HasToken(client, "EGL_MESA_platform_surfaceless")) {
    EGLDisplay d = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (Initialise(d)) return d;
  }
  if (HasToken(client, "EGL_EXT_platform_device")) {
    auto query = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    EGLDeviceEXT devices[8];
    EGLint count = 0;
    if (query && query(8, devices, &count)) {
      for (EGLint i = 0; i < count; ++i) {
        EGLDisplay d = eglGetPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
        if (Initialise(d)) return d;
      }
    }
  }
  if (HasToken(client, "EGL_KHR_platform_x11") || HasToken(client, "EGL_EXT_platform_x11")) {
    EGLDisplay d = eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, EGL_DEFAULT_DISPLAY, nullptr);
    if (Initialise(d)) return d;
  }
  return EGL_NO_DISPLAY;
}

// Opened once for the process; a failure is remembered and reported again.
Display const& GetDisplay() {
  static Display shared;
  static std::once_flag once;
  std::call_once(once, [] {
    shared.display = OpenDisplay();
    if (shared.display == EGL_NO_DISPLAY) {
      shared.error = eglGetError();
      shared.step = "eglInitialize: no EGL 1.5 display (surfaceless, device or X11)";
      return;
    }
    EGLint const attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                 EGL_RED_SIZE,     8,               EGL_GREEN_SIZE,      8,
                                 EGL_BLUE_SIZE,    8,               EGL_ALPHA_SIZE,      8,
                                 EGL_DEPTH_SIZE,   24,              EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(shared.display, attributes, &shared.pbufferConfig, 1, &count) || count < 1) {
      shared.error = eglGetError();
      shared.step = "eglChooseConfig: no RGBA8 pbuffer configuration with 24-bit depth";
      shared.pbufferConfig = nullptr;
    }
  });
  return shared;
}

}  // namespace

namespace {

int CreatePbuffer(Display const& d, int w, int h, EGLSurface& out) {
  out = EGL_NO_SURFACE;
  EGLint maxWidth = 0, maxHeight = 0;
  eglGetConfigAttrib(d.display, d.pbufferConfig, EGL_MAX_PBUFFER_WIDTH, &maxWidth);
  eglGetConfigAttrib(d.display, d.pbufferConfig, EGL_MAX_PBUFFER_HEIGHT, &maxHeight);
  if (w < 1 || h < 1 || (maxWidth > 0 && w > maxWidth) || (maxHeight > 0 && h > maxHeight)) {
    return KXPlatError::Set(EGL_BAD_PARAMETER, "eglCreatePbufferSurface: size " + std::to_string(w) + "x" +
                                                   std::to_string(h) + " outside 1x1 to " +
                                                   std::to_string(maxWidth) + "x" + std::to_string(maxHeight));
  }
  EGLint const surfaceAttributes[] = {EGL_WIDTH, w, EGL_HEIGHT, h, EGL_NONE};
  out = eglCreatePbufferSurface(d.display, d.pbufferConfig, surfaceAttributes);
  return out == EGL_NO_SURFACE ? Fail("eglCreatePbufferSurface") : 0;
}

}  // namespace

int KXPlatGL::CreateOffscreen(int w, int h, KXPlatGLContext*& out) {
  out = nullptr;
  Display const& d = GetDisplay();
  if (!d.pbufferConfig) return KXPlatError::Set(d.error, d.step);
  EGLSurface surface = EGL_NO_SURFACE;
  if (CreatePbuffer(d, w, h, surface)) return 1;
  if (!eglBindAPI(EGL_OPENGL_API)) {
    int result = Fail("eglBindAPI");
    eglDestroySurface(d.display, surface);
    return result;
  }
  EGLint const contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                      EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
  EGLContext context = eglCreateContext(d.display, d.pbufferConfig, EGL_NO_CONTEXT, contextAttributes);
  if (context == EGL_NO_CONTEXT) {
    int result = Fail("eglCreateContext");
    eglDestroySurface(d.display, surface);
    return result;
  }
  out = new KXPlatGLContext{context, surface, w, h, nullptr};
  return 0;
}

int KXPlatGL::CreateForView(KXPlatView* view, int, KXPlatGLContext*& out) {
  out = nullptr;
  if (!view) return KXPlatError::Set(EGL_BAD_NATIVE_WINDOW, "eglCreatePbufferSurface: no view");
  // Multisampling is done in the painters' render targets; the pbuffer has none.
  if (CreateOffscreen(view->Width(), view->Height(), out)) return 1;
  out->view = view;
  return 0;
}

int KXPlatGL::MakeCurrent(KXPlatGLContext* context) {
  if (!context) return KXPlatError::Set(EGL_BAD_CONTEXT, "eglMakeCurrent: no context");
  Display const& d = GetDisplay();
  // The bound API is per thread: a context made on another thread needs it here too.
  if (!eglBindAPI(EGL_OPENGL_API)) return Fail("eglBindAPI");
  if (!eglMakeCurrent(d.display, context->surface, context->surface, context->context)) {
    return Fail("eglMakeCurrent");
  }
  return 0;
}

void KXPlatGL::ClearCurrent() {
  Display const& d = GetDisplay();
  if (d.display != EGL_NO_DISPLAY) eglMakeCurrent(d.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool KXPlatGL::HasCurrent() { return eglGetCurrentContext() != EGL_NO_CONTEXT; }

void KXPlatGL::Swap(KXPlatGLContext* context) {
  // A pbuffer has no back buffer to show: finishing the drawing is enough
  // for a later read-back on any thread.
  if (!context || eglGetCurrentContext() != context->context) return;
  glFlush();
  if (!context->view) return;
  int const w = context->width, h = context->height;
  KXPlatBitmap* bitmap = nullptr;
  if (KXPlatBitmap::Create(w, h, bitmap)) return;
  std::unique_ptr<KXPlatBitmap> picture(bitmap);
  // BGRA with the reversed packing gives 0xAARRGGBB words; GL's rows come
  // bottom first, the bitmap's top first.
  std::vector<uint32_t> rows(size_t(w) * h);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
  unsigned char* data = reinterpret_cast<unsigned char*>(picture->Data());
  for (int y = 0; y < h; ++y) {
    std::memcpy(data + size_t(y) * picture->Stride(), rows.data() + size_t(h - 1 - y) * w, size_t(w) * 4);
  }
  picture->MarkDirty();
  context->view->_SetLastBitmap(std::move(picture));
}

int KXPlatGL::Resized(KXPlatGLContext* context) {
  if (!context || !context->view) return 0;
  int const w = context->view->Width(), h = context->view->Height();
  if (w == context->width && h == context->height) return 0;
  Display const& d = GetDisplay();
  EGLSurface surface = EGL_NO_SURFACE;
  if (CreatePbuffer(d, w, h, surface)) return 1;
  bool const current = eglGetCurrentContext() == context->context;
  if (current && !eglMakeCurrent(d.display, surface, surface, context->context)) {
    int result = Fail("eglMakeCurrent");
    eglDestroySurface(d.display, surface);
    return result;
  }
  eglDestroySurface(d.display, context->surface);
  context->surface = surface;
  context->width = w;
  context->height = h;
  return 0;
}

void KXPlatGL::Destroy(KXPlatGLContext* context) {
  if (!context) return;
  Display const& d = GetDisplay();
  if (eglGetCurrentContext() == context->context) ClearCurrent();
  eglDestroySurface(d.display, context->surface);
  eglDestroyContext(d.display, context->context);
  delete context;
}

void* KXPlatGL::GetProc(char const* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

bool KXPlatGL::WindowMultisampleAvailable() {
  Display const& d = GetDisplay();
  if (d.display == EGL_NO_DISPLAY) return false;
  EGLint const attributes[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                               EGL_SAMPLE_BUFFERS, 1, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  return eglChooseConfig(d.display, attributes, &config, 1, &count) && count > 0;
}

int KXPlatGL::Width(KXPlatGLContext const* context) { return context ? context->width : 0; }
int KXPlatGL::Height(KXPlatGLContext const* context) { return context ? context->height : 0; }
