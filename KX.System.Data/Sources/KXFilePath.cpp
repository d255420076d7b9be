#include "KXFilePath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "KXError.h"
#include "KXMainThreadSection.h"
#include "KXPlatPaths.h"
#include "KXPlatSys.h"
#include "KXStringPattern.h"

namespace {

char const kSource[] = "KX.System.Data/Sources/KXFilePath";

// An error whose arguments are the paths, then the system's text for errno.
KXStringFormater& PathError(int line, char const* key, KXString const& path) {
  int e = errno;
  return KXError::SetNonSystemError(kSource, line, key) << path << KXError::GetSystemText(e);
}

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

KXInteger LastSeparator(KXString const& s) {
  char16_t const* u = s.Get();
  for (KXInteger i = s.Length() - 1; i >= 0; --i)
    if (IsSeparator(u[i])) return i;
  return -1;
}

KXFilePath FromNative(std::string const& utf8) {
  return KXFilePath(KXString::FromBytes(utf8.data(), static_cast<KXInteger>(utf8.size()), KXCP_UTF8));
}

bool StatOf(KXFilePath const& path, struct stat& st, bool follow) {
  KXString::UTF8 native(path);
  KXMainThreadSafeScope safe;
  return (follow ? stat(native, &st) : lstat(native, &st)) == 0;
}

// Lists the entries of a folder that match the pattern and pass the test.
int List(KXFilePath const& folder, KXString const& pattern, KXTList<KXFilePath>& list, int (KXFilePath::*test)() const,
         char const* key) {
  KXStringPattern match;
  (void)match.Set(pattern);
  KXTList<KXFilePath> names;
  {
    KXString::UTF8 native(folder);
    KXMainThreadSafeScope safe;
    DIR* dir = opendir(native);
    if (!dir) {
      int e = errno;
      KXMainThreadUnsafeScope unsafe;
      errno = e;
      KXError::SetSystemError(kSource, __LINE__, key) << folder;
      return 1;
    }
    while (dirent* entry = readdir(dir)) {
      if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
      KXMainThreadUnsafeScope unsafe;
      names.Add(KXFilePath(KXString::ConvertCP(entry->d_name, KXCP_UTF8)));
    }
    closedir(dir);
  }
  for (KXFilePath const& name : names) {
    if (!match.Test(name)) continue;
    KXFilePath full = folder + name;
    if ((full.*test)()) list.Add(full);
  }
  return 0;
}

// Copies one file's bytes, syncing the copy when asked.
int CopyFile(KXFilePath const& from, KXFilePath const& to, bool sync) {
  KXString::UTF8 source(from), target(to);
  int in, out, e = 0;
  char const* key = nullptr;
  {
    KXMainThreadSafeScope safe;
    in = open(source, O_RDONLY | O_CLOEXEC);
    if (in < 0) {
      e = errno;
      key = "Copy.open";
    } else {
      struct stat st;
      mode_t mode = fstat(in, &st) == 0 ? (st.st_mode & 0777) : 0644;
      out = open(target, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
      if (out < 0) {
        e = errno;
        key = "Copy.create";
      } else {
        char buffer[65536];
        for (;;) {
          ssize_t n = read(in, buffer, sizeof buffer);
          if (n == 0) break;
          if (n < 0) {
            if (errno == EINTR) continue;
            e = errno;
            key = "Copy.read";
            break;
          }
          if (!KXPlatSys::WriteAll(out, buffer, static_cast<size_t>(n))) {
            e = errno;
            key = "Copy.write";
            break;
          }
        }
        if (!key && sync && fsync(out) != 0) {
          e = errno;
          key = "Copy.fsync";
        }
        if (close(out) != 0 && !key) {
          e = errno;
          key = "Copy.close";
        }
      }
      close(in);
    }
  }
  if (key) {
    KXError::SetNonSystemError(kSource, __LINE__, key) << (std::strcmp(key, "Copy.open") == 0 ? from : to)
                                                   << KXError::GetSystemText(e);
    return 1;
  }
  return 0;
}

// Copies a file, or a folder with everything in it, syncing each file when asked.
int CopyTree(KXFilePath const& from, KXFilePath const& to, bool sync) {
  if (from.IsFile()) return CopyFile(from, to, sync);
  if (!from.IsDirectory()) {
    KXError::SetNonSystemError(kSource, __LINE__, "Copy.SourceNotFound") << from;
    return 1;
  }
  (void)to.CreateDir();
  KXTList<KXFilePath> items;
  if (from.GetFiles(items, KXFilePath::Star) || from.GetDirectories(items, KXFilePath::Star)) return 1;
  for (KXFilePath const& item : items)
    if (CopyTree(item, to + item.basename(), sync)) return 1;
  return 0;
}

}  // namespace

KXFilePath const KXFilePath::Star(u"*");
char16_t const KXFilePath::kMakerName[] = u"Kexvaldrion";
KXString KXFilePathArgv0;
KXString (*KXFilePath::_getWorkspace)() = nullptr;

KXFilePath KXFilePath::dirname() const {
  KXInteger i = LastSeparator(*this);
  if (i <= 0) return KXFilePath();
  return KXFilePath(SubKXString(0, i));
}

KXFilePath KXFilePath::basename() const {
  KXInteger i = LastSeparator(*this);
  return i < 0 ? *this : KXFilePath(SubKXString(i + 1));
}

KXString KXFilePath::GetExtension() const {
  KXFilePath base = basename();
  KXInteger dot = base.ReverseFind(u'.');
  return dot < 0 ? KXString::Null : base.SubKXString(dot + 1);
}

KXString KXFilePath::BasenameWithoutExtension() const {
  KXFilePath base = basename();
  KXInteger dot = base.ReverseFind(u'.');
  return dot < 0 ? KXString(base) : base.SubKXString(0, dot);
}

KXFilePath& KXFilePath::operator+=(KXString const& text) {
  KXString::operator+=(u"/");
  KXString::operator+=(text);
  return *this;
}

KXFilePath KXFilePath::operator+(KXString const& text) const {
  KXFilePath copy(*this);
  copy += text;
  return copy;
}

KXFilePath KXFilePath::GetTopDirectory() const {
  KXFilePath current = dirname();
  if (!current) return current;
  for (;;) {
    KXFilePath up = current.dirname();
    if (!up) return current;
    current = up;
  }
}

KXFilePath KXFilePath::RemoveTopDirname() const {
  char16_t const* u = Get();
  for (KXInteger i = 0, n = Length(); i < n; ++i)
    if (IsSeparator(u[i])) return KXFilePath(SubKXString(i + 1));
  return KXFilePath();
}

KXString KXFilePath::Encode() const {
  KXTList<char16_t> out;
  for (char16_t const* u = Get(); *u; ++u) {
    if (*u == u'/' || *u == u':' || *u == u'@') {
      out.Add(u'_');
    } else if (*u == u'_') {
      out.Add(u'_');
      out.Add(u'_');
    } else {
      out.Add(*u);
    }
  }
  return KXString(out.items, out.count);
}

int KXFilePath::IsFile() const {
  struct stat st;
  return StatOf(*this, st, true) && S_ISREG(st.st_mode) ? 1 : 0;
}

int KXFilePath::IsDirectory() const {
  struct stat st;
  return StatOf(*this, st, true) && S_ISDIR(st.st_mode) ? 1 : 0;
}

int KXFilePath::IsLink() const {
  struct stat st;
  return StatOf(*this, st, false) && S_ISLNK(st.st_mode) ? 1 : 0;
}

int64_t KXFilePath::GetFileSize() const {
  struct stat st;
  return StatOf(*this, st, true) ? static_cast<int64_t>(st.st_size) : 0;
}

KXTime KXFilePath::GetLastModificationTime() const {
  struct stat st;
  if (!StatOf(*this, st, true)) {
    PathError(__LINE__, "GetLastModificationTime.stat", *this);
    return KXTime::Null;
  }
  return KXTime::Convert(static_cast<int64_t>(st.st_mtime));
}

int KXFilePath::CreateDir() const {
  if (IsEmpty()) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateDir.EmptyPath");
    return 1;
  }
  if (IsDirectory()) return 0;
  KXFilePath parent = dirname();
  if (!parent.IsEmpty() && !parent.IsDirectory()) (void)parent.CreateDir();
  KXString::UTF8 native(*this);
  if (mkdir(native, 0777) != 0 && !(errno == EEXIST && IsDirectory())) {
    PathError(__LINE__, "CreateDir.mkdir", *this);
    return 1;
  }
  return 0;
}

