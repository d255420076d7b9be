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

#include "KXString.h"

/// What the server takes from a forward-request packet.
struct KXAJPForwardRequest {
  /// 1 GET, 2 POST, 0 any other method.
  int method = 0;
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
