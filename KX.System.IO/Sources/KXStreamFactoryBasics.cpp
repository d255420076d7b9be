#include "KXStreamFactoryBasics.h"

#include <cerrno>

#include "KXError.h"
#include "KXFilePath.h"
#include "KXSessionStreams.h"
#include "KXStreamBufferRsc.h"
#include "KXStreamCallback.h"
#include "KXStreamFile.h"
#include "KXStreamHttp.h"
#include "KXStringPattern.h"

KX_DEFINE_TYPE(KXStreamFactoryBasics, KXStreamFactory)

KXString const KXStreamFactoryBasics::_http(u"http://");
KXString const KXStreamFactoryBasics::_https(u"https://");
KXString const KXStreamFactoryBasics::_file(u"file://");
KXString const KXStreamFactoryBasics::_rsc(u"#");
KXString const KXStreamFactoryBasics::_session(u"session://");

namespace {

char const kSource[] = "KX.System.IO/Sources/KXStreamFactoryBasics";

KXString Upper(KXString text) {
  text.ToUpper();
  return text;
}

// Hands a newly opened stream to the caller, or deletes it when the open failed.
int Hand(KXStream* created, int failed, R<KXStream>& stream) {
  if (failed) {
    delete created;
    return 1;
  }
  stream = created;
  return 0;
}

}  // namespace

KXStreamFactoryBasics::~KXStreamFactoryBasics() = default;

int KXStreamFactoryBasics::GetProtocols(KXTList<KXString>& protocols) {
  protocols.Add(_http);
  protocols.Add(_https);
  protocols.Add(_file);
  protocols.Add(_rsc);
  protocols.Add(_session);
  return 0;
}

int KXStreamFactoryBasics::OpenRead(KXString const& protocol, KXString const& rest, R<KXStream>& stream,
                                    R<KXStreamCallback> const& callback) {
  if (protocol == _rsc) {
    auto* rsc = new KXStreamBufferRsc();
    rsc->SetProgressCallback(callback);
    return Hand(rsc, rsc->Open(rest), stream);
  }
  if (protocol == _http || protocol == _https) {
    auto* http = new KXStreamHttp();
    http->SetProgressCallback(callback);
    return Hand(http, http->OpenURL(protocol + rest), stream);
  }
  if (protocol == _file) {
    auto* file = new KXStreamFile();
    file->SetProgressCallback(callback);
    return Hand(file, file->OpenRead(KXFilePath(rest)), stream);
  }
  if (protocol == _session) return KXSessionStreams::GetInstance().OpenRead(rest, stream);
  KXError::SetNonSystemError(kSource, __LINE__, "OpenRead.UnknownProtocol") << protocol << rest;
  return 1;
}

int KXStreamFactoryBasics::Write(KXString const& protocol, KXString const& rest, KXStream& source) {
  if (protocol == _rsc) {
    KXError::SetNonSystemError(kSource, __LINE__, "Write.ResourcesAreReadOnly") << rest;
    return 1;
  }
  if (protocol == _http || protocol == _https) {
    KXError::SetNonSystemError(kSource, __LINE__, "Write.HttpWriteNotImplemented") << rest;
    return 1;
  }
  if (protocol == _file) {
    KXFilePath path(rest);
    (void)path.dirname().CreateDir();
    KXStreamFile file;
    if (file.OpenWriteAtomic(path)) return 1;
    if (source.CopyTo(file)) {
      file.Abandon();  // a partial copy never replaces the file
      return 1;
    }
    return file.Close() ? 1 : 0;
  }
  if (protocol == _session) return KXSessionStreams::GetInstance().Write(rest, source);
  KXError::SetNonSystemError(kSource, __LINE__, "Write.UnknownProtocol") << protocol << rest;
  return 1;
}

int KXStreamFactoryBasics::Delete(KXString const& protocol, KXString const& rest) {
  if (protocol == _rsc) {
    KXError::SetNonSystemError(kSource, __LINE__, "Write.ResourcesAreReadOnly") << rest;
    return 1;
  }
  if (protocol == _http || protocol == _https) {
    KXError::SetNonSystemError(kSource, __LINE__, "Write.HttpDeleteNotImplemented") << rest;
    return 1;
  }
  if (protocol == _file) return KXFilePath(rest).Delete();
  if (protocol == _session) return KXSessionStreams::GetInstance().Delete(rest);
  KXError::SetNonSystemError(kSource, __LINE__, "Delete.UnknownProtocol") << protocol << rest;
  return 1;
}

