#pragma once
// KXWND: the holder of one native window (null when there is none), as the
// parent of message boxes and the handle that windows hand around. The user
// interface installs the disposer that closes its windows.

class KXWND {
 public:
  KXWND() = default;
  explicit KXWND(void* window) : _window(window) {}

  void* Get() const { return _window; }
  bool operator!() const { return _window == nullptr; }
  /// Disposes the window through the installed disposer and clears the
  /// holder; a holder without a window does nothing.
  void Destroy();

  /// Closes one native window; installed by the user interface.
  static void (*_dispose)(void* window);

 private:
  void* _window = nullptr;
};
