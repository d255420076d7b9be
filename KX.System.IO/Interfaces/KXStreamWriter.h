#pragma once
// KXStreamWriter: turns strings and numbers into 8-bit text on a stream, in a
// code page (0 is UTF-8). Numbers are written in the "C" locale's forms,
// whatever the process locale. A plain value that must not outlive its target.

#include "KXStream.h"

class KXStreamWriter {
 public:
  KXStreamWriter(KXStream& target, KXCP codePage) : _target(target), _codePage(codePage) {}

  /// The string encoded in the writer's code page; each Write returns the
  /// target's Write result, 0 or 1.
  [[nodiscard]] int Write(KXString const& text);
  /// A zero-terminated UTF-16 text.
  [[nodiscard]] int Write(char16_t const* text);
  /// A zero-terminated UTF-8 text: as it is for code page 0, else re-encoded.
  [[nodiscard]] int Write(char const* text);
  /// As "%g": six significant digits.
  [[nodiscard]] int Write(double value);
  /// "0" below 1e-4 in magnitude, else as "%f" of the value widened to double.
  [[nodiscard]] int Write(float value);
  /// Decimal.
  [[nodiscard]] int Write(unsigned value);
  [[nodiscard]] int Write(int value);

  KXStream& GetStream() const { return _target; }
  KXCP GetCodePage() const { return _codePage; }

 private:
  KXStream& _target;
  KXCP _codePage;
};
