#pragma once
// The reading side of the embedded server's HTTP/1.1 connections: a buffered
// input over the connection that bounds every wait by a deadline, and the
// parser of a request head (request line and headers) and of its body (by
// content length or in chunks). Everything read here comes from outside:
// lines, header counts and bodies are bounded, and what is malformed fails
// with an error rather than being guessed at. Lines may end in CR LF or in a
// bare LF. Errors are recorded with the server's source
// (KX.System.IO/Sources/KXHttpServer).

#include <cstddef>
#include <cstdint>
#include <string>

#include "KXString.h"
#include "KXTime.h"

class KXStream;
class KXStreamSocket;
class KXStreamBufferMemory;

/// Bounds of what one request may hold.
struct KXHttpLimits {
  /// Bytes of the request line or of one header line, without its break.
  int maxLine = 4096;
  /// Header lines of one request (trailers of a chunked body included).
  int maxHeaders = 100;
  /// Bytes of a body, announced or chunked.
  int64_t maxBody = 16 * 1024 * 1024;
};

/// What the server takes from a request head.
struct KXHttpRequestHead {
  /// 1 GET, 2 POST.
  int method = 0;
  /// Path and query as received, decoded from UTF-8.
  KXString url;
  KXString authorization;
  /// The "cookie" headers, trimmed, joined by "; ".
  KXString cookie;
  /// The last address of the "X-Forwarded-For" header, trimmed; empty when none.
  KXString forwardedFor;
  /// The announced body length (0 when none).
  int64_t contentLength = 0;
  /// "Transfer-Encoding: chunked" (the content length is then ignored).
  bool chunked = false;
  /// "Expect: 100-continue".
  bool expectContinue = false;
};

class KXHttpInput {
 public:
  /// Reads source (not owned). When socket is given (the same connection),
  /// every wait for bytes is bounded by the deadline and the idle time.
  KXHttpInput(KXStream& source, KXStreamSocket* socket);
  KXHttpInput(KXHttpInput const&) = delete;
  KXHttpInput& operator=(KXHttpInput const&) = delete;

  /// Every byte must have arrived within milliseconds from now (0: no deadline).
  void SetDeadline(int milliseconds);
  /// No wait for bytes may last longer than milliseconds (0: no limit).
  void SetIdleTimeout(int milliseconds) { _idle = milliseconds; }

  /// One line without its break (LF, or CR LF) of at most max bytes: 0, or 1
  /// with "ProcessRequest.LineTooLong", "ProcessRequest.Timeout",
  /// "ProcessRequest.ConnectionClosed" or the stream's error.
  [[nodiscard]] int ReadLine(std::string& line, size_t max);
  /// Exactly size bytes: 0, or 1 as ReadLine.
  [[nodiscard]] int ReadBytes(void* data, size_t size);
  /// Appends exactly size bytes to a memory stream: 0, or 1 as ReadLine or
  /// with the stream's error.
  [[nodiscard]] int ReadInto(KXStreamBufferMemory& target, int64_t size);

 private:
  /// Refills the empty buffer: 0, or 1 with the reason.
  int _Fill();

  KXStream& _source;
  KXStreamSocket* _socket;
  int64_t _deadline = 0;  // monotonic milliseconds; 0: none
  int _idle = 0;
  size_t _position = 0;
  size_t _fill = 0;
  unsigned char _buffer[8192];
};

/// A content length: 1 to 18 decimal digits and nothing else (blanks
/// included); -1 when malformed.
[[nodiscard]] int64_t KXHttpParseLength(std::string const& text);

/// Reads the request line and the headers up to the empty line: 0, or 1 with
/// "ProcessRequest.BadProtocol", "ProcessRequest.UnknownVerb",
/// "ProcessRequest.IncompleteHeader", "ProcessRequest.TooManyHeaders",
/// "ProcessRequest.BadContentLength", "ProcessRequest.BodyTooLarge",
/// "ProcessRequest.UnsupportedTransferEncoding" or the input's keys.
[[nodiscard]] int KXHttpReadRequestHead(KXHttpInput& input, KXHttpLimits const& limits, KXHttpRequestHead& head);

/// Reads the body the head announces into body (emptied first) and rewinds
/// it: 0, or 1 with "ProcessRequest.BodyTooLarge", "ProcessRequest.BadChunk",
/// "ProcessRequest.TooManyHeaders" or the input's keys.
[[nodiscard]] int KXHttpReadRequestBody(KXHttpInput& input, KXHttpLimits const& limits,
                                        KXHttpRequestHead const& head, KXStreamBufferMemory& body);

/// Decodes a form text (a query or an url-encoded body) into names and
/// values: parts between '&'; a part without '=' is a name with an empty
/// value; otherwise the name is the text before the first '=' as it stands
/// and the value is percent-decoded ('+' is a blank) and read as UTF-8. A
/// value that ends inside an escape is dropped; later parts replace earlier
/// ones of the same name.
void KXHttpDecodeForm(KXString const& text, KXTDictionary<KXString, KXString>& params);

/// The url as the HTTP log shows it: every parameter of its query whose name
/// looks like a secret ("pass", "pwd", "secret", "token" in any case) is left
/// out.
KXString KXHttpUrlForLog(KXString const& url);

/// The text with "&", "<", ">", '"' and "'" replaced by their HTML entities.
KXString KXHttpEscapeHTML(KXString const& text);

/// Whether a "redirect" target stays on this site: a path that begins with
/// one "/" (not "//" nor "/\"), or a relative path without a scheme, and no
/// control characters or backslashes.
bool KXHttpIsLocalRedirect(KXString const& target);

/// The IMF-fixdate of a time, in GMT: "Sun, 06 Nov 1994 08:49:37 GMT".
KXString KXHttpDate(KXTime const& time);
