// The manifest search of executables: SearchInFile must find the first
// occurrence of any pattern exactly where std::search does, or report that
// there is none. Input: one byte for the pattern length, the pattern, then
// the searched bytes.

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "KXError.h"
#include "KXProcess.h"
#include "KXStreamBufferConst.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size < 1) return 0;
  size_t length = data[0] % 17;
  if (size < 1 + length) return 0;
  char const* pattern = reinterpret_cast<char const*>(data + 1);
  uint8_t const* haystack = data + 1 + length;
  size_t n = size - 1 - length;
  uint64_t from = n ? haystack[0] % (n + 1) : 0;

  KXStreamBufferConst stream(haystack, static_cast<unsigned>(n));
  uint64_t position = 0;
  int result = KXProcess::SearchInFile(stream, pattern, static_cast<int>(length), from, position);

  auto begin = reinterpret_cast<char const*>(haystack);
  auto found = std::search(begin + from, begin + n, pattern, pattern + length);
  if (length == 0) {
    if (result != 0 || position != from) abort();
  } else if (found == begin + n) {
    if (result != 1) abort();
  } else if (result != 0 || position != static_cast<uint64_t>(found - begin)) {
    abort();
  }
  KXError::GetLastError().Clear();
  return 0;
}
