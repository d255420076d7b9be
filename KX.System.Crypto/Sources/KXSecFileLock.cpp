#include "KXSecFileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "KXError.h"
#include "KXMainThreadSection.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamFile.h"

namespace {
char const kSource[] = "KX.System.Crypto/Sources/KXSecFileLock";
}

KXSecFileLock::~KXSecFileLock() { Unlock(); }

int KXSecFileLock::Lock(KXFilePath const& path) {
  Unlock();
  KXFilePath folder = path.dirname();
  if (!folder.IsEmpty() && folder.CreateDir()) return 1;
  KXFilePath lockPath(KXString(path) + u".lock");
  KXString::UTF8 native(lockPath);
  int fd;
  int rc;
  int error = 0;
  {
    KXMainThreadSafeScope unlocked;
    fd = open(native, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    rc = fd < 0 ? -1 : 0;
    while (fd >= 0 && (rc = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    error = errno;
  }
  errno = error;
  if (fd < 0) {
    KXError::SetSystemError(kSource, __LINE__, "Lock.open") << lockPath;
    return 1;
  }
  if (rc != 0) {
    KXError::SetSystemError(kSource, __LINE__, "Lock.flock") << lockPath;
    close(fd);
    return 1;
  }
  _fd = fd;
  return 0;
}

void KXSecFileLock::Unlock() {
  if (_fd < 0) return;
  flock(_fd, LOCK_UN);
  close(_fd);
  _fd = -1;
}

int KXSecSaveFile(KXFilePath const& folder, KXFilePath const& path, KXStreamBufferMemory& bytes) {
  if (folder.CreateDir()) return 1;
  KXStreamFile file;
  if (file.OpenWriteAtomic(path, 0600)) return 1;
  int written = file.Write(bytes.GetBuffer(), static_cast<unsigned>(bytes.GetSize64()));
  int closed = file.Close();
  return written || closed ? 1 : 0;
}