int KXFilePath::Delete() const {
  KXString::UTF8 native(*this);
  if (unlink(native) != 0) {
    PathError(__LINE__, "Delete.unlink", *this);
    return 1;
  }
  return 0;
}

int KXFilePath::SetExecutable() const {
  struct stat st;
  if (!StatOf(*this, st, true)) {
    PathError(__LINE__, "SetExecutable.stat", *this);
    return 1;
  }
  if ((st.st_mode & 0111) == 0111) return 0;
  KXString::UTF8 native(*this);
  if (chmod(native, (st.st_mode & 07777) | 0111) != 0) {
    PathError(__LINE__, "SetExecutable.chmod", *this);
    return 1;
  }
  return 0;
}

int KXFilePath::Move(KXFilePath const& from, KXFilePath const& to) {
  KXString::UTF8 a(from), b(to);
  if (rename(a, b) != 0) {
    int e = errno;
    KXError::SetNonSystemError(kSource, __LINE__, "Move.rename") << from << to << KXError::GetSystemText(e);
    return 1;
  }
  return 0;
}

int KXFilePath::Rename(KXFilePath const& to) const {
  KXString::UTF8 a(*this), b(to);
  if (rename(a, b) == 0) return 0;
  if (errno != EXDEV) {
    int e = errno;
    KXError::SetNonSystemError(kSource, __LINE__, "Rename.rename") << *this << to << KXError::GetSystemText(e);
    return 1;
  }
  // Another file system: copy (synced), then remove the original.
  // Every copied file is synced before the original goes.
  if (IsDirectory()) {
    if (CopyTree(*this, to, true)) return 1;
    DeleteDirectory();
    return 0;
  }
  if (CopyFile(*this, to, true)) return 1;
  return Delete();
}

