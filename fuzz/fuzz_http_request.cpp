// HTTP/1.1 requests from outside: the request line, the headers and the body
// (by length or in chunks) read through the server's input, with small
// limits so that the bounds are reached often. Reading never crashes, never
// takes more than the limits allow, and a body read whole has the announced
// length.

#include <cstdint>
#include <cstdlib>

#include "KXError.h"
#include "KXHttpRequestParser.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  KXStreamBufferConst in(data, static_cast<unsigned>(size));
  KXHttpInput input(in, nullptr);
  KXHttpLimits limits;
  limits.maxLine = 256;
  limits.maxHeaders = 16;
  limits.maxBody = 4096;
  KXHttpRequestHead head;
  if (KXHttpReadRequestHead(input, limits, head)) return 0;
  if (head.method != 1 && head.method != 2) std::abort();
  if (head.contentLength < 0 || head.contentLength > limits.maxBody) std::abort();
  KXStreamBufferMemory body;
  if (KXHttpReadRequestBody(input, limits, head, body)) return 0;
  if (static_cast<int64_t>(body.GetSize64()) > limits.maxBody) std::abort();
  if (!head.chunked && static_cast<int64_t>(body.GetSize64()) != head.contentLength) std::abort();
  KXError::GetLastError().Clear();
  return 0;
}
