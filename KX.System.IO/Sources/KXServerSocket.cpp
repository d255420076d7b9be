#include "KXServerSocket.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "KXError.h"
#include "KXMainThreadSection.h"
#include "KXStreamSocket.h"

namespace {
char const kSource[] = "KX.System.IO/Sources/KXServerSocket";
}

KX_DEFINE_TYPE(KXServerSocket, KXObject)

KXServerSocket* KXServerSocket::_first = nullptr;

KXServerSocket::KXServerSocket() {
  _next = _first;
  if (_first) _first->_previous = this;
  _first = this;
}

KXServerSocket::~KXServerSocket() {
  Close();
  if (_previous) _previous->_next = _next;
  else if (_first == this) _first = _next;
  if (_next) _next->_previous = _previous;
}

int KXServerSocket::Open(int port, KXIPV4 const& address) {
  Close();
  if (port < 0 || port > 65535) {
    KXError::SetNonSystemError(kSource, __LINE__, "Open.BadPort") << port;
    return 1;
  }
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) {
    KXError::SetSystemError(kSource, __LINE__, "Open.socket") << port;
    return 1;
  }
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(static_cast<uint16_t>(port));
  where.sin_addr.s_addr = address.ToNetwork();
  if (bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
    KXError::SetSystemError(kSource, __LINE__, "Open.bind") << port;
    close(fd);
    return 1;
  }
  if (listen(fd, SOMAXCONN) != 0) {
    KXError::SetSystemError(kSource, __LINE__, "Open.listen") << port;
    close(fd);
    return 1;
  }
  _descriptor = fd;
  return 0;
}

int KXServerSocket::Accept(R<KXStreamSocket> const& client, int timeout, int& accepted) {
  accepted = 0;
  if (_descriptor < 0) {
    KXError::SetNonSystemError(kSource, __LINE__, "Accept.NoSocket");
    return 1;
  }
  KXStreamSocket* stream = client.Get();
  if (!stream) {
    KXError::SetNonSystemError(kSource, __LINE__, "Accept.NoClient");
    return 1;
  }
  if (stream->_descriptor >= 0) {
    KXError::SetNonSystemError(kSource, __LINE__, "Accept.ClientAlreadyConnected");
    return 1;
  }
  int fd = _descriptor;
  if (timeout != 0) {
    pollfd p{fd, POLLIN, 0};
    int n;
    {
      KXMainThreadSafeScope safe;
      n = poll(&p, 1, timeout < 0 ? -1 : timeout);
    }
    if (_descriptor < 0) return 0;  // closed meanwhile
    if (n < 0 && errno == EINTR) return 0;
    if (n < 0) {
      KXError::SetSystemError(kSource, __LINE__, "Accept.select");
      return 1;
    }
    if (n == 0) return 0;
  }
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  int connection;
  {
    KXMainThreadSafeScope safe;
    connection = accept4(fd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
  }
  if (connection < 0) {
    // Closed from another thread, interrupted, or the client gave up first:
    // nothing was accepted, and the caller's loop goes on or stops.
    if (_descriptor < 0 || errno == EINTR || errno == ECONNABORTED || errno == EAGAIN) return 0;
    KXError::SetSystemError(kSource, __LINE__, "Accept.accept");
    return 1;
  }
  if (_descriptor < 0 || stream != client.Get()) {
    close(connection);
    return 0;
  }
  stream->_descriptor = connection;
  stream->_target = KXIPV4::FromNetwork(peer.sin_addr.s_addr);
  accepted = 1;
  return 0;
}

int KXServerSocket::Close() {
  if (_descriptor < 0) return 0;
  int fd = _descriptor;
  _descriptor = -1;
  KXMainThreadSafeScope safe;
  // Wakes a thread blocked in poll or accept on this socket: a plain close
  // does not on Linux.
  shutdown(fd, SHUT_RDWR);
  close(fd);
  return 0;
}

int KXServerSocket::GetPort() const {
  if (_descriptor < 0) return -1;
  sockaddr_in where{};
  socklen_t length = sizeof where;
  if (getsockname(_descriptor, reinterpret_cast<sockaddr*>(&where), &length) != 0) return -1;
  return ntohs(where.sin_port);
}

void KXServerSocket::BeforeExec() {
  for (KXServerSocket* s = _first; s; s = s->_next)
    if (s->_descriptor >= 0) close(s->_descriptor);
}
