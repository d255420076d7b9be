#include "KXStreamConsoleImpl_unix.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>

#include "KXError.h"
#include "KXMainThreadSection.h"

namespace {
char const kSource[] = "KX.System.IO/Sources/KXStreamConsoleImpl_unix";
}

KXStreamConsoleImpl_Unix::~KXStreamConsoleImpl_Unix() = default;

int KXStreamConsoleImpl_Unix::Write(void const* data, unsigned size) {
  if (size == 0) return 0;
  if (!data) {
    KXError::SetNonSystemError(kSource, __LINE__, "Write.BadBuffer");
    return 1;
  }
  // A process started without a standard output writes nowhere, successfully.
  if (!stdout || fcntl(fileno(stdout), F_GETFD) < 0) return 0;
  char const* p = static_cast<char const*>(data);
  bool failed = false;
  int error = 0;
  {
    // A full pipe may block: other threads run meanwhile (stdio locks itself).
    KXMainThreadSafeScope unlocked;
    while (size > 0) {
      size_t n = std::fwrite(p, 1, size, stdout);
      if (n == 0) break;
      p += n;
      size -= static_cast<unsigned>(n);
    }
    failed = size > 0 || std::fflush(stdout) != 0;
    error = errno;
  }
  if (failed) {
    errno = error;
    KXError::SetSystemError(kSource, __LINE__, "Write");
    return 1;
  }
  return 0;
}

int KXStreamConsoleImpl_Unix::Read(void*, unsigned, unsigned& done) {
  done = 0;
  KXError::SetNonSystemError(kSource, __LINE__, "Read.WriteOnlyStream");
  return 1;
}
