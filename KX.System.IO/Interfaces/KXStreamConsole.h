#pragma once
// KXStreamConsole: the write-only stream of the process's standard output,
// with one shared instance and one shared UTF-8 text writer on it, through
// which console error display and diagnostic dumps write. Output goes to the
// redirection stream _delegate while it refers to a live stream.

#include "KXStream.h"

class KXStreamWriter;

class KXStreamConsole : public KXStream {
  KX_DECLARE_TYPE()

 public:
  using KXStream::Read;

  KXStreamConsole();
  ~KXStreamConsole() override;

  /// Writes to _delegate when it is live, else to standard output (flushed at
  /// each call): 0, or 1 ("Write.BadBuffer", or the system error "Write").
  [[nodiscard]] int Write(void const* data, unsigned size) override;
  /// Fails with "Read.WriteOnlyStream".
  [[nodiscard]] int Read(void* data, unsigned size, unsigned& done) override;

  /// The shared console stream, made on first use.
  static KXStreamConsole& OutStream();
  /// The shared UTF-8 writer on OutStream(), made on first use.
  static KXStreamWriter& OutWriter();

  /// Where console output goes instead while it refers to a live stream.
  static R<KXStream> _delegate;

 private:
  KXStream* _impl;
};
