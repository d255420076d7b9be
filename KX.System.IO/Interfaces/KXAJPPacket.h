#pragma once
// The AJP 1.3 packets that the embedded server reads from a front web
// server, decoded from memory: a packet's payload is read whole first (its
// length is announced in the packet's head), then taken apart here without
// ever reading past it. Numbers are unsigned 16-bit big-endian; a string is
// its byte length, the UTF-8 bytes and a zero byte, and the length 0xFFFF
// stands for the null string. Errors are recorded with the server's source
// (KX.System.IO/Sources/KXHttpServer).

#include <cstddef>
#include <cstdint>

#include "KXHttpRequestParser.h"
#include "KXString.h"

/// The packet types: the first byte of a payload.
enum class KXAJPType : unsigned char {
  /// Padding: the packet is ignored.
  None = 0,
  /// From the front server: a request to answer.
  ForwardRequest = 2,
  /// To the front server: part of the answer's body.
  SendBodyChunk = 3,
  /// To the front server: the answer's status and headers.
  SendHeaders = 4,
  /// To the front server: the answer is complete.
  EndResponse = 5,
  /// To the front server: asks for the next part of the request's body.
  GetBodyChunk = 6,
  /// From the front server: close the connection.
  Shutdown = 7,
  /// From the front server: a liveness signal that gets no answer.
  Ping = 8,
  /// To the front server: the answer to a CPing.
  CPong = 9,
  /// From the front server: asks whether the connection works.
  CPing = 10,
};

/// The coded header names: request headers (from the front server) and
/// response headers (to it).
enum KXAJPHeader : unsigned {
  KXAJPContentType = 0xA001,
  KXAJPContentLengthResponse = 0xA003,
  KXAJPAuthorization = 0xA005,
  KXAJPLocation = 0xA006,
  KXAJPSetCookie = 0xA007,
  KXAJPContentLength = 0xA008,
  KXAJPCookie = 0xA009,
  KXAJPWWWAuthenticate = 0xA00B,
};

/// The attribute codes that may follow the headers of a forward request.
enum KXAJPAttribute : unsigned {
  KXAJPContext = 0x01,
  KXAJPServletPath = 0x02,
  KXAJPRemoteUser = 0x03,
  KXAJPAuthType = 0x04,
  KXAJPQueryString = 0x05,
  KXAJPRoute = 0x06,
  KXAJPSSLCertificate = 0x07,
  KXAJPSSLCipher = 0x08,
  KXAJPSSLSession = 0x09,
  KXAJPRequestAttribute = 0x0A,
  KXAJPSSLKeySize = 0x0B,
  KXAJPSecret = 0x0C,
  KXAJPStoredMethod = 0x0D,
  KXAJPAttributeEnd = 0xFF,
};

/// What the server takes from a forward-request packet.
struct KXAJPForwardRequest {
  /// GET, POST, or any other method.
  KXHttpMethod method = KXHttpMethod::Other;
  /// The request URI, then "?" and the query string when one was sent.
  KXString url;
  KXString remoteAddress;
  KXString authorization;
  KXString cookie;
  /// The announced body length; -1 when none was announced.
  int64_t contentLength = -1;
  /// "Transfer-Encoding: chunked": the body comes as chunks up to an empty one.
  bool chunked = false;
};

class KXAJPReader {
 public:
  KXAJPReader(unsigned char const* data, size_t size) : _data(data), _size(size) {}
  /// 0, or 1 with "ProcessRequestAJP.BadPacket" when the payload ends first.
  [[nodiscard]] int Byte(unsigned& value);
  [[nodiscard]] int Integer(unsigned& value);
  /// A string (null reads as empty); 0, or 1 as Byte, also for a string
  /// without its zero byte.
  [[nodiscard]] int String(KXString& value);
  /// The text of a string whose length was already read: the bytes and the
  /// zero byte. 0, or 1 as String.
  [[nodiscard]] int Bytes(unsigned length, KXString& value);
  size_t Left() const { return _size - _position; }

 private:
  unsigned char const* _data;
  size_t _size;
  size_t _position = 0;
};

/// Decodes a forward-request payload, its type byte (2) included: method,
/// protocol, URI, remote address, remote host, server name, port, SSL flag,
/// the headers (coded or named) and the whole attribute table up to 0xFF. 0,
/// or 1 with "ProcessRequestAJP.BadPacket", "ProcessRequestAJP.BadAttribute"
/// or "ProcessRequestAJP.BadContentLength".
[[nodiscard]] int KXAJPParseForwardRequest(unsigned char const* data, size_t size, KXAJPForwardRequest& request);

/// Decodes a body-chunk payload: its own 16-bit length, then that many bytes.
/// 0 with chunk and length, or 1 with "ProcessRequestAJP.BadPacket".
[[nodiscard]] int KXAJPParseBodyChunk(unsigned char const* data, size_t size, unsigned char const*& chunk,
                                      size_t& length);
