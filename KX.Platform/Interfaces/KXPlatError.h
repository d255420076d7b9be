#pragma once
// KXPlatError: the platform layer's per-thread error, {code, text}. Platform
// calls return int (0 = success) and fill it on failure; callers turn it into
// their own error keys.

#include <string>

struct KXPlatError {
  int code = 0;
  std::string text;

  /// The calling thread's last platform error.
  static KXPlatError& Last();
  /// Records a failure and returns 1, for "return KXPlatError::Set(...)".
  [[nodiscard]] static int Set(int code, std::string text);
};