int KXStreamFactoryBasics::Rename(KXString const& protocol, KXString const& from, KXString const& to) {
  if (protocol == _rsc) {
    KXError::SetNonSystemError(kSource, __LINE__, "Write.ResourcesAreReadOnly") << from << to;
    return 1;
  }
  if (protocol == _http || protocol == _https) {
    KXError::SetNonSystemError(kSource, __LINE__, "Write.HttpRenameNotImplemented") << from << to;
    return 1;
  }
  if (protocol == _file) return KXFilePath(from).Rename(KXFilePath(to));
  KXError::SetNonSystemError(kSource, __LINE__, "Rename.UnknownProtocol") << protocol << from << to;
  return 1;
}

int KXStreamFactoryBasics::GetStreams(KXString const& protocol, KXString const& folder, KXTList<KXString>& names) {
  if (protocol != _file) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetStreams.Unsupported") << protocol;
    return 1;
  }
  KXTList<KXFilePath> files;
  if (KXFilePath(folder).GetFiles(files, KXFilePath::Star)) return 1;
  for (KXFilePath const& f : files) names.Add(f);
  return 0;
}

int KXStreamFactoryBasics::GetFolders(KXString const& protocol, KXString const& folder, KXTList<KXString>& names) {
  if (protocol != _file) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetStreams.Unsupported") << protocol;
    return 1;
  }
  KXTList<KXFilePath> folders;
  if (KXFilePath(folder).GetDirectories(folders, KXFilePath::Star)) return 1;
  for (KXFilePath const& f : folders) names.Add(f);
  return 0;
}

namespace {

int SearchIn(KXStreamFactory& factory, KXString const& protocol, KXString const& folder,
             KXStringPattern const& match, KXTList<KXString>& names, int flags) {
  if (flags & 1) {
    KXTList<KXString> files;
    if (factory.GetStreams(protocol, folder, files)) return 1;
    for (KXString const& f : files) {
      KXFilePath path(f);
      if (match.Test(Upper(path.basename()))) names.Add(path.dirname() + path.basename());
    }
  }
  KXTList<KXString> folders;
  if (factory.GetFolders(protocol, folder, folders)) return 1;
  for (KXString const& f : folders) {
    KXFilePath path(f);
    if ((flags & 2) && match.Test(Upper(path.basename()))) names.Add(path.dirname() + path.basename());
    if (SearchIn(factory, protocol, f, match, names, flags)) return 1;
  }
  return 0;
}

}  // namespace

int KXStreamFactoryBasics::Search(KXString const& protocol, KXString const& folder, KXString const& pattern,
                                  KXTList<KXString>& names, int flags) {
  KXStringPattern match;
  if (match.Set(Upper(pattern))) return 1;
  if (!KXFilePath(folder).IsDirectory()) {
    KXError::SetNonSystemError(kSource, __LINE__, "Search.NotFound") << folder;
    return 1;
  }
  return SearchIn(*this, protocol, folder, match, names, flags);
}

int KXStreamFactoryBasics::GetCanonicalName(KXString const& protocol, KXString& rest) {
  if (protocol == _rsc) {
    KXStreamBufferRsc::Stat stat;
    KXStreamBufferRsc::GetStats(rest, stat);
    rest = stat.name;
    return 0;
  }
  if (protocol != _file) return 0;
  // The one file of that name in any letter case, spelled as on disk.
  KXFilePath path(rest);
  KXString wanted = Upper(path.basename());
  KXTList<KXFilePath> files;
  KXFilePath found;
  int count = 0;
  if (path.dirname().GetFiles(files, KXFilePath::Star) == 0) {
    for (KXFilePath const& f : files) {
      if (Upper(f.basename()) == wanted) {
        found = f;
        ++count;
      }
    }
  }
  if (count != 1) {
    errno = ENOENT;
    KXError::SetSystemError(kSource, __LINE__, "GetCanonicalName.GetFullPathName") << rest;
    return 1;
  }
  rest = found;
  return 0;
}

int KXStreamFactoryBasics::GetLastModificationDate(KXString const& protocol, KXString const& rest, KXTime& date) {
  if (protocol == _rsc) {
    date = KXFilePath::GetExecutable().GetLastModificationTime();
    return !date ? 1 : 0;
  }
  if (protocol == _file) {
    date = KXFilePath(rest).GetLastModificationTime();
    return !date ? 1 : 0;
  }
  if (protocol == _http || protocol == _https) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetLastModificationDate.Unsupported") << protocol << rest;
    return 1;
  }
  KXError::SetNonSystemError(kSource, __LINE__, "GetLastModificationDate.UnknownProtocol") << protocol << rest;
  return 1;
}
