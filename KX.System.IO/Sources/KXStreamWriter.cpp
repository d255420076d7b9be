#include "KXStreamWriter.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

int WriteChars(KXStream& target, char const* text, char const* end) {
  return target.Write(text, static_cast<unsigned>(end - text));
}

}  // namespace

int KXStreamWriter::Write(KXString const& text) {
  KXInteger n = text.Length();
  if (n == 0) return 0;
  // At most three bytes per unit in UTF-8, one in the single-byte pages.
  char stack[4096];
  KXTList<char> heap;
  char* bytes = stack;
  KXInteger size = static_cast<KXInteger>(sizeof stack);
  if (n >= 1024) {
    size = 3 * n + 1;
    bytes = heap.AddSet(size);
  }
  text.ConvertCP(bytes, size, _codePage);
  return _target.Write(bytes, static_cast<unsigned>(std::strlen(bytes)));
}

int KXStreamWriter::Write(char16_t const* text) { return Write(KXString(text)); }

int KXStreamWriter::Write(char const* text) {
  if (!text || !*text) return 0;
  if (_codePage == KXCP_UTF8) return _target.Write(text, static_cast<unsigned>(std::strlen(text)));
  return Write(KXString::ConvertCP(text, KXCP_UTF8));
}

int KXStreamWriter::Write(double value) {
  char text[48];
  auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
  return WriteChars(_target, text, r.ptr);
}

int KXStreamWriter::Write(float value) {
  if (std::fabs(value) < 1e-4f) return _target.Write("0", 1);
  // Up to 39 integer digits, the point and six decimals.
  char text[64];
  auto r = std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::fixed, 6);
  return WriteChars(_target, text, r.ptr);
}

int KXStreamWriter::Write(unsigned value) {
  char text[16];
  auto r = std::to_chars(text, text + sizeof text, value);
  return WriteChars(_target, text, r.ptr);
}

int KXStreamWriter::Write(int value) {
  char text[16];
  auto r = std::to_chars(text, text + sizeof text, value);
  return WriteChars(_target, text, r.ptr);
}
