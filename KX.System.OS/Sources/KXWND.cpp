#include "KXWND.h"

void (*KXWND::_dispose)(void* window) = nullptr;

void KXWND::Destroy() {
  if (!_window) return;
  void* window = _window;
  _window = nullptr;
  if (_dispose) _dispose(window);
}
