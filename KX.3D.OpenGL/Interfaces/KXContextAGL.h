#pragma once
// KXContextAGL: the OpenGL context of one painter. Off-screen, it draws into
// a pbuffer of the image's size and copies each finished frame into the
// image, top row first, as 0xAARRGGBB words. Window contexts come with the
// window layer. Everything runs on the thread that paints, with the context
// current.

#include "KXObject.h"
#include "KXUIImageData.h"

class KXPlatView;
struct KXPlatGLContext;

class KXContextAGL {
 public:
  /// A context with the given multisample count for a window; nothing created.
  explicit KXContextAGL(unsigned int samples = 0) : _samples(samples) {}
  ~KXContextAGL();
  KXContextAGL(KXContextAGL const&) = delete;
  KXContextAGL& operator=(KXContextAGL const&) = delete;

  /// An off-screen context of the image's size, made current: 0, or 1 with
  /// "AGL.aglChoosePixelFormat.Failed", "AGL.aglCreateContext.Failed",
  /// "AGL.aglCreatePBuffer.Failed" or "AGL.aglSetCurrentContext.Failed"
  /// (argument: the EGL error). "AGL.Init.AlreadyInitialised" when a context
  /// exists.
  [[nodiscard]] int Init(R<KXUIImageData> const& image);
  /// A context for a view with the constructor's sample count, made
  /// current; a view without a window backing draws into a pbuffer whose
  /// frames are copied into the view's picture. Keys as above.
  [[nodiscard]] int Init(KXPlatView* view);
  /// Makes the context current on the calling thread: 0, or 1 with
  /// "AGL.aglSetCurrentContext.Failed" ("AGL.NotInitialised" without one).
  [[nodiscard]] int MakeCurrent();
  bool IsInitialised() const { return _context != nullptr; }
  bool IsOffscreen() const { return _offscreen; }
  unsigned int GetSamples() const { return _samples; }
  /// Follows a move or resize of the drawing surface: 0.
  [[nodiscard]] int Update();
  /// Ends a frame: flushes, and off-screen copies the frame into the image
  /// when the image still exists and still has the context's size.
  void SwapBuffer();
  /// Destroys the context and its pbuffer: 0 (nothing to do without one).
  int Release();

 private:
  unsigned int _samples;
  bool _offscreen = false;
  KXPlatGLContext* _context = nullptr;
  R<KXUIImageData> _image;
};
