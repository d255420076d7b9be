// The AJP 1.3 side of KXHttpServer: one thread per connection from the front
// web server (up to a limit, and only while the connection is used), reading
// packets one after the other and answering forwarded requests through the
// common dispatch.

#include <algorithm>
#include <vector>

#include "KXAJPPacket.h"
#include "KXError.h"
#include "KXEventLog.h"
#include "KXHttpServer.h"
#include "KXHttpServerLoop.h"
#include "KXStreamSocket.h"
#include "KXThread.h"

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

// Exactly size bytes, all of them before the deadline (monotonic milliseconds).
int ReadExactly(KXStreamSocket& connection, unsigned char* data, size_t size, int64_t deadline) {
  while (size) {
    int ready = 0;
    int64_t left = deadline - KXHttpNow();
    if (left > 0 && connection.WaitForData(static_cast<int>(std::min<int64_t>(left, 1 << 30)), ready)) return 1;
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
int ReadPacket(KXStreamSocket& connection, std::vector<unsigned char>& payload, int64_t deadline) {
  unsigned char head[4];
  size_t length;
  if (ReadExactly(connection, head, 4, deadline) || DecodeHead(head, length)) return 1;
  payload.resize(length);
  return payload.empty() ? 0 : ReadExactly(connection, payload.data(), payload.size(), deadline);
}

// A packet to the front server with a payload of its type byte and bytes.
int WritePacket(KXStream& connection, KXAJPType type, unsigned char const* bytes, unsigned size) {
  unsigned length = size + 1;
  unsigned char head[5] = {'A', 'B', static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length),
                           static_cast<unsigned char>(type)};
  return connection.Write(head, sizeof head) || (size && connection.Write(bytes, size));
}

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
  unsigned char head[7] = {'A',
                           'B',
                           static_cast<unsigned char>((size + 4) >> 8),
                           static_cast<unsigned char>(size + 4),
                           static_cast<unsigned char>(KXAJPType::SendBodyChunk),
                           static_cast<unsigned char>(size >> 8),
                           static_cast<unsigned char>(size)};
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
  int failed = WriteShort(payload, static_cast<unsigned>(status)) || WriteString(payload, text) ||
               WriteShort(payload, count) || WriteShort(payload, KXAJPContentLengthResponse) ||
               WriteString(payload, KXString::Format(static_cast<int>(length)));
  if (!contentType.IsEmpty())
    failed = failed || WriteShort(payload, KXAJPContentType) || WriteString(payload, contentType);
  if (!sessionKey.IsEmpty())
    failed = failed || WriteShort(payload, KXAJPSetCookie) || WriteString(payload, SessionCookie());
  if (!location.IsEmpty()) failed = failed || WriteShort(payload, KXAJPLocation) || WriteString(payload, location);
  if (!authenticate.IsEmpty())
    failed = failed || WriteShort(payload, KXAJPWWWAuthenticate) || WriteString(payload, authenticate);
  KXString cacheName, cacheValue;
  CacheHeader(cacheName, cacheValue);
  failed = failed || WriteString(payload, cacheName) || WriteString(payload, cacheValue);
  if (failed) return 1;
  return WritePacket(*connection, KXAJPType::SendHeaders, payload.GetBuffer(),
                     static_cast<unsigned>(payload.GetSize64()));
}

void KXHttpServer::_AcceptAjp(R<KXStreamSocket> const& client) {
  KXStreamSocket* socket = client.Get();
  if (ajpConnections >= ajpMaxConnections) {
    // At the limit, the connection idle longest makes room (the front server
    // opens it again when it needs it); with none idle the new one is refused.
    AjpSlot* idlest = nullptr;
    for (AjpSlot* slot : _ajpSlots)
      if (!slot->busy && !slot->evict && (!idlest || slot->idleSince < idlest->idleSince)) idlest = slot;
    if (!idlest) {
      KXEventLog(u"KXHttpServer", u"AJP Refused") << socket->GetTarget().ToString();
      delete socket;
      return;
    }
    idlest->evict = 1;
  }
  auto* slot = new AjpSlot;
  slot->socket = socket;
  slot->idleSince = KXHttpNow();
  _ajpSlots.push_back(slot);
  ++ajpConnections;
  // A front server that stops taking answers cannot hold the thread for ever.
  socket->SetSendTimeout(sendTimeout);
  if (!KXThread::Start(u"KXHttpServerAJP", R<KXObject>(this), KXThread::BodyFn(&KXHttpServer::AjpConnection),
                       R<KXObject>(socket), KXThread::Normal, 1, 0)) {
    _ajpSlots.erase(std::find(_ajpSlots.begin(), _ajpSlots.end(), slot));
    delete slot;
    --ajpConnections;
    delete socket;
  }
}

