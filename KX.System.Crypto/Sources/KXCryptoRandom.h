#pragma once
// KXCryptoRandom: bytes from the kernel's random source (getrandom), for
// generated passwords and the filler of encrypted blocks. The source cannot
// fail on a running Linux system; should it ever, the process stops rather
// than go on with predictable bytes.

#include <cstddef>

class KXCryptoRandom {
 public:
  /// Fills the buffer with random bytes.
  static void Fill(void* buffer, size_t size);
};
