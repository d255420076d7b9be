#pragma once
// KXPlatScreen: the usable area of the main screen (without panels and
// docks) in screen pixels. The default presenter answers a fixed area of
// 1920 x 1040 at the origin, or the size that KX_SCREEN=WxH gives; the
// desktop's presenter replaces it once the user interface starts.

class KXPlatScreen {
 public:
  /// Fills the work area's origin and size; returns 0, or 1 when unknown.
  typedef int (*WorkAreaPresenter)(int& x, int& y, int& width, int& height);

  /// The work area of the main screen. Returns 0, or 1 with KXPlatError set.
  [[nodiscard]] static int WorkArea(int& x, int& y, int& width, int& height);
  /// Installs a presenter; null restores the default one.
  static void SetWorkAreaPresenter(WorkAreaPresenter presenter);
};
