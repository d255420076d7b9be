// The request head as the server reads it: the scanner finds where the head
// ends in bytes that arrive in pieces (whole, or one byte at a time), then
// the parser reads what the scanner gave; and the parser alone over a stream
// that hands its bytes out one at a time. The line and header limits hold
// exactly at their edges, and request addresses must be UTF-8.

#include "KXHttpRequestParser.h"

#include <gtest/gtest.h>

#include <string>

#include "KXError.h"
#include "KXStreamBufferConst.h"
#include "KXTestStreams.h"
#include "KXTestText.h"

namespace {

using KXTestStreams::FirstKey;
using KXTestStreams::Trickle;

// How a head reaches the parser.
enum class Road { Whole, ByteByByte, ParserAlone };

// Reads one request head with the server's default limits: "" when it is
// accepted, else the first error key ("(scanner waits)" when the scanner
// still asks for bytes after the whole request).
std::string ReadHead(std::string const& request, Road road, KXHttpRequestHead& head) {
  KXHttpLimits const limits;
  KXError::GetLastError().Clear();
  if (road == Road::ParserAlone) {
    Trickle source(request, 1);
    KXHttpInput input(source);
    return KXHttpReadRequestHead(input, limits, head) ? FirstKey() : "";
  }
  KXHttpHeadScanner scanner(limits);
  auto const* bytes = reinterpret_cast<unsigned char const*>(request.data());
  size_t end = 0;
  if (road == Road::Whole) {
    end = scanner.Scan(bytes, request.size());
  } else {
    for (size_t size = 1; size <= request.size() && !end; ++size) end = scanner.Scan(bytes, size);
  }
  if (!end) return "(scanner waits)";
  KXStreamBufferConst given(request.data(), static_cast<unsigned>(end));
  KXHttpInput input(given);
  return KXHttpReadRequestHead(input, limits, head) ? FirstKey() : "";
}

// A request line of exactly n bytes, without its break.
std::string RequestLine(size_t n) {
  std::string const head = "GET /", tail = " HTTP/1.1";
  return head + std::string(n - head.size() - tail.size(), 'a') + tail;
}

// count header lines "X-<i>: 1".
std::string Headers(int count, std::string const& lineBreak) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += "X-" + std::to_string(i) + ": 1" + lineBreak;
  return lines;
}

TEST(KXHttpRequestParser, LineAndHeaderLimitsHoldExactlyAtTheirEdges) {
  KXHttpLimits const limits;
  ASSERT_EQ(limits.maxLine, 4096);
  ASSERT_EQ(limits.maxHeaders, 100);
  std::string const longHeader = "X-Long: " + std::string(4096 - 8, 'v');
  struct Case {
    char const* name;
    std::string request;
    char const* key;  // "" when accepted
  } const cases[] = {
      {"4,096-byte request line, CR LF", RequestLine(4096) + "\r\n\r\n", ""},
      {"4,096-byte request line, LF", RequestLine(4096) + "\n\n", ""},
      {"4,097-byte request line, CR LF", RequestLine(4097) + "\r\n\r\n", "ProcessRequest.LineTooLong"},
      {"4,097-byte request line, LF", RequestLine(4097) + "\n\n", "ProcessRequest.LineTooLong"},
      {"4,096 bytes and a CR before the LF", RequestLine(4096) + "\r\r\n\r\n", "ProcessRequest.LineTooLong"},
      {"4,096-byte header line, CR LF", "GET / HTTP/1.1\r\n" + longHeader + "\r\n\r\n", ""},
      {"4,096-byte header line, LF", "GET / HTTP/1.1\n" + longHeader + "\n\n", ""},
      {"4,097-byte header line, CR LF", "GET / HTTP/1.1\r\n" + longHeader + "v\r\n\r\n", "ProcessRequest.LineTooLong"},
      {"4,097-byte header line, LF", "GET / HTTP/1.1\n" + longHeader + "v\n\n", "ProcessRequest.LineTooLong"},
      {"100 headers", "GET / HTTP/1.1\r\n" + Headers(100, "\r\n") + "\r\n", ""},
      {"101 headers", "GET / HTTP/1.1\r\n" + Headers(101, "\r\n") + "\r\n", "ProcessRequest.TooManyHeaders"},
      {"101 headers, LF", "GET / HTTP/1.1\n" + Headers(101, "\n") + "\n", "ProcessRequest.TooManyHeaders"},
  };
  for (Case const& c : cases) {
    for (Road road : {Road::Whole, Road::ByteByByte, Road::ParserAlone}) {
      KXHttpRequestHead head;
      EXPECT_EQ(ReadHead(c.request, road, head), c.key) << c.name << ", road " << static_cast<int>(road);
      if (!*c.key) {
        EXPECT_EQ(head.method, KXHttpMethod::GET) << c.name;
      }
    }
  }
}

TEST(KXHttpRequestParser, AnAddressThatIsNotUtf8IsRefused) {
  struct Case {
    std::string target;
    char const* key;
    char16_t const* url;
  } const cases[] = {
      {"/caf\xC3\xA9?q=\xE2\x82\xAC", "", u"/caf\u00e9?q=\u20ac"},
      {"/..\xC0\xAF..\xC0\xAF" "etc/passwd", "ProcessRequest.BadEncoding", nullptr},  // overlong "/"
      {"/\xE0\x80\xAF", "ProcessRequest.BadEncoding", nullptr},
      {"/\xC3" "A", "ProcessRequest.BadEncoding", nullptr},  // cut short, not U+00C1
      {"/\xED\xA0\x80", "ProcessRequest.BadEncoding", nullptr},
  };
  for (Case const& c : cases) {
    KXHttpRequestHead head;
    EXPECT_EQ(ReadHead("GET " + c.target + " HTTP/1.1\r\n\r\n", Road::Whole, head), c.key) << c.target;
    if (c.url) {
      EXPECT_EQ(head.url, c.url);
    }
  }
}

}  // namespace
