#include "KXStreamFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "KXError.h"
#include "KXKey.h"
#include "KXMainThreadSection.h"
#include "KXStreamCallback.h"
#include "KXThread.h"

KX_DEFINE_TYPE(KXStreamFile, KXStreamCursor)

KXString KXStreamFile::_uid;

namespace {

char const kSource[] = "KX.System.IO/Sources/KXStreamFile";

std::atomic<bool> gSyncAtomic{true};

// Runs a system call outside the section; returns its result with errno kept.
template <class F>
auto Blocking(F f) {
  KXMainThreadSafeScope safe;
  return f();
}

bool Transient(int e) { return e == EBUSY || e == ETXTBSY || e == EAGAIN || e == EINTR; }

// An error whose first argument is the path and whose second is the system's
// text for errno.
KXStringFormater& PathError(int line, char const* key, KXFilePath const& path) {
  int e = errno;
  return KXError::SetNonSystemError(kSource, line, key) << path << KXError::GetSystemText(e);
}

}  // namespace

// The hook through which the I/O listeners hear of file opens.
void (*KXStreamFileOpenHook)(KXFilePath const& path, int64_t size, bool read) = nullptr;

void KXStreamFile::SetSyncAtomicWrites(bool sync) { gSyncAtomic = sync; }

KXStreamFile::~KXStreamFile() { Close(); }

void KXStreamFile::_Notify(bool read) {
  if (KXStreamFileOpenHook) KXStreamFileOpenHook(_path, _path.GetFileSize(), read);
}

int KXStreamFile::_Open(KXFilePath const& path, int flags, int mode, char const* key) {
  Close();
  _path = path;
  KXString::UTF8 native(path);
  int fd = Blocking([&] { return open(native, flags | O_CLOEXEC, mode); });
  if (fd < 0) {
    PathError(__LINE__, key, path);
    _path = KXFilePath();
    return 1;
  }
  _fd = fd;
  return 0;
}

int KXStreamFile::OpenRead(KXFilePath const& path) {
  if (_Open(path, O_RDONLY, 0, "OpenRead.open")) return 1;
  _Notify(true);
  return 0;
}

int KXStreamFile::OpenWrite(KXFilePath const& path) {
  if (_Open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644, "OpenWrite.fopen")) return 1;
  _Notify(false);
  return 0;
}

int KXStreamFile::OpenWriteToEnd(KXFilePath const& path) {
  if (_Open(path, O_WRONLY | O_CREAT | O_APPEND, 0644, "OpenWriteToEnd.fopen")) return 1;
  _Notify(false);
  return 0;
}

int KXStreamFile::OpenReadWrite(KXFilePath const& path) {
  int flags = O_RDWR | (path.IsFile() ? 0 : O_CREAT);
  if (_Open(path, flags, 0644, "OpenWrite.fopen")) return 1;
  _Notify(false);
  return 0;
}

int KXStreamFile::OpenWriteAtomic(KXFilePath const& path, int mode) {
  Close();
  if (_uid.IsEmpty()) _uid = KXKey::Create().ToString();
  if (mode < 0) {
    struct stat st;
    KXString::UTF8 target(path);
    mode = stat(target, &st) == 0 ? static_cast<int>(st.st_mode & 07777) : 0644;
  }
  // The temporary file is created exclusively, never through a link; a name
  // in use (another atomic write of the same file) takes a fresh key.
  for (int attempt = 0; attempt < 4; ++attempt) {
    KXFilePath temporary(KXString(path) + (attempt ? KXKey::Create().ToString() : _uid));
    KXString::UTF8 native(temporary);
    int fd = Blocking([&] { return open(native, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600); });
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      PathError(__LINE__, "OpenWriteAtomic.open", temporary);
      return 1;
    }
    fchmod(fd, static_cast<mode_t>(mode));
    _fd = fd;
    _path = temporary;
    _target = path;
    _mode = mode;
    _Notify(false);
    return 0;
  }
  KXError::SetNonSystemError(kSource, __LINE__, "OpenWriteAtomic.open") << path;
  return 1;
}

int KXStreamFile::Flush() {
  unsigned done = 0;
  while (done < _pending) {
    ssize_t n = Blocking([&] { return write(_fd, _buffer + done, _pending - done); });
    if (n < 0) {
      if (errno == EINTR) continue;
      PathError(__LINE__, "Flush.write", _path);
      _pending = 0;
      _failed = true;
      return 1;
    }
    done += static_cast<unsigned>(n);
  }
  // Read-ahead not yet delivered is given back, so that the descriptor
  // stands at the position reported to the caller.
  if (_fill > _readPos && _fd >= 0)
    Blocking([&] { return lseek(_fd, -static_cast<off_t>(_fill - _readPos), SEEK_CUR); });
  _pending = _fill = _readPos = 0;
  return 0;
}

int KXStreamFile::Write(void const* data, unsigned size) {
  if (size == 0) return 0;
  if (_fd < 0) {
    KXError::SetNonSystemError(kSource, __LINE__, "Write.NotOpen");
    return 1;
  }
  if (_fill && Flush()) return 1;
  auto const* bytes = static_cast<unsigned char const*>(data);
  while (size) {
    unsigned n = sizeof _buffer - _pending;
    if (n > size) n = size;
    std::memcpy(_buffer + _pending, bytes, n);
    _pending += n;
    bytes += n;
    size -= n;
    if (_pending == sizeof _buffer && Flush()) return 1;
  }
  return 0;
}

