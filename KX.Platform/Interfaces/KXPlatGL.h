#pragma once
// KXPlatGL: OpenGL compatibility-profile contexts on EGL 1.5. Off-screen
// contexts draw into a pbuffer of the first display that works: the
// surfaceless platform (no display server needed), then a GPU device, then
// X11. A context may be made current on any thread, one thread at a time.
// Failures return 1 with KXPlatError: its code is the EGL error, its text
// names the EGL step that failed.

class KXPlatView;
struct KXPlatGLContext;

class KXPlatGL {
 public:
  /// An off-screen context with an RGBA8 colour and 24-bit depth pbuffer of
  /// w x h pixels (both at least 1 and at most the display's pbuffer limit).
  static int CreateOffscreen(int w, int h, KXPlatGLContext*& out);
  /// A context for a view. Without a window backing (in memory, headless)
  /// it draws into a pbuffer of the view's size and Swap copies each frame
  /// into the view's last picture, top row first.
  static int CreateForView(KXPlatView* view, int samples, KXPlatGLContext*& out);
  /// Makes the context current on the calling thread (and its pbuffer the
  /// surface drawn into). Fails while another thread holds it.
  static int MakeCurrent(KXPlatGLContext* context);
  /// Whether the calling thread has a current context.
  static bool HasCurrent();
  /// Leaves the calling thread without a current context.
  static void ClearCurrent();
  /// Ends a frame: the drawing is flushed; a view's context (current on the
  /// calling thread) copies the frame into the view.
  static void Swap(KXPlatGLContext* context);
  /// Follows a change of the view's size (a new pbuffer of that size, current
  /// when the old one was): 0 or 1. An off-screen context keeps its size: 0.
  static int Resized(KXPlatGLContext* context);
  /// Releases the context (first made not current if it is on this thread).
  static void Destroy(KXPlatGLContext* context);
  /// The entry point of a GL or EGL function, or null.
  static void* GetProc(char const* name);
  /// Whether a window surface can be multisampled on this display.
  static bool WindowMultisampleAvailable();
  /// Width and height of the context's surface.
  static int Width(KXPlatGLContext const* context);
  static int Height(KXPlatGLContext const* context);
};
