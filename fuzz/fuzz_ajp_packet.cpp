// AJP 1.3 packets from a front server: forward requests with their headers
// and attribute tables, and body chunks. Parsing never reads past the
// payload and never crashes; a body chunk never claims more than it holds.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "KXAJPPacket.h"
#include "KXError.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  // The payload is copied so that a read past its end is caught.
  auto* copy = static_cast<unsigned char*>(std::malloc(size ? size : 1));
  if (size) std::memcpy(copy, data, size);
  KXAJPForwardRequest request;
  (void)KXAJPParseForwardRequest(copy, size, request);
  unsigned char const* chunk = nullptr;
  size_t length = 0;
  if (!KXAJPParseBodyChunk(copy, size, chunk, length) && length && (chunk < copy || chunk + length > copy + size))
    std::abort();
  std::free(copy);
  KXError::GetLastError().Clear();
  return 0;
}
