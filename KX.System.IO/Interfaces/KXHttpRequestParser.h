#pragma once
// The reading side of the embedded server's HTTP/1.1 connections: the
// parser of a request head (request line and headers) over a buffered input,
// the scanner that finds where a head ends in bytes that arrive in pieces,
// and the reader of a body (by content length or in chunks) that takes its
// bytes as they come. Everything read here comes from outside: lines, header
// counts and bodies are bounded, and what is malformed fails with an error
// rather than being guessed at. Lines may end in CR LF or in a bare LF.
// Errors are recorded with the server's source
// (KX.System.IO/Sources/KXHttpServer).

#include <cstddef>
#include <cstdint>
#include <string>

#include "KXString.h"
#include "KXTime.h"

class KXStream;
class KXStreamBufferMemory;

/// The request methods the server tells apart, over HTTP and AJP alike.
enum class KXHttpMethod { Other = 0, GET = 1, POST = 2 };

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
  KXHttpMethod method = KXHttpMethod::Other;
  /// Path and query as received, decoded from UTF-8 (read strictly).
  KXString url;
  /// The "authorization" header. Header values are read strictly as UTF-8:
  /// one that is not reads as empty.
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

/// A buffered input over a stream that holds what a peer sent (the server
/// reads a head whole before it parses it).
class KXHttpInput {
 public:
  /// Reads source (not owned).
  explicit KXHttpInput(KXStream& source);
  KXHttpInput(KXHttpInput const&) = delete;
  KXHttpInput& operator=(KXHttpInput const&) = delete;

  /// One line without its break (LF, or CR LF) of at most max bytes: 0, or 1
  /// with "ProcessRequest.LineTooLong", "ProcessRequest.ConnectionClosed" or
  /// the stream's error.
  [[nodiscard]] int ReadLine(std::string& line, size_t max);
  /// Exactly size bytes: 0, or 1 as ReadLine.
  [[nodiscard]] int ReadBytes(void* data, size_t size);
  /// Appends exactly size bytes to a memory stream: 0, or 1 as ReadLine or
  /// with the stream's error.
  [[nodiscard]] int ReadInto(KXStreamBufferMemory& target, int64_t size);
  /// The bytes read ahead and not taken yet, refilled when there are none: 0
  /// with at least one byte, or 1 as ReadLine.
  [[nodiscard]] int Peek(unsigned char const*& data, size_t& size);
  /// Takes n of the bytes Peek gave.
  void Skip(size_t n) { _position += n; }

 private:
  /// Refills the empty buffer: 0, or 1 with the reason.
  [[nodiscard]] int _Fill();

  KXStream& _source;
  size_t _position = 0;
  size_t _fill = 0;
  unsigned char _buffer[8192];
};

/// A content length: 1 to 18 decimal digits and nothing else (blanks
/// included); -1 when malformed.
[[nodiscard]] int64_t KXHttpParseLength(std::string const& text);

/// Reads the request line and the headers up to the empty line: 0, or 1 with
/// "ProcessRequest.BadProtocol", "ProcessRequest.UnknownVerb",
/// "ProcessRequest.BadEncoding" (an address that is not UTF-8),
/// "ProcessRequest.IncompleteHeader", "ProcessRequest.TooManyHeaders",
/// "ProcessRequest.BadContentLength", "ProcessRequest.BodyTooLarge",
/// "ProcessRequest.UnsupportedTransferEncoding" or the input's keys.
[[nodiscard]] int KXHttpReadRequestHead(KXHttpInput& input, KXHttpLimits const& limits, KXHttpRequestHead& head);

/// Finds the end of a request head in bytes that arrive in pieces, so that
/// the head is parsed once, whole.
class KXHttpHeadScanner {
 public:
  explicit KXHttpHeadScanner(KXHttpLimits const& limits) : _limits(limits) {}
  /// Looks at the head received so far (data from its first byte; what was
  /// scanned before is not scanned again). Returns how many bytes to parse:
  /// the head through its empty line, or as soon as a line or the number of
  /// lines passes the limits, what holds the fault (the parser then names
  /// it); 0 while more bytes are needed.
  size_t Scan(unsigned char const* data, size_t size);

 private:
  KXHttpLimits _limits;
  size_t _scanned = 0;
  size_t _lineStart = 0;
  int _lines = 0;
};

/// The body of a request, taken as its bytes arrive, in pieces of any size:
/// the announced length, or chunks up to the last one and the trailer lines.
class KXHttpBodyReader {
 public:
  KXHttpBodyReader(KXHttpLimits const& limits, KXHttpRequestHead const& head);
  /// Takes from data what belongs to the body (used: how many bytes) and
  /// appends its content to body: 0, or 1 with "ProcessRequest.BodyTooLarge",
  /// "ProcessRequest.BadChunk", "ProcessRequest.LineTooLong",
  /// "ProcessRequest.TooManyHeaders" or the body's error.
  [[nodiscard]] int Feed(unsigned char const* data, size_t size, size_t& used, KXStreamBufferMemory& body);
  /// Whether the whole body was taken.
  bool IsDone() const { return _state == Done; }

 private:
  enum State { Length, SizeLine, ChunkData, ChunkEnd, Trailer, Done };
  /// Collects a line up to its LF: 0 with complete set when it is whole
  /// (without its break), or 1 with "ProcessRequest.LineTooLong".
  int _Line(unsigned char const* data, size_t size, size_t& used, size_t max, bool& complete);
  int _OnLine();

  KXHttpLimits _limits;
  State _state;
  int64_t _left = 0;
  int64_t _total = 0;
  int _trailers = 0;
  std::string _line;
};

/// Reads the body the head announces into body (emptied first) and rewinds
/// it: 0, or 1 with the body reader's keys or the input's.
[[nodiscard]] int KXHttpReadRequestBody(KXHttpInput& input, KXHttpLimits const& limits,
                                        KXHttpRequestHead const& head, KXStreamBufferMemory& body);

/// Whether the path of an url (the part before its query) holds a control
/// character (below 32, or 127), as it stands or percent-encoded.
bool KXHttpPathHasControl(KXString const& url);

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
