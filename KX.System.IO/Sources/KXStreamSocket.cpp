#include "KXStreamSocket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "KXError.h"
#include "KXMainThreadSection.h"
#include "KXTimer.h"

namespace {
char const kSource[] = "KX.System.IO/Sources/KXStreamSocket";
}

KX_DEFINE_TYPE(KXStreamSocket, KXStream)

KXStreamSocket* KXStreamSocket::_first = nullptr;

KXStreamSocket::KXStreamSocket() {
  signal(SIGPIPE, SIG_IGN);
  _next = _first;
  if (_first) _first->_previous = this;
  _first = this;
}

KXStreamSocket::~KXStreamSocket() {
  // A failed last send must not replace the error list of the caller that
  // is unwinding past this stream.
  {
    KXErrorQuietScope quiet;
    (void)Close();
  }
  if (_previous) _previous->_next = _next;
  else if (_first == this) _first = _next;
  if (_next) _next->_previous = _previous;
}

int KXStreamSocket::Open(KXString const& host, int port) {
  if (Close()) return 1;
  _pending = 0;
  if (port < 0 || port > 65535) {
    errno = EINVAL;
    KXError::SetSystemError(kSource, __LINE__, "Open.connect") << host << port;
    return 1;
  }
  KXString::UTF8 name(host);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* answer = nullptr;
  int found;
  {
    KXMainThreadSafeScope safe;
    found = getaddrinfo(name.Get(), nullptr, &hints, &answer);
  }
  if (found != 0 || !answer) {
    KXError::SetNonSystemError(kSource, __LINE__, "Open.gethostbyname")
        << KXString::ConvertCP(found == EAI_SYSTEM ? strerror(errno) : gai_strerror(found), KXCP_UTF8) << host;
    if (answer) freeaddrinfo(answer);
    return 1;
  }
  sockaddr_in address{};
  std::memcpy(&address, answer->ai_addr, sizeof address);
  freeaddrinfo(answer);
  address.sin_port = htons(static_cast<uint16_t>(port));

  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) {
    KXError::SetSystemError(kSource, __LINE__, "Open.socket") << host << port;
    return 1;
  }
  int connected;
  {
    KXMainThreadSafeScope safe;
    connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  if (connected != 0) {
    KXError::SetSystemError(kSource, __LINE__, "Open.connect") << host << port;
    close(fd);
    return 1;
  }
  _descriptor = fd;
  return 0;
}

int KXStreamSocket::Write(void const* data, unsigned size) {
  auto const* bytes = static_cast<unsigned char const*>(data);
  while (size > 0) {
    if (_pending == _capacity && FlushWrite()) return 1;
    unsigned room = static_cast<unsigned>(_capacity - _pending);
    unsigned n = size < room ? size : room;
    std::memcpy(_buffer + _pending, bytes, n);
    _pending += static_cast<int>(n);
    bytes += n;
    size -= n;
  }
  return 0;
}

int KXStreamSocket::FlushWrite() {
  if (_pending == 0) return 0;
  if (_descriptor < 0) {
    KXError::SetNonSystemError(kSource, __LINE__, "Write.NoSocket");
    return 1;
  }
  int sent = 0;
  while (sent < _pending) {
    ssize_t n;
    {
      KXMainThreadSafeScope safe;
      do n = send(_descriptor, _buffer + sent, static_cast<size_t>(_pending - sent), MSG_NOSIGNAL);
      while (n < 0 && errno == EINTR);
    }
    if (n <= 0) {
      if (n == 0) errno = EPIPE;
      // Keep what was not sent, at the start of the buffer.
      std::memmove(_buffer, _buffer + sent, static_cast<size_t>(_pending - sent));
      _pending -= sent;
      KXError::SetSystemError(kSource, __LINE__, "Write.send");
      return 1;
    }
    sent += static_cast<int>(n);
  }
  _pending = 0;
  return 0;
}

int KXStreamSocket::Read(void* data, unsigned size, unsigned& done) {
  if (FlushWrite()) return 1;
  done = 0;
  if (_descriptor < 0) {
    KXError::SetNonSystemError(kSource, __LINE__, "Read.NoSocket");
    return 1;
  }
  if (size == 0) return 0;
  ssize_t n;
  {
    KXMainThreadSafeScope safe;
    do n = recv(_descriptor, data, size, 0);
    while (n < 0 && errno == EINTR);
  }
  if (n <= 0) {
    if (n == 0) errno = ECONNRESET;
    KXError::SetSystemError(kSource, __LINE__, "Read.recv") << static_cast<int>(n);
    return 1;
  }
  done = static_cast<unsigned>(n);
  return 0;
}

int KXStreamSocket::WaitForData(int milliseconds, int& ready) {
  ready = 0;
  if (_descriptor < 0) {
    KXError::SetNonSystemError(kSource, __LINE__, "WaitForData.NotConnected");
    return 1;
  }
  if (FlushWrite()) return 1;
  pollfd p{_descriptor, POLLIN, 0};
  KXUInteger start = GetTickCount();
  int n;
  for (;;) {
    int wait = milliseconds;
    if (milliseconds > 0) {
      KXUInteger spent = GetTickCount() - start;
      wait = spent >= static_cast<KXUInteger>(milliseconds) ? 0 : milliseconds - static_cast<int>(spent);
    }
    {
      KXMainThreadSafeScope safe;
      n = poll(&p, 1, milliseconds < 0 ? -1 : wait);
    }
    if (n >= 0 || errno != EINTR) break;
  }
  if (n < 0) {
    KXError::SetSystemError(kSource, __LINE__, "WaitForData.select");
    return 1;
  }
  ready = n > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) ? 1 : 0;
  return 0;
}

int KXStreamSocket::SetSendTimeout(int milliseconds) {
  timeval t{milliseconds / 1000, (milliseconds % 1000) * 1000};
  if (_descriptor >= 0) setsockopt(_descriptor, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
  return 0;
}

int KXStreamSocket::Close() {
  int result = FlushWrite();
  // Bytes that could not go out belong to this connection only.
  _pending = 0;
  if (_descriptor >= 0) {
    int fd = _descriptor;
    _descriptor = -1;
    KXMainThreadSafeScope safe;
    shutdown(fd, SHUT_RDWR);
    close(fd);
  }
  return result;
}

int KXStreamSocket::GetLocalPort() const {
  sockaddr_in where{};
  socklen_t length = sizeof where;
  if (_descriptor < 0 || getsockname(_descriptor, reinterpret_cast<sockaddr*>(&where), &length) != 0) return -1;
  return ntohs(where.sin_port);
}

int KXStreamSocket::GetPeerPort() const {
  sockaddr_in where{};
  socklen_t length = sizeof where;
  if (_descriptor < 0 || getpeername(_descriptor, reinterpret_cast<sockaddr*>(&where), &length) != 0) return -1;
  return ntohs(where.sin_port);
}

void KXStreamSocket::BeforeExec() {
  for (KXStreamSocket* s = _first; s; s = s->_next)
    if (s->_descriptor >= 0) close(s->_descriptor);
}
