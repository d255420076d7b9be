#include "KXContextAGL.h"

#include <GL/gl.h>

#include <cstring>
#include <vector>
#include <string>

#include "KXError.h"
#include "KXPlatError.h"
#include "KXPlatGL.h"

namespace {

char const kSource[] = "KX.3D.OpenGL/Sources/KXContextAGL";

// The key of the context step that matches the failed EGL step.
char const* KeyOfStep(std::string const& text) {
  if (text.rfind("eglCreatePbufferSurface", 0) == 0) return "AGL.aglCreatePBuffer.Failed";
  if (text.rfind("eglCreateContext", 0) == 0 || text.rfind("eglBindAPI", 0) == 0) return "AGL.aglCreateContext.Failed";
  if (text.rfind("eglMakeCurrent", 0) == 0) return "AGL.aglSetCurrentContext.Failed";
  return "AGL.aglChoosePixelFormat.Failed";
}

int FailFromPlatform() {
  KXPlatError const& error = KXPlatError::Last();
  KXError::SetNonSystemError(kSource, __LINE__, KeyOfStep(error.text)) << KXString::ConvertCP(error.text.c_str(), KXCP_UTF8);
  return 1;
}

}  // namespace

KXContextAGL::~KXContextAGL() {
  (void)Release();
  _image = nullptr;
}

int KXContextAGL::Init(R<KXUIImageData> const& image) {
  if (_context) {
    KXError::SetNonSystemError(kSource, __LINE__, "AGL.Init.AlreadyInitialised");
    return 1;
  }
  _image = image;
  KXUIImageData* data = _image.Get();
  int const width = data ? data->GetWidth() : 0;
  int const height = data ? data->GetHeight() : 0;
  if (KXPlatGL::CreateOffscreen(width, height, _context)) return FailFromPlatform();
  if (KXPlatGL::MakeCurrent(_context)) {
    int result = FailFromPlatform();
    (void)Release();
    return result;
  }
  _offscreen = true;
  return 0;
}

int KXContextAGL::Init(KXPlatView* view) {
  if (_context) {
    KXError::SetNonSystemError(kSource, __LINE__, "AGL.Init.AlreadyInitialised");
    return 1;
  }
  if (KXPlatGL::CreateForView(view, int(_samples), _context)) return FailFromPlatform();
  if (KXPlatGL::MakeCurrent(_context)) {
    int result = FailFromPlatform();
    (void)Release();
    return result;
  }
  _offscreen = false;
  return 0;
}

int KXContextAGL::MakeCurrent() {
  if (!_context) {
    KXError::SetNonSystemError(kSource, __LINE__, "AGL.NotInitialised");
    return 1;
  }
  return KXPlatGL::MakeCurrent(_context) ? FailFromPlatform() : 0;
}

int KXContextAGL::Update() { return _context ? KXPlatGL::Resized(_context) : 0; }

void KXContextAGL::SwapBuffer() {
  if (!_context) return;
  KXPlatGL::Swap(_context);
  if (!_offscreen) return;
  KXUIImageData* image = _image.Get();
  int const width = KXPlatGL::Width(_context);
  int const height = KXPlatGL::Height(_context);
  // An image deleted or resized since Init is left alone: the frame would
  // not fit it.
  if (!image || !image->GetPixels() || image->GetWidth() != width || image->GetHeight() != height) return;
  // BGRA with the reversed 8-bit packing gives 0xAARRGGBB words on any byte
  // order. OpenGL returns the bottom row first; the image keeps the top row
  // first, so the rows are flipped.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, image->GetPixels());
  KXUIColor* const pixels = image->GetPixels();
  std::vector<KXUIColor> row(static_cast<size_t>(width));
  for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    KXUIColor* a = pixels + size_t(top) * width;
    KXUIColor* b = pixels + size_t(bottom) * width;
    std::memcpy(row.data(), a, sizeof(KXUIColor) * width);
    std::memcpy(a, b, sizeof(KXUIColor) * width);
    std::memcpy(b, row.data(), sizeof(KXUIColor) * width);
  }
}

int KXContextAGL::Release() {
  if (!_context) return 0;
  KXPlatGL::Destroy(_context);
  _context = nullptr;
  _offscreen = false;
  return 0;
}
