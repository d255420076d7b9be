#pragma once
// System services of the platform layer.

#include <cstddef>
#include <cstdint>

class KXPlatSys {
 public:
  /// Fills 16 bytes with a new UUID from the system's generator (libuuid).
  static void NewUuid(uint8_t out[16]);
  /// Writes all size bytes to the descriptor, going on after interruptions
  /// and short writes. False when a write fails (errno tells why) or writes
  /// nothing. Async-signal-safe: crash handlers and forked children use it.
  static bool WriteAll(int fd, void const* data, size_t size);
};