int KXStreamFile::Read(void* data, unsigned size, unsigned& done) {
  done = 0;
  if (size == 0) return 0;
  if (_fd < 0) {
    KXError::SetNonSystemError(kSource, __LINE__, "Read.NotOpen");
    return 1;
  }
  if (_pending && Flush()) return 1;
  if (_fill == 0) {
    ssize_t n;
    int cancel = 0;
    {
      KXMainThreadSafeScope safe;
      do {
        n = read(_fd, _buffer, sizeof _buffer);
      } while (n < 0 && errno == EINTR);
      // Continue runs outside the section: it must touch no shared state.
      if (n > 0 && _callback) cancel = _callback->Continue();
    }
    if (n < 0) {
      PathError(__LINE__, "Read.read", _path);
      return 1;
    }
    if (cancel) return 1;
    if (n > 0 && _callback) {
      // The bytes read so far, the block just read included.
      uint64_t position = 0;
      (void)GetPos64(position);
      int64_t total = _path.GetFileSize();
      // Past 4 GiB the 32-bit figures stay at their largest value.
      auto clamp = [](uint64_t v) { return v > UINT32_MAX ? UINT32_MAX : static_cast<unsigned>(v); };
      _callback->OnProgress(clamp(position), clamp(static_cast<uint64_t>(total)));
    }
    _fill = static_cast<unsigned>(n);
    _readPos = 0;
    if (n == 0) return 0;
  }
  unsigned n = _fill - _readPos;
  if (n > size) n = size;
  std::memcpy(data, _buffer + _readPos, n);
  _readPos += n;
  if (_readPos == _fill) _fill = _readPos = 0;
  done = n;
  return 0;
}

int KXStreamFile::GetPos64(uint64_t& position) {
  position = 0;
  if (_fd < 0) return 0;
  off_t at = lseek(_fd, 0, SEEK_CUR);
  if (at < 0) at = 0;
  position = static_cast<uint64_t>(at) + _pending - (_fill - _readPos);
  return 0;
}

int KXStreamFile::SetPos64(uint64_t position) {
  if (Flush()) return 1;
  if (_fd >= 0 && Blocking([&] { return lseek(_fd, static_cast<off_t>(position), SEEK_SET); }) < 0) {
    PathError(__LINE__, "SetPos64.lseek", _path);
    return 1;
  }
  return 0;
}

uint64_t KXStreamFile::GetSize64() {
  if (Flush() || _fd < 0) return 0;
  struct stat st;
  if (Blocking([&] { return fstat(_fd, &st); }) != 0) {
    KXError::SetSystemError(kSource, __LINE__, "GetSize64.fstat") << _path;
    return 0;
  }
  return static_cast<uint64_t>(st.st_size);
}

int KXStreamFile::Resize64(uint64_t) { return 1; }

void KXStreamFile::Abandon() {
  KXErrorKeepScope keep;
  if (!_target.IsEmpty()) {
    // What is still buffered is dropped, and the close treats the new
    // content as incomplete: it never replaces the target.
    _pending = 0;
    _failed = true;
  }
  (void)Close();
}

int KXStreamFile::Close() {
  int result = 0;
  if (_fd >= 0) {
    result = Flush();
    bool sync = !_target.IsEmpty() && gSyncAtomic;
    int fd = _fd;
    _fd = -1;
    int closed = Blocking([&] {
      if (sync && result == 0 && fsync(fd) != 0) return -1;
      return close(fd);
    });
    if (closed != 0 && result == 0) {
      PathError(__LINE__, "Close.close", _path);
      result = 1;
    }
  }
  if (!_target.IsEmpty()) {
    KXString::UTF8 temporary(_path), target(_target);
    // A write that failed earlier, or the last flush just now, left a hole
    // in the new content: it never replaces the target.
    if (_failed) {
      KXError::SetNonSystemError(kSource, __LINE__, "Close.WriteFailed") << _target;
      result = 1;
    }
    if (result == 0) {
      // rename(2) replaces the target atomically. A busy target is tried again
      // a few times with growing pauses; any other failure is final.
      int e = 0;
      for (int attempt = 0; attempt < 10; ++attempt) {
        if (rename(temporary, target) == 0) {
          e = 0;
          break;
        }
        e = errno;
        if (!Transient(e)) break;
        KXThread::Sleep(64u << attempt);
      }
      if (e) {
        errno = e;
        PathError(__LINE__, "Close.rename", _target);
        result = 1;
      } else if (gSyncAtomic) {
        KXFilePath folder = _target.dirname();
        KXString::UTF8 dir(folder.IsEmpty() ? KXFilePath(u".") : folder);
        Blocking([&] {
          int dfd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
          if (dfd >= 0) {
            fsync(dfd);
            close(dfd);
          }
          return 0;
        });
      }
    }
    if (result != 0) unlink(temporary);  // the target keeps its old content
    _target = KXFilePath();
  }
  _path = KXFilePath();
  _pending = _fill = _readPos = 0;
  _failed = false;
  return result;
}
