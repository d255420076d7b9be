#pragma once
// KXStreamConsoleImpl_Unix: the platform part of the console stream, which
// writes to the standard output stream of the C library. It has no class
// type of its own.

#include "KXStream.h"

class KXStreamConsoleImpl_Unix : public KXStream {
 public:
  using KXStream::Read;

  ~KXStreamConsoleImpl_Unix() override;
  /// Writes all bytes to standard output and flushes it: 0 (also when the
  /// process has no standard output), or 1 ("Write.BadBuffer", or the system
  /// error "Write").
  [[nodiscard]] int Write(void const* data, unsigned size) override;
  /// Fails with "Read.WriteOnlyStream".
  [[nodiscard]] int Read(void* data, unsigned size, unsigned& done) override;
};
