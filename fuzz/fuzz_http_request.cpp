// HTTP/1.1 requests from outside: the request line, the headers and the body
// (by length or in chunks) read through the server's input, with small
// limits so that the bounds are reached often. Reading never crashes, never
// takes more than the limits allow, and a body read whole has the announced
// length. The scanner that finds a head's end in arriving bytes gives the
// parser enough to decide: the head or its fault, never a cut-off line. The
// body read byte by byte, as a slow peer sends it, gives the same verdict
// and the same bytes as the body read at once.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "KXError.h"
#include "KXHttpRequestParser.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  KXHttpLimits limits;
  limits.maxLine = 256;
  limits.maxHeaders = 16;
  limits.maxBody = 4096;

  // Fed byte by byte, the scanner stops where the parser decides.
  KXHttpHeadScanner scanner(limits);
  size_t end = 0;
  for (size_t n = 1; n <= size && !end; ++n) end = scanner.Scan(data, n);
  if (end) {
    KXStreamBufferConst cut(data, static_cast<unsigned>(end));
    KXHttpInput input(cut);
    KXHttpRequestHead head;
    if (KXHttpReadRequestHead(input, limits, head) && KXError::GetLastError().HasKey("ProcessRequest.ConnectionClosed"))
      std::abort();
  }

  KXStreamBufferConst in(data, static_cast<unsigned>(size));
  KXHttpInput input(in);
  KXHttpRequestHead head;
  if (KXHttpReadRequestHead(input, limits, head)) return 0;
  if (head.method != KXHttpMethod::GET && head.method != KXHttpMethod::POST) std::abort();
  if (head.contentLength < 0 || head.contentLength > limits.maxBody) std::abort();
  KXStreamBufferMemory body;
  int failed = KXHttpReadRequestBody(input, limits, head, body);
  if (!failed && static_cast<int64_t>(body.GetSize64()) > limits.maxBody) std::abort();
  if (!failed && !head.chunked && static_cast<int64_t>(body.GetSize64()) != head.contentLength) std::abort();

  // The body again, one byte at a time from the end of the head.
  size_t start = KXHttpHeadScanner(limits).Scan(data, size);
  if (start) {
    KXHttpBodyReader reader(limits, head);
    KXStreamBufferMemory slow;
    int slowFailed = 0;
    for (size_t at = start; at < size && !reader.IsDone() && !slowFailed; ++at) {
      size_t used = 0;
      slowFailed = reader.Feed(data + at, 1, used, slow);
    }
    if (!slowFailed && !reader.IsDone()) slowFailed = 1;  // the input ended first
    if (slowFailed != failed) std::abort();
    if (!failed && (slow.GetSize64() != body.GetSize64() ||
                    (body.GetSize64() && std::memcmp(slow.GetBuffer(), body.GetBuffer(), body.GetSize64()) != 0)))
      std::abort();
  }
  KXError::GetLastError().Clear();
  return 0;
}
