// The AJP 1.3 side of KXHttpServer: one thread per connection from the front
// web server, reading packets one after the other and answering forwarded
// requests through the common dispatch.

#include <vector>

#include "KXAJPPacket.h"
#include "KXError.h"
#include "KXEventLog.h"
#include "KXHttpServer.h"
#include "KXStreamSocket.h"

namespace {

char const kSource[] = "KX.System.IO/Sources/KXHttpServer";

// Body bytes of one send-body-chunk packet, and asked for at once.
constexpr unsigned kChunk = 8000;

int WriteShort(KXStream& stream, unsigned value) {
  unsigned char bytes[2] = {static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
  return stream.Write(bytes, 2);
}

// A string: its byte length, the UTF-8 bytes and a zero byte. Texts longer
// than a packet can hold are cut at 8,191 bytes.
int WriteString(KXStream& stream, KXString const& text) {
  KXString::UTF8 bytes(text);
  unsigned n = static_cast<unsigned>(bytes.Length());
  if (n > 8191) n = 8191;
  return WriteShort(stream, n) || (n && stream.Write(bytes.Get(), n)) || stream.WriteUChar(0);
}

// Exactly size bytes, each wait bounded by timeout milliseconds.
int ReadExactly(KXStreamSocket& connection, unsigned char* data, size_t size, int timeout) {
  while (size) {
    int ready = 0;
    if (connection.WaitForData(timeout, ready)) return 1;
    if (!ready) {
      KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequest.Timeout");
      return 1;
    }
    unsigned done = 0;
    if (connection.Read(data, static_cast<unsigned>(size), done)) return 1;
    data += done;
    size -= done;
  }
  return 0;
}

// The four head bytes of a packet from the front server: the magic 0x12 0x34,
// then the payload's length. 0 with length, or 1 with
// "ProcessRequestAJP.BadMagic".
int DecodeHead(unsigned char const (&head)[4], size_t& length) {
  if (head[0] != 0x12 || head[1] != 0x34) {
    KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequestAJP.BadMagic")
        << KXString::Format(static_cast<int>((head[0] << 8) | head[1]));
    return 1;
  }
  length = (static_cast<size_t>(head[2]) << 8) | head[3];
  return 0;
}

// Reads a packet from the front server: the head and the payload. 0, or 1
// with "ProcessRequestAJP.BadMagic" or the read's error.
int ReadPacket(KXStreamSocket& connection, std::vector<unsigned char>& payload, int timeout) {
  unsigned char head[4];
  size_t length;
  if (ReadExactly(connection, head, 4, timeout) || DecodeHead(head, length)) return 1;
  payload.resize(length);
  return payload.empty() ? 0 : ReadExactly(connection, payload.data(), payload.size(), timeout);
}

// Counts a request in progress for its scope.
struct InProgress {
  explicit InProgress(KXInteger& counter) : _counter(counter) { ++_counter; }
  ~InProgress() { --_counter; }
  InProgress(InProgress const&) = delete;
  InProgress& operator=(InProgress const&) = delete;
  KXInteger& _counter;
};

}  // namespace

KXHttpServer::AJPResponseStream::~AJPResponseStream() = default;

int KXHttpServer::AJPResponseStream::Write(void const* data, unsigned size) {
  auto const* bytes = static_cast<unsigned char const*>(data);
  while (size) {
    if (_pending.GetSize64() >= kChunk && Flush()) return 1;
    unsigned room = kChunk - static_cast<unsigned>(_pending.GetSize64());
    unsigned n = size < room ? size : room;
    if (_pending.Write(bytes, n)) return 1;
    bytes += n;
    size -= n;
  }
  return 0;
}

int KXHttpServer::AJPResponseStream::Read(void*, unsigned, unsigned& done) {
  done = 0;
  KXError::SetNonSystemError(kSource, __LINE__, "AJPResponseStream.Read.WriteOnlyStream");
  return 1;
}

int KXHttpServer::AJPResponseStream::Flush() {
  if (!_connection) return 1;
  auto size = static_cast<unsigned>(_pending.GetSize64());
  unsigned char head[7] = {'A', 'B', static_cast<unsigned char>((size + 4) >> 8), static_cast<unsigned char>(size + 4),
                           3, static_cast<unsigned char>(size >> 8), static_cast<unsigned char>(size)};
  if (_connection->Write(head, sizeof head) || (size && _connection->Write(_pending.GetBuffer(), size)) ||
      _connection->WriteUChar(0))
    return 1;
  _pending.Reset();
  return 0;
}

int KXHttpServer::AJPRequest::Response(int status, KXString const& text, KXString const& contentType,
                                       KXInteger length) {
  if (responded) return 1;
  responded = 1;
  if (!connection) return 1;
  KXStreamBufferMemory payload;
  unsigned count = 2 + !contentType.IsEmpty() + !sessionKey.IsEmpty() + !location.IsEmpty() + !authenticate.IsEmpty();
  int failed = payload.WriteUChar(4) || WriteShort(payload, static_cast<unsigned>(status)) ||
               WriteString(payload, text) || WriteShort(payload, count) || WriteShort(payload, 0xA003) ||
               WriteString(payload, KXString::Format(static_cast<int>(length)));
  if (!contentType.IsEmpty()) failed = failed || WriteShort(payload, 0xA001) || WriteString(payload, contentType);
  if (!sessionKey.IsEmpty()) failed = failed || WriteShort(payload, 0xA007) || WriteString(payload, SessionCookie());
  if (!location.IsEmpty()) failed = failed || WriteShort(payload, 0xA006) || WriteString(payload, location);
  if (!authenticate.IsEmpty())
    failed = failed || WriteShort(payload, 0xA00B) || WriteString(payload, authenticate);
  KXString cacheName, cacheValue;
  CacheHeader(cacheName, cacheValue);
  failed = failed || WriteString(payload, cacheName) || WriteString(payload, cacheValue);
  if (failed) return 1;
  auto size = static_cast<unsigned>(payload.GetSize64());
  unsigned char head[4] = {'A', 'B', static_cast<unsigned char>(size >> 8), static_cast<unsigned char>(size)};
  return connection->Write(head, 4) || connection->Write(payload.GetBuffer(), size);
}

void KXHttpServer::AjpConnection(R<KXObject> const& argument) {
  // Run counted the connection before starting this thread.
  auto* connection = static_cast<KXStreamSocket*>(argument.Get());
  KXEventLog(u"KXHttpServer", u"AJP Start");
  while (connection && running) {
    int ready = 0;
    if (connection->WaitForData(1000, ready)) {
      KXEventLog{KXError::GetLastError()};
      break;
    }
    if (!ready) continue;
    KXStreamBufferMemory body;
    AJPResponseStream output{R<KXStream>(connection)};
    AJPRequest request;
    request.input = R<KXStreamBufferMemory>(&body);
    request.output = R<KXStream>(&output);
    request.connection = R<KXStream>(connection);
    request.client = connection->GetTarget();
    int ended = 0;
    if (ProcessRequestAJP(request, *connection, body, output, ended)) {
      LogError(KXError::GetLastError(), request);
      break;
    }
    if (ended) break;
  }
  delete connection;
  KXEventLog(u"KXHttpServer", u"AJP Stop");
  --ajpConnections;
}

int KXHttpServer::ProcessRequestAJP(AJPRequest& request, KXStreamSocket& connection, KXStreamBufferMemory& body,
                                    AJPResponseStream& output, int& ended) {
  ended = 0;
  // A connection the front server closes between packets ends quietly.
  unsigned char head[4];
  {
    unsigned done = 0;
    int failed;
    {
      KXErrorQuietScope quiet;
      failed = connection.Read(head, 1, done);
    }
    if (failed || !done) {
      ended = 1;
      return 0;
    }
  }
  size_t length;
  if (ReadExactly(connection, head + 1, 3, readTimeout) || DecodeHead(head, length)) return 1;
  InProgress counted(requestsInProgress);
  if (length == 0) return 0;
  std::vector<unsigned char> payload(length);
  if (ReadExactly(connection, payload.data(), length, readTimeout)) return 1;

  switch (payload[0]) {
    case 2:
      break;
    case 7:
      ended = 1;
      return 0;
    case 8:
      KXEventLog(u"KXHttpServer", u"AJP Ping");
      return 0;
    case 10: {
      KXEventLog(u"KXHttpServer", u"AJP CPing");
      static unsigned char const kPong[] = {'A', 'B', 0, 1, 9};
      return connection.Write(kPong, sizeof kPong) || connection.FlushWrite();
    }
    case 0:
      return 0;
    default:
      // Logged by type and length only: the packet's bytes are not kept.
      KXEventLog(u"KXHttpServer", u"AJP Unknown") << KXString::Format(static_cast<int>(payload[0]))
                                                   << KXString::Format(static_cast<int>(length));
      ended = 1;
      return 0;
  }

  KXAJPForwardRequest forward;
  if (KXAJPParseForwardRequest(payload.data(), payload.size(), forward)) return 1;
  request.method = forward.method;
  request.url = forward.url;
  {
    KXErrorQuietScope quiet;
    KXIPV4 address;
    if (!address.FromString(forward.remoteAddress)) request.client = address;
  }
  if (forward.contentLength > limits.maxBody) {
    KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequest.BodyTooLarge")
        << KXString::Format(static_cast<double>(forward.contentLength))
        << KXString::Format(static_cast<double>(limits.maxBody));
    return 1;
  }

  // The body: the front server sends its first chunk unasked, then one chunk
  // per request; never more than the announced length is taken.
  int64_t remaining = forward.contentLength;
  if (remaining > 0 || forward.chunked) {
    for (bool asked = false;; asked = true) {
      if (asked) {
        unsigned want = remaining > 0 && remaining < kChunk ? static_cast<unsigned>(remaining) : kChunk;
        unsigned char ask[7] = {'A', 'B', 0, 3, 6, static_cast<unsigned char>(want >> 8),
                                static_cast<unsigned char>(want)};
        if (connection.Write(ask, sizeof ask) || connection.FlushWrite()) return 1;
      }
      std::vector<unsigned char> packet;
      if (ReadPacket(connection, packet, readTimeout)) return 1;
      unsigned char const* chunk;
      size_t n;
      if (KXAJPParseBodyChunk(packet.data(), packet.size(), chunk, n)) return 1;
      if (n == 0) {
        if (forward.chunked) break;
        KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequestAJP.ReadOutOfBound")
            << KXString::Format(static_cast<double>(forward.contentLength))
            << KXString::Format(static_cast<double>(remaining));
        return 1;
      }
      if (!forward.chunked && static_cast<int64_t>(n) > remaining) {
        KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequestAJP.BodyTooLong")
            << KXString::Format(static_cast<double>(forward.contentLength));
        return 1;
      }
      if (static_cast<int64_t>(body.GetSize64() + n) > limits.maxBody) {
        KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequest.BodyTooLarge")
            << KXString::Format(static_cast<double>(body.GetSize64() + n))
            << KXString::Format(static_cast<double>(limits.maxBody));
        return 1;
      }
      if (body.Write(chunk, static_cast<unsigned>(n))) return 1;
      if (!forward.chunked) {
        remaining -= static_cast<int64_t>(n);
        if (remaining == 0) break;
      }
    }
  }
  request.contentLength = static_cast<KXInteger>(body.GetSize64());
  if (body.SetPos64(0)) return 1;

  if (ProcessRequest(request, forward.authorization, forward.cookie)) {
    KXError error = KXError::GetLastError();
    LogError(error, request);
    // The front server waits for a whole answer.
    HandleError(request, error);
  }
  if (output.Flush()) return 1;
  static unsigned char const kEnd[] = {'A', 'B', 0, 2, 5, 0};
  return connection.Write(kEnd, sizeof kEnd) || connection.FlushWrite();
}
