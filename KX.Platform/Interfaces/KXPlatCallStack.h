#pragma once
// KXPlatCallStack: the return addresses of the calling thread's stack
// (backtrace) and the image and symbol that hold an address (dladdr).
// Executables link with -rdynamic so that their own symbols resolve.

#include <cstdint>
#include <string>

class KXPlatCallStack {
 public:
  struct Symbol {
    std::string module;      // path of the loaded image
    std::string name;        // nearest symbol, empty when none is known
    uintptr_t imageBase = 0; // where the image is loaded
    uintptr_t address = 0;   // the symbol's own address, 0 when none is known
  };

  /// Fills frames with at most max return addresses of the calling thread,
  /// innermost first (the first ones lie in the capture itself); returns how
  /// many were written.
  static int Capture(void** frames, int max);
  /// Resolves one address. Returns 0, or 1 with KXPlatError set when no
  /// loaded image holds it.
  [[nodiscard]] static int Resolve(void const* address, Symbol& symbol);
};
