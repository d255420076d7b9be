#pragma once
// System services of the platform layer.

#include <cstdint>

class KXPlatSys {
 public:
  /// Fills 16 bytes with a new UUID from the system's generator (libuuid).
  static void NewUuid(uint8_t out[16]);
};
