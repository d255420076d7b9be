#include "KXStreamFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "KXError.h"
#include "KXKey.h"
#include "KXMainThreadSection.h"
#include "KXStreamCallback.h"
#include "KXThread.h"

KX_DEFINE_TYPE(KXStreamFile, KXStreamCursor)

namespace {

char const kSource[] = "KX.System.IO/Sources/KXStreamFile";

std::atomic<bool> gSyncAtomic{true};
std::atomic<bool> gUnnamed{true};

// What every temporary name of a target begins with: "." and the target's
// name (its first 60 characters, so that the whole name stays well within
// the system's limit), then ".kxtmp.".
std::string TemporaryPrefix(KXFilePath const& target) {
  KXString name = target.basename();
  KXInteger cut = name.Length() > 60 ? 60 : name.Length();
  if (cut > 0 && cut < name.Length() && name.Get()[cut - 1] >= 0xD800 && name.Get()[cut - 1] < 0xDC00) --cut;
  return "." + std::string(KXString::UTF8(name.SubKXString(0, cut)).Get()) + ".kxtmp.";
}

// The folder of a target, as a native path ("." for a bare name).
std::string Folder(KXFilePath const& target) {
  KXFilePath folder = target.dirname();
  return folder.IsEmpty() ? std::string(".") : std::string(KXString::UTF8(folder).Get());
}

// A fresh temporary name for target: the prefix, this process's id and 32
// random bits.
KXFilePath TemporaryName(KXFilePath const& target) {
  char tail[48];
  std::snprintf(tail, sizeof tail, "%d.%s", static_cast<int>(getpid()),
                KXString::UTF8(KXKey::Create().ToString().SubKXString(0, 8)).Get());
  return KXFilePath(KXString::ConvertCP((Folder(target) + "/" + TemporaryPrefix(target) + tail).c_str(), KXCP_UTF8));
}

// Removes the temporaries of target left by writers that are gone: a name of
// the target's prefix, a process id that no longer runs, and no lock held.
// A live writer holds its lock from before its file has the name, or runs
// under that id, so it is never touched.
void RemoveStale(KXFilePath const& target) {
  std::string folder = Folder(target), prefix = TemporaryPrefix(target);
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    char const* name = entry->d_name;
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) continue;
    char* end = nullptr;
    long pid = std::strtol(name + prefix.size(), &end, 10);
    if (pid <= 0 || !end || *end != '.' || pid == getpid()) continue;
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    int fd = openat(dirfd(dir), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0) unlinkat(dirfd(dir), name, 0);
    close(fd);
  }
  closedir(dir);
}

// Whether unnamed temporaries can be given a name: through the process's
// descriptor links, which need /proc.
bool CanLinkUnnamed() {
  static bool const can = access("/proc/self/fd", X_OK) == 0;
  return can;
}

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

void KXStreamFile::SetUnnamedTemporaries(bool use) { gUnnamed = use; }

// A destructor has no one to report to; writers that must know whether the
// file was written call Close first.
KXStreamFile::~KXStreamFile() { (void)Close(); }

void KXStreamFile::_Notify(bool read) {
  if (KXStreamFileOpenHook) KXStreamFileOpenHook(_path, _path.GetFileSize(), read);
}

int KXStreamFile::_Open(KXFilePath const& path, int flags, int mode, char const* key) {
  if (Close()) return 1;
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

int KXStreamFile::OpenWriteNew(KXFilePath const& path) {
  if (_Open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644, "OpenWriteNew.open")) return 1;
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
  if (Close()) return 1;
  KXString::UTF8 target(path);
  if (mode < 0) {
    struct stat st;
    mode = stat(target, &st) == 0 ? static_cast<int>(st.st_mode & 07777) : 0644;
  }
  Blocking([&] {
    RemoveStale(path);
    return 0;
  });
  _target = path;
  _path = path;
  _mode = mode;
  int fd = -1;
  if (gUnnamed && CanLinkUnnamed()) {
    std::string folder = Folder(path);
    fd = Blocking([&] { return open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); });
    // A file system without unnamed files refuses them in one of these ways.
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOSYS) {
      PathError(__LINE__, "OpenWriteAtomic.open", path);
      _target = _path = KXFilePath();
      return 1;
    }
  }
  if (fd >= 0) {
    flock(fd, LOCK_EX);
    _fd = fd;
  } else if (_OpenNamed()) {
    _target = _path = KXFilePath();
    return 1;
  }
  fchmod(_fd, static_cast<mode_t>(mode));
  _Notify(false);
  return 0;
}

