#include "KXSocketDatagram.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "KXError.h"
#include "KXIPV4.h"
#include "KXStream.h"

namespace {

char const kSource[] = "KX.System.IO/Sources/KXSocketDatagram";
constexpr unsigned kBuffer = KXSocketDatagram::kMaxContent + 1;

// Closes the socket of a failed send, keeping the failure's errno.
int Fail(int fd) {
  int saved = errno;
  close(fd);
  errno = saved;
  return 1;
}

}  // namespace

int KXSocketDatagram::SendMessage(unsigned int port, KXStream& content, bool wildcard) {
  if (port > 65535) {
    KXError::SetNonSystemError(kSource, __LINE__, "SendMessage.BadPort") << port;
    return 1;
  }
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd < 0) {
    KXError::SetSystemError(kSource, __LINE__, "SendMessage.socket");
    return 1;
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = (wildcard ? KXIPV4::Null : KXIPV4::localhost).ToNetwork();

  unsigned char buffer[kBuffer];
  unsigned length = 0;
  for (;;) {
    unsigned done = 0;
    if (content.Read(buffer + length, kBuffer - length, done)) return Fail(fd);
    if (done == 0) break;
    length += done;
    if (length == kBuffer) {
      Fail(fd);
      KXError::SetNonSystemError(kSource, __LINE__, "SendMessage.BufferOverflow");
      return 1;
    }
  }
  ssize_t sent = sendto(fd, buffer, length, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  if (sent < 0) {
    Fail(fd);
    KXError::SetSystemError(kSource, __LINE__, "SendMessage.sendto");
    return 1;
  }
  if (static_cast<unsigned>(sent) != length) {
    Fail(fd);
    KXError::SetNonSystemError(kSource, __LINE__, "SendMessage.PartialMessageSent");
    return 1;
  }
  if (close(fd) != 0) {
    KXError::SetSystemError(kSource, __LINE__, "SendMessage.close");
    return 1;
  }
  return 0;
}