void KXHttpServer::AjpConnection(R<KXObject> const& argument) {
  // _AcceptAjp counted the connection and made its slot before starting this thread.
  auto* connection = static_cast<KXStreamSocket*>(argument.Get());
  AjpSlot* slot = nullptr;
  for (AjpSlot* s : _ajpSlots)
    if (s->socket == connection) slot = s;
  KXEventLog(u"KXHttpServer", u"AJP Start");
  while (connection && slot && running && !slot->evict) {
    // The wait is cut in slices, so that the server's stop and an eviction
    // are noticed soon.
    int64_t idle = KXHttpNow() - slot->idleSince;
    if (idle >= ajpIdleTimeout) break;
    int ready = 0;
    if (connection->WaitForData(static_cast<int>(std::min<int64_t>(ajpIdleTimeout - idle, 250)), ready)) {
      KXEventLog{KXError::GetLastError()};
      break;
    }
    if (!ready) continue;
    slot->busy = 1;
    KXStreamBufferMemory body;
    AJPResponseStream output{R<KXStream>(connection)};
    AJPRequest request;
    request.input = R<KXStreamBufferMemory>(&body);
    request.output = R<KXStream>(&output);
    request.connection = R<KXStream>(connection);
    request.client = connection->GetTarget();
    int ended = 0;
    int failed = ProcessRequestAJP(request, *connection, body, output, ended);
    if (failed && LogLastError(request)) KXError::Display();
    slot->busy = 0;
    slot->idleSince = KXHttpNow();
    if (failed || ended) break;
  }
  if (slot) {
    _ajpSlots.erase(std::find(_ajpSlots.begin(), _ajpSlots.end(), slot));
    delete slot;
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
  // The rest of the packet has a whole deadline from its first byte.
  int64_t deadline = KXHttpNow() + readTimeout;
  size_t length;
  if (ReadExactly(connection, head + 1, 3, deadline) || DecodeHead(head, length)) return 1;
  ++requestsInProgress;
  struct Done {
    std::atomic<KXInteger>& counter;
    ~Done() { --counter; }
  } done{requestsInProgress};
  if (length == 0) return 0;
  std::vector<unsigned char> payload(length);
  if (ReadExactly(connection, payload.data(), length, deadline)) return 1;

  switch (static_cast<KXAJPType>(payload[0])) {
    case KXAJPType::ForwardRequest:
      return _ForwardRequestAJP(request, connection, body, output, payload.data(), length);
    case KXAJPType::Shutdown:
      ended = 1;
      return 0;
    case KXAJPType::Ping:
      KXEventLog(u"KXHttpServer", u"AJP Ping");
      return 0;
    case KXAJPType::CPing: {
      KXEventLog(u"KXHttpServer", u"AJP CPing");
      return WritePacket(connection, KXAJPType::CPong, nullptr, 0) || connection.FlushWrite();
    }
    case KXAJPType::None:
      return 0;
    default:
      // Logged by type and length only: the packet's bytes are not kept.
      KXEventLog(u"KXHttpServer", u"AJP Unknown") << KXString::Format(static_cast<int>(payload[0]))
                                                   << KXString::Format(static_cast<int>(length));
      ended = 1;
      return 0;
  }
}

int KXHttpServer::_ForwardRequestAJP(AJPRequest& request, KXStreamSocket& connection, KXStreamBufferMemory& body,
                                     AJPResponseStream& output, unsigned char const* payload, size_t length) {
  KXAJPForwardRequest forward;
  if (KXAJPParseForwardRequest(payload, length, forward)) return 1;
  request.method = forward.method;
  request.url = forward.url;
  {
    KXErrorQuietScope quiet;
    KXIPV4 address;
    if (!address.FromString(forward.remoteAddress)) request.client = address;
  }
  if (_ReadBodyAJP(connection, forward, body)) return 1;
  request.contentLength = static_cast<KXInteger>(body.GetSize64());
  if (body.SetPos64(0)) return 1;

  if (ProcessRequest(request, forward.authorization, forward.cookie)) {
    KXError error = KXError::GetLastError();
    if (LogError(error, request)) KXError::Display();
    // The front server waits for a whole answer.
    HandleError(request, error);
  }
  static unsigned char const kReuse[] = {0};
  return output.Flush() || WritePacket(connection, KXAJPType::EndResponse, kReuse, 1) || connection.FlushWrite();
}

int KXHttpServer::_ReadBodyAJP(KXStreamSocket& connection, KXAJPForwardRequest const& forward,
                               KXStreamBufferMemory& body) {
  if (forward.contentLength > limits.maxBody) {
    KXError::SetNonSystemError(kSource, __LINE__, "ProcessRequest.BodyTooLarge")
        << KXString::Format(static_cast<double>(forward.contentLength))
        << KXString::Format(static_cast<double>(limits.maxBody));
    return 1;
  }
  // The front server sends its first chunk unasked, then one chunk per
  // request; never more than the announced length is taken, and the whole
  // body has one deadline.
  int64_t remaining = forward.contentLength;
  if (remaining <= 0 && !forward.chunked) return 0;
  int64_t deadline = KXHttpNow() + bodyTimeout;
  for (bool asked = false;; asked = true) {
    if (asked) {
      unsigned want = remaining > 0 && remaining < kChunk ? static_cast<unsigned>(remaining) : kChunk;
      unsigned char size[2] = {static_cast<unsigned char>(want >> 8), static_cast<unsigned char>(want)};
      if (WritePacket(connection, KXAJPType::GetBodyChunk, size, 2) || connection.FlushWrite()) return 1;
    }
    std::vector<unsigned char> packet;
    if (ReadPacket(connection, packet, deadline)) return 1;
    unsigned char const* chunk;
    size_t n;
    if (KXAJPParseBodyChunk(packet.data(), packet.size(), chunk, n)) return 1;
    if (n == 0) {
      if (forward.chunked) return 0;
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
      if (remaining == 0) return 0;
    }
  }
}