int KXStreamFile::_OpenNamed() {
  // Created exclusively, never through a link; a name in use takes another.
  for (int attempt = 0; attempt < 4; ++attempt) {
    KXFilePath temporary = TemporaryName(_target);
    KXString::UTF8 native(temporary);
    int fd = Blocking([&] { return open(native, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600); });
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      PathError(__LINE__, "OpenWriteAtomic.open", temporary);
      return 1;
    }
    flock(fd, LOCK_EX);
    _fd = fd;
    _temporary = temporary;
    return 0;
  }
  KXError::SetNonSystemError(kSource, __LINE__, "OpenWriteAtomic.open") << _target;
  return 1;
}

int KXStreamFile::_Link() {
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", _fd);
  for (int attempt = 0; attempt < 4; ++attempt) {
    KXFilePath temporary = TemporaryName(_target);
    KXString::UTF8 native(temporary);
    int linked = Blocking([&] { return linkat(AT_FDCWD, self, AT_FDCWD, native, AT_SYMLINK_FOLLOW); });
    if (linked == 0) {
      _temporary = temporary;
      return 0;
    }
    if (errno != EEXIST) break;
  }
  PathError(__LINE__, "Close.link", _target);
  return 1;
}

int KXStreamFile::_Commit() {
  KXString::UTF8 temporary(_temporary), target(_target);
  // rename(2) replaces the target atomically. A busy target is tried again a
  // few times with growing pauses; any other failure is final.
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
    return 1;
  }
  _temporary = KXFilePath();
  if (gSyncAtomic) {
    std::string folder = Folder(_target);
    Blocking([&] {
      int dfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
      }
      return 0;
    });
  }
  return 0;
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

int KXStreamFile::Resize64(uint64_t size) {
  if (_fd < 0) {
    KXError::SetNonSystemError(kSource, __LINE__, "Resize64.NotOpen");
    return 1;
  }
  if (Flush()) return 1;
  if (Blocking([&] { return ftruncate(_fd, static_cast<off_t>(size)); }) != 0) {
    PathError(__LINE__, "Resize64.ftruncate", _path);
    return 1;
  }
  return 0;
}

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
  bool atomic = !_target.IsEmpty();
  int fd = _fd;
  if (fd >= 0) {
    result = Flush();
    bool sync = atomic && gSyncAtomic && result == 0 && !_failed;
    if (sync && Blocking([&] { return fsync(fd); }) != 0) {
      PathError(__LINE__, "Close.close", _path);
      result = 1;
    }
  }
  if (atomic) {
    // A write that failed earlier, or the last flush just now, left a hole
    // in the new content: it never replaces the target.
    if (_failed) {
      KXError::SetNonSystemError(kSource, __LINE__, "Close.WriteFailed") << _target;
      result = 1;
    }
    // The file is named (if it is not yet) and renamed while this writer
    // still holds it open and locked.
    if (result == 0 && fd >= 0 && _temporary.IsEmpty() && _Link()) result = 1;
    if (result == 0 && _Commit()) result = 1;
    if (!_temporary.IsEmpty()) {
      // The target keeps its old content.
      KXString::UTF8 temporary(_temporary);
      unlink(temporary);
      _temporary = KXFilePath();
    }
    _target = KXFilePath();
  }
  if (fd >= 0) {
    _fd = -1;
    if (Blocking([&] { return close(fd); }) != 0 && result == 0) {
      PathError(__LINE__, "Close.close", _path);
      result = 1;
    }
  }
  _path = KXFilePath();
  _pending = _fill = _readPos = 0;
  _failed = false;
  return result;
}