int KXFilePath::Copy(KXFilePath const& from, KXFilePath const& to) { return CopyTree(from, to, false); }

int KXFilePath::DeleteDirectory() const {
  if (!IsDirectory()) return 0;
  if (IsLink()) {
    (void)Delete();
    return 0;
  }
  KXTList<KXFilePath> files, folders;
  (void)GetFiles(files, Star);
  for (KXFilePath const& f : files) (void)f.Delete();
  (void)GetDirectories(folders, Star);
  for (KXFilePath const& d : folders) d.DeleteDirectory();
  KXString::UTF8 native(*this);
  rmdir(native);
  return 0;
}

int KXFilePath::GetFiles(KXTList<KXFilePath>& list, KXString const& pattern) const {
  return List(*this, pattern, list, &KXFilePath::IsFile, "GetFiles.opendir");
}

int KXFilePath::GetDirectories(KXTList<KXFilePath>& list, KXString const& pattern) const {
  return List(*this, pattern, list, &KXFilePath::IsDirectory, "GetDirectories.opendir");
}

int KXFilePath::SearchFiles(KXTList<KXFilePath>& list, KXString const& pattern, int followLinks) const {
  if (GetFiles(list, pattern)) return 1;
  KXTList<KXFilePath> folders;
  if (GetDirectories(folders, Star)) return 1;
  for (KXFilePath const& d : folders) {
    if (!followLinks && d.IsLink()) continue;
    if (d.SearchFiles(list, pattern, followLinks)) return 1;
  }
  return 0;
}

KXFilePath KXFilePath::GetExecutable() {
  static KXFilePath const exe = [] {
    KXFilePath p = FromNative(KXPlatPaths::ExecutablePath());
    p.Replace(KXString(u"/./"), KXString(u"/"));
    return p;
  }();
  return exe;
}

KXFilePath GetHomeDir() { return FromNative(KXPlatPaths::Home()); }

KXFilePath KXFilePath::GetLocalApplicationData(KXString const& name) {
  KXString last(name);
  if (name == kMakerName && _getWorkspace) {
    KXString workspace = _getWorkspace();
    if (!workspace.IsEmpty() && workspace != u"Production_MUV") last += KXString(u".") + workspace;
  }
  return FromNative(KXPlatPaths::UserDataRoot()) + last;
}

KXFilePath KXFilePath::GetLocalConfiguration(KXString const& name) {
  return FromNative(KXPlatPaths::UserConfigRoot()) + name;
}

KXFilePath KXFilePath::GetLocalState(KXString const& name) { return FromNative(KXPlatPaths::UserStateRoot()) + name; }

KXFilePath KXFilePath::GetLocalCache(KXString const& name) { return FromNative(KXPlatPaths::UserCacheRoot()) + name; }

KXFilePath KXFilePath::GetMyDocuments() { return FromNative(KXPlatPaths::Documents()); }

KXFilePath KXFilePath::GetTemporaryDirectory() { return FromNative(KXPlatPaths::TempDir()); }

KXFilePath KXFilePath::GetProgramFiles() { return FromNative(KXPlatPaths::ApplicationsDir()); }

KXFilePath KXFilePath::GetWorkDir() {
  char const* pwd = getenv("PWD");
  return pwd ? FromNative(pwd) : KXFilePath();
}

KXFilePath KXFilePath::GetResourceRoot() { return FromNative(KXPlatPaths::ResourceRoot()); }
