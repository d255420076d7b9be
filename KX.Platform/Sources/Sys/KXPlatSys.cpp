#include "KXPlatSys.h"

#include <unistd.h>
#include <uuid/uuid.h>

#include <cerrno>
#include <cstring>

void KXPlatSys::NewUuid(uint8_t out[16]) {
  uuid_t id;
  uuid_generate(id);
  std::memcpy(out, id, 16);
}

bool KXPlatSys::WriteAll(int fd, void const* data, size_t size) {
  auto const* p = static_cast<char const*>(data);
  while (size) {
    ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}
