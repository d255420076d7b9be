#include "KXPlatView.h"

#include "KXPlatBitmap.h"
#include "KXPlatCanvas.h"

int KXPlatView::Create(KXPlatWindow*, Kind kind, Listener* listener, KXPlatView*& out) {
  out = new KXPlatView;
  out->_kind = kind;
  out->_listener = listener;
  return 0;
}

KXPlatView::~KXPlatView() = default;

void KXPlatView::SetFrame(int x, int y, int width, int height) {
  _x = x;
  _y = y;
  _width = width;
  _height = height;
}

void KXPlatView::_SetLastBitmap(std::unique_ptr<KXPlatBitmap> picture) {
  _last = std::move(picture);
  ++_renders;
}

int KXPlatView::RenderNow() {
  if (!_invalid) return 0;
  _invalid = false;
  if (!_listener || _width < 1 || _height < 1) return 0;
  KXPlatBitmap* bitmap = nullptr;
  if (KXPlatBitmap::Create(_width, _height, bitmap)) return 1;
  std::unique_ptr<KXPlatBitmap> picture(bitmap);
  {
    KXPlatCanvas canvas(*picture);
    _listener->OnDraw(canvas);
  }
  _last = std::move(picture);
  ++_renders;
  return 0;
}
