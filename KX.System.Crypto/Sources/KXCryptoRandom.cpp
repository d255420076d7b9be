#include "KXCryptoRandom.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

void KXCryptoRandom::Fill(void* buffer, size_t size) {
  unsigned char* out = static_cast<unsigned char*>(buffer);
  while (size) {
    ssize_t n = getrandom(out, size, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::perror("getrandom");
      std::abort();
    }
    out += n;
    size -= static_cast<size_t>(n);
  }
}
