#pragma once
// KXPlatView: a rectangle of a window that the program paints. The window
// layer gives it a GTK backing; without one (no window, or a headless run)
// the view lives in memory: Invalidate marks it, RenderNow has the listener
// paint a fresh bitmap of the view's size and keeps that bitmap as the
// view's last picture, which tests and offscreen users read back.

#include <memory>

class KXPlatBitmap;
class KXPlatCanvas;
class KXPlatWindow;

class KXPlatView {
 public:
  enum class Kind { Painted, Native3D };

  /// Told when the view must show its contents.
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void OnDraw(KXPlatCanvas& canvas) = 0;
  };

  /// A view in the window (null: an in-memory view), painted through the
  /// listener (not owned; may be null). Returns 0.
  static int Create(KXPlatWindow* window, Kind kind, Listener* listener, KXPlatView*& out);
  ~KXPlatView();
  KXPlatView(KXPlatView const&) = delete;
  KXPlatView& operator=(KXPlatView const&) = delete;

  /// Position in the window and size, in pixels.
  void SetFrame(int x, int y, int width, int height);
  int Width() const { return _width; }
  int Height() const { return _height; }
  void SetVisible(bool visible) { _visible = visible; }
  bool IsVisible() const { return _visible; }

  /// Marks the view as needing display.
  void Invalidate() { _invalid = true; }
  bool NeedsDisplay() const { return _invalid; }
  /// When marked, has the listener paint the view now and clears the mark:
  /// 0, or 1 with KXPlatError when the picture cannot be allocated. A view
  /// without size or listener only clears the mark.
  int RenderNow();
  /// The last picture painted by RenderNow, or null.
  KXPlatBitmap* GetLastBitmap() const { return _last.get(); }
  /// Times RenderNow painted.
  int GetRenderCount() const { return _renders; }
  /// Keeps a picture made elsewhere (an OpenGL frame of a 3D view) as the
  /// view's last picture, counted as a render.
  void _SetLastBitmap(std::unique_ptr<KXPlatBitmap> picture);

 private:
  KXPlatView() = default;
  Listener* _listener = nullptr;
  Kind _kind = Kind::Painted;
  int _x = 0, _y = 0, _width = 0, _height = 0;
  bool _visible = true;
  bool _invalid = false;
  int _renders = 0;
  std::unique_ptr<KXPlatBitmap> _last;
};
